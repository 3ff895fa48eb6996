// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::framework {

/// Boundaries of what users perceive as one character (a grapheme cluster:
/// an emoji with its modifiers, a letter with combining marks, a surrogate
/// pair) and of words, so that Backspace and arrow keys never split one.

/// The grapheme boundary before `offset` (0 at the start).
int previousGraphemeBoundary(const QString &text, int offset);
/// The grapheme boundary after `offset` (the length at the end).
int nextGraphemeBoundary(const QString &text, int offset);
/// The start of the word before `offset`, skipping the spaces and punctuation
/// in between (what Ctrl+Backspace deletes to).
int previousWordBoundary(const QString &text, int offset);
/// The end of the word after `offset`, skipping spaces and punctuation first.
int nextWordBoundary(const QString &text, int offset);

} // namespace nobrel::framework
