// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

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

/// The same four over a styled text. A long one is read only around
/// `offset`, so that Backspace or an arrow key in a 2 MB line costs the
/// characters near the caret; the whole text is read only when the answer
/// lies beyond them.
int previousGraphemeBoundary(const StyledText &text, int offset);
int nextGraphemeBoundary(const StyledText &text, int offset);
int previousWordBoundary(const StyledText &text, int offset);
int nextWordBoundary(const StyledText &text, int offset);

} // namespace nobrel::framework
