// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace nobrel::editor {

/// The character classes and character references of CommonMark as the
/// reader's parser applies them. The reader's source scans and the writer's
/// escaping ask the same functions, so that what the writer guards against
/// is exactly what the reader would take for syntax.

/// Whether `c` is white space to the inline rules: space, tab, line feed,
/// carriage return, form feed or vertical tab.
bool isAsciiWhitespace(QChar c);

/// Whether `c` is an ASCII punctuation character (the ones a backslash escapes).
bool isAsciiPunctuation(QChar c);

/// Whether the "&" at `ampersand` is followed by what could read as an entity
/// or a numeric character reference: an optional "#", 1 to 32 ASCII letters
/// or digits, then ";". Every reference the parser decodes matches; so do a
/// few that it leaves as text, which only costs an escape.
bool startsEntity(QStringView text, int ampersand);

/// A numeric character reference as the parser decodes it.
struct NumericReference
{
    /// The code point it stands for; U+FFFD for 0 and for values past U+10FFFF.
    uint codePoint = 0;
    /// Its length in the text, from "&" to ";".
    int length = 0;
};

/// The numeric character reference starting at `at`: "&#" with 1 to 8
/// decimal digits, or "&#x" (or "&#X") with 1 to 8 hexadecimal digits, then
/// ";", as the parser reads them. None when the text there is not one (more
/// digits make it text).
std::optional<NumericReference> numericReferenceAt(QStringView text, int at);

} // namespace nobrel::editor
