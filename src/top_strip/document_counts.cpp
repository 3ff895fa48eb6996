// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/document_counts.h"

#include <QChar>

namespace nobrel::top_strip {

namespace {

// JavaScript's `\s`: its WhiteSpace (tab, vertical tab, form feed, the byte
// order mark and every space separator) and its LineTerminator (line feed,
// carriage return, line and paragraph separators). Not U+0085 or U+180E,
// which other definitions of white space include.
bool isScriptSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isLetterOrNumber(char32_t c)
{
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

} // namespace

DocumentCounts DocumentCounts::fromText(QStringView text)
{
    DocumentCounts counts;
    const QChar *p = text.data();
    const QChar *const end = p + text.size();
    // True while inside a piece that already holds a letter or number, so
    // the piece is counted once, when its first such character is seen.
    bool pieceCounted = false;
    while (p < end) {
        char32_t c = p->unicode();
        ++p;
        if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), p->unicode());
            ++p;
        }
        ++counts.characters;
        if (c == '\n') {
            ++counts.lines;
        }
        if (isScriptSpace(c)) {
            pieceCounted = false;
        } else if (!pieceCounted && isLetterOrNumber(c)) {
            pieceCounted = true;
            ++counts.words;
        }
    }
    counts.minutes = (counts.words + 100) / 200;
    return counts;
}

QString countModeName(CountMode mode)
{
    switch (mode) {
    case CountMode::minutes: return QStringLiteral("minutes");
    case CountMode::lines: return QStringLiteral("lines");
    case CountMode::words: return QStringLiteral("words");
    case CountMode::characters: return QStringLiteral("characters");
    }
    return QString();
}

std::optional<CountMode> countModeFromName(const QString &name)
{
    for (CountMode mode : allCountModes) {
        if (countModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

QString unitWord(CountMode mode)
{
    switch (mode) {
    case CountMode::minutes: return QStringLiteral("Minute");
    case CountMode::lines: return QStringLiteral("Line");
    case CountMode::words: return QStringLiteral("Word");
    case CountMode::characters: return QStringLiteral("Character");
    }
    return QString();
}

QString label(CountMode mode, const DocumentCounts &counts)
{
    qint64 n = 0;
    switch (mode) {
    case CountMode::minutes: n = counts.minutes; break;
    case CountMode::lines: n = counts.lines; break;
    case CountMode::words: n = counts.words; break;
    case CountMode::characters: n = counts.characters; break;
    }
    if (mode == CountMode::minutes && n == 0)
        return QStringLiteral("< 1 Minute");
    return QString::number(n) + QLatin1Char(' ') + unitWord(mode) + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace nobrel::top_strip
