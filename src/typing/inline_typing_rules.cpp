// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/inline_typing_rules.h"

#include <QUrl>

namespace nobrel::editor {

using namespace framework;

namespace {

// Recognises inline Markdown at the end of typed text, and link addresses in pasted text. Nothing
// here touches a document: the functions return offsets, a new text or nothing. `typedInlineStyle`
// walks the marker table and hands each marker that ends the text to `matchMarker`, which looks
// back for the opening one. `linkFromTypedMarkdown` relies on the group numbers of the
// `typedLinkMarkdown` pattern, so the two must change together.
struct InlineMarker
{
    QString text;
    Attribution attribution;
};

/// Tried in this order, so that "**" wins over "*" and "~~" over "~".
const QVector<InlineMarker> &markers()
{
    static const QVector<InlineMarker> list = {
        {QStringLiteral("**"), Attribution::bold()},   {QStringLiteral("~~"), Attribution::strikethrough()},
        {QStringLiteral("*"), Attribution::italics()}, {QStringLiteral("~"), Attribution::strikethrough()},
        {QStringLiteral("_"), Attribution::italics()}, {QStringLiteral("`"), Attribution::code()},
    };
    return list;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

std::optional<TypedInlineStyle> matchMarker(const QString &s, const InlineMarker &marker)
{
    const int a = int(marker.text.size());
    const int length = int(s.size());
    if (a >= length)
        return std::nullopt;
    const int closing = length - a;
    // "***" tested for "**" gives -1 here, which `lastIndexOf` would count from the end of the
    // string.
    if (length - 2 * a < 0)
        return std::nullopt;
    // The search starts where an opening marker can't overlap the closing one. In "say **hi**" the
    // closing marker is at 8, the search goes back from 6 and finds 4, and the content is [6, 8).
    const int opening = int(s.lastIndexOf(marker.text, length - 2 * a));
    if (opening < 0)
        return std::nullopt;
    const QString content = s.mid(opening + a, closing - opening - a);
    if (content.isEmpty() || content.front().isSpace() || content.back().isSpace())
        return std::nullopt;
    if (a == 1) {
        const QChar m = marker.text.front();
        // In "**hi*" the nearest "*" is at 1 with another before it: this is bold with its closing
        // marker half typed, not italics.
        if ((opening > 0 && s.at(opening - 1) == m) || content.back() == m)
            return std::nullopt;
    }
    // Keeps "snake_case_" as it is, since the opening "_" follows a letter.
    if (marker.text == QLatin1String("_") && opening > 0 && isAsciiLetterOrDigit(s.at(opening - 1)))
        return std::nullopt;
    return TypedInlineStyle{opening, opening + a, closing, marker.attribution};
}

} // namespace

std::optional<TypedInlineStyle> typedInlineStyle(const QString &s)
{
    // A "_" or "~" inside an unfinished target belongs to the address. Once a ")" follows the last
    // "](", markers count again.
    const int linkTarget = int(s.lastIndexOf(QLatin1String("](")));
    if (linkTarget >= 0 && !s.mid(linkTarget).contains(QLatin1Char(')')))
        return std::nullopt;
    for (const InlineMarker &marker : markers()) {
        if (!s.endsWith(marker.text))
            continue;
        if (auto match = matchMarker(s, marker))
            return match;
    }
    return std::nullopt;
}

const QRegularExpression &typedLinkMarkdown()
{
    static const QRegularExpression pattern(QStringLiteral("(?<!!)\\[([^\\[\\]\\n]+)\\]\\(([^()\\s]+)\\)( ?)$"));
    return pattern;
}

StyledText linkFromTypedMarkdown(const StyledText &text, const QRegularExpressionMatch &match)
{
    StyledText label = text.copyText(int(match.capturedStart(1)), int(match.capturedEnd(1)));
    // The end of the range is inclusive: a label of four characters is linked from 0 to 3.
    if (!label.isEmpty())
        label.addAttribution(Attribution::link(match.captured(2)), 0, label.length() - 1);
    return label + StyledText(match.captured(3));
}

std::optional<QString> pastedLinkUrl(const QString &clipboardText)
{
    const QString trimmed = clipboardText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, but the address is returned with its own spelling,
    // only trimmed.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return trimmed;
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return trimmed;
    return std::nullopt;
}

} // namespace nobrel::editor
