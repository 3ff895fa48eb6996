// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

#include <QColor>

namespace nobrel::editor {

/// The text with every part of a link that lies inside the selection
/// [start, end) recoloured in `colour`, over any colour it had there. Parts of
/// links outside the selection keep their colour. The selection is clamped
/// to the text; an empty or reversed one, or an empty text, gives the text
/// back unchanged (no copy is made when no link overlaps).
framework::StyledText withSelectedLinkColor(const framework::StyledText &text, int start, int end,
                                            const QColor &colour);

} // namespace nobrel::editor
