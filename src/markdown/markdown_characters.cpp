// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_characters.h"

#include <algorithm>

namespace nobrel::editor {

// Classifies characters and recognises character references without keeping any state, so calls
// can come in any order. The two reference functions differ in strictness: one only checks the
// shape up to the semicolon, the other also decodes the number.
bool isAsciiWhitespace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

bool startsEntity(QStringView text, int ampersand)
{
    int i = ampersand + 1;
    const int size = int(text.size());
    if (i < size && text[i] == u'#')
        ++i;
    const int first = i;
    // Stopping after 32 characters makes a longer name fail below, since the next character is
    // then not ";".
    while (i < size && i - first < 32 && text[i].unicode() < 128 && text[i].isLetterOrNumber())
        ++i;
    return i > first && i < size && text[i] == u';';
}

std::optional<NumericReference> numericReferenceAt(QStringView text, int at)
{
    const int size = int(text.size());
    if (at + 2 >= size || text[at] != u'&' || text[at + 1] != u'#')
        return std::nullopt;
    int i = at + 2;
    const bool hex = text[i] == u'x' || text[i] == u'X';
    if (hex)
        ++i;
    const int first = i;
    // cmark-gfm reads up to eight digits of either kind, past CommonMark's
    // seven and six.
    const int maxDigits = 8;
    uint value = 0;
    // The "<=" lets a ninth digit be consumed, so that the count below exceeds the limit and the
    // text is rejected.
    while (i < size && i - first <= maxDigits) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = int(c - u'0');
        else if (hex && c >= u'a' && c <= u'f')
            digit = int(c - u'a') + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = int(c - u'A') + 10;
        if (digit < 0)
            break;
        // Capping at one past the last code point prevents overflow, and further digits cannot
        // bring the value back into range.
        value = std::min<uint>(value * (hex ? 16 : 10) + uint(digit), 0x110000);
        ++i;
    }
    const int digits = i - first;
    if (digits == 0 || digits > maxDigits || i >= size || text[i] != u';')
        return std::nullopt;
    if (value == 0 || value > 0x10FFFF)
        value = 0xFFFD;
    // For "&#65;" at 0, i stops at 4, giving code point 65 and length 5.
    return NumericReference{value, i + 1 - at};
}

} // namespace nobrel::editor
