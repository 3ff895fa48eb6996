// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QString>
#include <QVector>

namespace nobrel::editor {

/// One container a block stands in: a block quote, or the list item whose
/// content the block continues (a code block or a second paragraph of a
/// step). List items themselves tell their nesting by their indent; a level
/// names an item only where a block continues one.
struct ContainerLevel
{
    enum class Kind {
        Quote,
        Item
    };
    Kind kind = Kind::Quote;
    /// For an item: the indent of the item continued, counted within its list.
    int itemIndent = 0;
    /// For an item: its list was tight in the file (no empty lines between
    /// its items and their blocks), so that code or a quote follows the
    /// item's text on the next line rather than after an empty line.
    bool tight = false;

    bool operator==(const ContainerLevel &other) const
    {
        return kind == other.kind && itemIndent == other.itemIndent && tight == other.tight;
    }
    bool operator!=(const ContainerLevel &other) const { return !(*this == other); }
};

/// The containers of a block from the outermost in, as a compact string that
/// metadata can hold and compare: one character per level. A quote is ">";
/// an item is a letter, "a" for indent 0, "b" for 1, upper case when its list
/// is tight; deeper items take characters past the Latin range.
QChar containerToken(const ContainerLevel &level);
/// The most containers a block keeps. A block nested deeper (a file of a
/// thousand ">" in a row) keeps the outermost ones: real notes nest a few
/// deep, and the writer's work grows with the depth for every block.
constexpr int maxContainerDepth = 32;
ContainerLevel containerLevelOf(QChar token);
QString containerString(const QVector<ContainerLevel> &levels);
QVector<ContainerLevel> containerLevels(const QString &context);

/// The container string of a block (its "container" metadata), empty for a
/// block at the top level.
QString containerOf(const framework::Block &block);
/// The number of quotes around `block`, its own quote included when it is a
/// quote paragraph: what the editor draws bars for.
int quoteDepthOf(const framework::Block &block);
/// The indent of the list item `block` continues (within that item's list,
/// the innermost container), or -1 when its innermost container is no item.
int continuedItemIndentOf(const framework::Block &block);
/// Whether `block` stands inside a list item (at any depth of its
/// containers): a list goes on past it, numbering included.
bool continuesListItem(const framework::Block &block);

} // namespace nobrel::editor
