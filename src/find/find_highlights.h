// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Find matches as a view paints them: the match ranges of a text marked in a
// copy of its view model's text, and the inline styling that gives the marks
// their background. The marks never reach the document.

#include "find/find_controller.h"
#include "framework/model/styled_text.h"
#include "framework/view/stylesheet.h"
#include "theme/editor_palette.h"

namespace nobrel::editor {

/// The attribution that marks a match other than the current one.
framework::Attribution findMatchMark();
/// The attribution that marks the current match.
framework::Attribution findCurrentMatchMark();

/// The text with each span, clamped to the text, marked as a match (the
/// current one with its own mark) and coloured `findMatchText` over any
/// colour it had there. No spans or an empty text give the text back
/// unchanged.
framework::StyledText withFindHighlights(const framework::StyledText &text, const QVector<FindSpan> &spans,
                                         const EditorPalette &palette);

/// `base`, with the match marks painted on the palette's match backgrounds.
framework::InlineTextStyler withFindHighlightStyles(framework::InlineTextStyler base, const EditorPalette &palette);

} // namespace nobrel::editor
