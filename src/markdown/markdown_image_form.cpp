// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_image_form.h"

#include "markdown/markdown_characters.h"

namespace nobrel::editor {

namespace {

QString escaped(const QString &text, QStringView specials)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || specials.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// An image's alternative text as written inside "![" and "]": every
// character that would take on meaning there (emphasis, code, brackets, an
// entity, the underline mark) is escaped, so that the plain text of the
// re-read description is the same.
QString escapedAltText(const QString &alt)
{
    QString out;
    out.reserve(alt.size() + 4);
    for (int i = 0; i < alt.size(); ++i) {
        const QChar c = alt[i];
        switch (c.unicode()) {
        case u'\\':
        case u'[':
        case u']':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
        case u'<':
        case u'!':
            out += u'\\';
            out += c;
            break;
        case u'&':
            if (startsEntity(alt, i))
                out += u'\\';
            out += c;
            break;
        case 0x00AC: out += QLatin1String("&not;"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Line breaks inside an image's description or title, written so that the
// text reads back as itself. A line break stays a line break, as a wrapped
// paragraph holds it, but the parser drops spaces at either side of it, two
// in a row end the paragraph, a carriage return is one too, and the next line
// must not start a block (a heading, a list item, a rule, a table row), so
// those are written as character references or escaped. `text` is already
// escaped for its place.
QString guardedLineBreaks(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    const auto reference = [](QChar c) { return QStringLiteral("&#%1;").arg(c.unicode()); };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || (c == u'\n' && i > 0 && text[i - 1] == u'\n')) {
            out += reference(c);
            continue;
        }
        if (c != u'\n') {
            const bool edge = isBlank(c) && i + 1 < text.size() && text[i + 1] == u'\n';
            out += edge ? reference(c) : QString(c);
            continue;
        }
        out += c;
        if (i + 1 >= text.size())
            continue;
        const QChar next = text[i + 1];
        if (isBlank(next)) {
            out += reference(next);
            ++i;
        } else if (QStringView(u"#-+=|:>").contains(next)) {
            out += u'\\';
        } else if (next.unicode() < 128 && next.isDigit()) {
            // "1." or "1)" would start an ordered item: escape the delimiter.
            int end = i + 1;
            while (end < text.size() && text[end].unicode() < 128 && text[end].isDigit())
                ++end;
            if (end < text.size() && (text[end] == u'.' || text[end] == u')')) {
                out += text.mid(i + 1, end - i - 1) + u'\\';
                i = end - 1;
            }
        }
    }
    return out;
}

} // namespace

bool isPlainImageSource(const QString &alt, const QString &url)
{
    for (QChar c : alt) {
        if (c == u'[' || c == u']' || c == u'\\' || c == u'\n' || c == u'\r')
            return false;
    }
    if (url.isEmpty())
        return false;
    for (QChar c : url) {
        if (c.isSpace() || c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'\\')
            return false;
    }
    return true;
}

QString imageSource(const QString &alt, const QString &url, const QString &title)
{
    QString source = QStringLiteral("![") + guardedLineBreaks(escapedAltText(alt)) + QStringLiteral("](");
    if (isPlainImageSource(QStringLiteral("x"), url)) {
        source += url;
    } else {
        // No line break may stand between the angle brackets.
        source += u'<'
                  + escaped(url, u"<>").replace(u'\n', QLatin1String("&#10;")).replace(u'\r', QLatin1String("&#13;"))
                  + u'>';
    }
    return source + linkTitleMarkdown(title) + u')';
}
QString linkTitleMarkdown(const QString &title)
{
    if (title.isEmpty())
        return QString();
    QString body;
    body.reserve(title.size() + 4);
    for (int i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        if (c == u'\\' || c == u'"' || (c == u'&' && startsEntity(title, i)))
            body += u'\\';
        body += c;
    }
    return QStringLiteral(" \"") + guardedLineBreaks(body) + u'"';
}

QString imageMarkdown(const QString &alt, const QString &url)
{
    return QStringLiteral("![") + alt + QStringLiteral("](") + url + u')';
}

} // namespace nobrel::editor
