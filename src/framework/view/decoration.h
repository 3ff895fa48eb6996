// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Decorations: what one view shows over a block's text that the document
// does not hold (find matches, the colour of links inside the selection, a
// misspelt word's wavy underline). Any number of providers give them; the
// layout cache asks each one for the blocks it lays out, in the order they
// were added, and the text, table and contained components draw them over
// the text's own styles, a later provider's over an earlier one's.
//
//   class Todos : public DecorationProvider {
//       QVector<Decoration> decorationsFor(const Block &block) const override;
//   };
//   layoutCache.addDecorationProvider(std::make_shared<Todos>());

#include "framework/model/block.h"
#include "framework/view/text_style.h"

#include <QVector>

#include <memory>

namespace nobrel::framework {

/// A style laid over the characters [start, end) of a block's text: over
/// whatever the text's attributions make of them, property by property.
struct Decoration
{
    int start = 0;
    int end = 0;
    TextStyle style;
    /// The cell of a block made of cells (a table) whose text the offsets
    /// count in; -1 and -1 for the block's own text.
    int row = -1;
    int column = -1;

    bool operator==(const Decoration &o) const
    {
        return start == o.start && end == o.end && style == o.style && row == o.row && column == o.column;
    }
    bool operator!=(const Decoration &o) const { return !(*this == o); }
};

/// The decorations of `all` over the text of cell (`row`, `column`); -1, -1
/// picks those over the block's own text.
QVector<Decoration> decorationsOfCell(const QVector<Decoration> &all, int row, int column);

/// One source of decorations, per view. Asked only for blocks being laid
/// out, so its cost follows the viewport, not the document; when its answers
/// change it tells the layout cache (`LayoutCache::restyle`).
class DecorationProvider
{
public:
    virtual ~DecorationProvider() = default;
    /// The decorations over `block`, in any order (none: an empty list).
    virtual QVector<Decoration> decorationsFor(const Block &block) const = 0;
};
using DecorationProviderPtr = std::shared_ptr<const DecorationProvider>;

} // namespace nobrel::framework
