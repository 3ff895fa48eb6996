// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/positions.h"

#include <optional>

namespace nobrel::framework {

/// The geometry questions caret movement asks: where the caret goes up,
/// down, to the start or end of its visual line, or a page away.
///
/// The editing layer knows no pixels, so the view implements this (its
/// layout knows the wrapped lines); the editing layer asks through it.
/// Nothing means "no such place" (the first line has nothing above it) or
/// "not laid out yet".
class DocumentLayout
{
public:
    virtual ~DocumentLayout() = default;
    virtual std::optional<DocPosition> positionAbove(const DocPosition &position) const = 0;
    virtual std::optional<DocPosition> positionBelow(const DocPosition &position) const = 0;
    virtual std::optional<DocPosition> lineStart(const DocPosition &position) const = 0;
    virtual std::optional<DocPosition> lineEnd(const DocPosition &position) const = 0;
    virtual std::optional<DocPosition> pageAbove(const DocPosition &position) const = 0;
    virtual std::optional<DocPosition> pageBelow(const DocPosition &position) const = 0;
    /// One step left or right (by character or word) from a position inside
    /// a block with positions of its own (a table cell), whose layout knows
    /// where the next cell is; leaving the block goes to the neighbouring block.
    virtual std::optional<DocPosition> positionBeside(const DocPosition &position, bool forward, bool byWord) const
    {
        return std::nullopt;
    }
};

} // namespace nobrel::framework
