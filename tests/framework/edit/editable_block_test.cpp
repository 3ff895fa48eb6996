// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/editable_block.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

/// A position in a cell of `CellsBlock`.
class CellPosition : public CustomPosition
{
public:
    CellPosition(int cell, int offset) : cell(cell), offset(offset) {}
    bool equals(const CustomPosition &o) const override
    {
        // A position of another kind fails the cast and compares as unequal, so mixed positions
        // never match by accident.
        const auto *p = dynamic_cast<const CellPosition *>(&o);
        return p && p->cell == cell && p->offset == offset;
    }
    // Equal positions get equal hashes. Distinct ones may share a hash, which equals() then tells
    // apart.
    size_t hash() const override { return size_t(cell * 1000 + offset); }
    QString toString() const override { return QStringLiteral("cell(%1,%2)").arg(cell).arg(offset); }
    QString kindName() const override { return QStringLiteral("CellPosition"); }
    int cell, offset;
};

// Positions are wrapped as shared constants, so passing one around cannot change it.
NodePosition cellPos(int cell, int offset)
{
    return NodePosition(std::make_shared<const CellPosition>(cell, offset));
}

/// A minimal block with cells, standing in for a table: deletion never merges
/// cells, and it cannot be split.
class CellsBlock : public Block, public EditableBlock
{
public:
    // Needs at least one cell, because the last position is read from the last cell.
    CellsBlock(QString id, QStringList cells) : Block(std::move(id), {}), m_cells(std::move(cells)) {}
    BlockKind kind() const override { return BlockKind::Custom; }
    bool sameContentAs(const Block &o) const override
    {
        const auto *c = dynamic_cast<const CellsBlock *>(&o);
        return c && c->m_cells == m_cells;
    }
    QString toDebugString() const override { return QStringLiteral("cells[%1]").arg(m_cells.join(QLatin1Char('|'))); }

    NodePosition firstPosition() const override { return cellPos(0, 0); }
    NodePosition lastPosition() const override { return cellPos(m_cells.size() - 1, m_cells.last().size()); }
    // Both edges belong to the block, and so does the offset just past a cell's last character:
    // "two" takes offsets 0 to 3. Text positions are refused, since they are not cell positions.
    bool contains(const NodePosition &p) const override
    {
        if (p.isEdge())
            return true;
        const auto *c = p.as<CellPosition>();
        return c && c->cell >= 0 && c->cell < m_cells.size() && c->offset >= 0 && c->offset <= m_cells[c->cell].size();
    }
    NodePosition earlierOf(const NodePosition &a, const NodePosition &b) const override
    {
        if (a.isEdge() || b.isEdge())
            return a.isEdge() && a.asEdge().isUpstream() ? a : b;
        const auto *x = a.as<CellPosition>();
        const auto *y = b.as<CellPosition>();
        // Compared by cell first and offset second, so (0,2) comes before (1,0) although its
        // offset is larger. Equal positions give the first argument.
        return std::make_pair(y->cell, y->offset) < std::make_pair(x->cell, x->offset) ? b : a;
    }
    NodePosition laterOf(const NodePosition &a, const NodePosition &b) const override
    {
        return earlierOf(a, b) == a ? b : a;
    }
    // Whatever the two positions are, the selection shown covers the whole block.
    NodeSelectionPtr selectionBetween(const NodePosition &, const NodePosition &) const override
    {
        return std::make_shared<EdgeSelection>(EdgePosition::upstream(), EdgePosition::downstream());
    }
    std::optional<QString> plainTextOf(const NodeSelection &) const override { return m_cells.join(QLatin1Char('\t')); }
    BlockEditResult deleteBackward(const NodePosition &p) const override
    {
        const auto *c = p.as<CellPosition>();
        // At the start of a cell nothing is deleted and the caret stays, which is what keeps
        // neighbouring cells from merging.
        if (!c || c->offset == 0)
            return {shared(), p};
        // Edits a copy and returns a new block under the same id; the block itself stays
        // unchanged, so an earlier state can still be restored.
        QStringList cells = m_cells;
        cells[c->cell].remove(c->offset - 1, 1);
        return {std::make_shared<CellsBlock>(id(), cells), cellPos(c->cell, c->offset - 1)};
    }
    BlockEditResult deleteForward(const NodePosition &p) const override { return {shared(), p}; }
    BlockEditResult deleteRange(const NodePosition &base, const NodePosition &extent) const override
    {
        // An edge means the block is taken as a whole, so an empty paragraph with the same id
        // takes its place.
        if (base.isEdge() || extent.isEdge())
            return {ParagraphBlock::make(id(), {}), NodePosition::text(0)};
        const auto *s = earlierOf(base, extent).as<CellPosition>();
        const auto *e = laterOf(base, extent).as<CellPosition>();
        QStringList cells = m_cells;
        // The first cell loses its tail, the last its head, and those between are emptied, but no
        // cell is removed. In "one", "two" the range (0,2) to (1,1) leaves "on" and "wo". Within a
        // single cell both limits apply to it.
        for (int i = s->cell; i <= e->cell; ++i) {
            const int from = i == s->cell ? s->offset : 0;
            const int to = i == e->cell ? e->offset : cells[i].size();
            cells[i].remove(from, to - from);
        }
        return {std::make_shared<CellsBlock>(id(), cells), cellPos(s->cell, s->offset)};
    }
    bool canSplitAt(const NodePosition &) const override { return false; }
    std::pair<BlockPtr, BlockPtr> splitAt(const NodePosition &, const QString &) const override
    {
        // Callers must ask canSplitAt() first. Throwing makes a split that ignores the answer fail
        // the test at once.
        throw std::logic_error("a cells block cannot be split");
    }
    QString imeText() const override { return m_cells.join(QChar(0xE000)); }
    NodePosition positionFromImeOffset(int) const override { return firstPosition(); }
    int imeOffsetOf(const NodePosition &) const override { return 0; }

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<CellsBlock>(*this); }

private:
    // The methods are const but have to return a block pointer, so "unchanged" is a fresh copy
    // with equal content, not the same object.
    BlockPtr shared() const { return std::make_shared<CellsBlock>(*this); }
    QStringList m_cells;
};

// Three blocks, with a paragraph on either side of the cells, so tests can come at the block from
// before and after. The editor is built directly in the caller's variable, which its internal
// references depend on.
TestEditor editorWithCells(const DocSelection &selection)
{
    return TestEditor(TestDoc{{ParagraphBlock::make("p1", StyledText("abc")),
                               std::make_shared<CellsBlock>("t", QStringList{"one", "two"}),
                               ParagraphBlock::make("p2", StyledText("xyz"))},
                              selection});
}

} // namespace

TEST(EditableBlockTest, PositionsAreOrderedAndBoundedByTheBlockItself)
{
    EditorDocument document(
        {ParagraphBlock::make("p1", StyledText("abc")), std::make_shared<CellsBlock>("t", QStringList{"one", "two"})});
    const DocPosition early{"t", cellPos(0, 2)};
    const DocPosition late{"t", cellPos(1, 0)};
    EXPECT_LT(comparePositions(document, early, late), 0);
    EXPECT_GT(comparePositions(document, late, early), 0);
    // Across blocks the order in the document decides, even between positions of different kinds.
    EXPECT_LT(comparePositions(document, {"p1", NodePosition::text(3)}, early), 0);
    // The ends are passed in reverse, so the start has to come from the block's own ordering.
    EXPECT_EQ(orderedRange(document, late, early).start, early);
    EXPECT_TRUE(isValidPosition(document, {"t", NodePosition::downstream()}));
    // The block has cells 0 and 1 only. The next check refuses an ordinary text offset, which has
    // no meaning in a block made of cells.
    EXPECT_FALSE(isValidPosition(document, {"t", cellPos(2, 0)}));
    EXPECT_FALSE(isValidPosition(document, {"t", NodePosition::text(0)}));
    EXPECT_EQ(endPositionOf(*document.blockById("t")), cellPos(1, 3));
}

TEST(EditableBlockTest, BackspaceAndRangesInsideTheBlockAreTheBlocksOwn)
{
    {
        TestEditor ed = editorWithCells(DocSelection::collapsed({"t", cellPos(1, 2)}));
        // Offset 2 in "two" removes the "w", leaving "to" with the caret at offset 1.
        ed.submit(DeleteBackwardRequest());
        // The bar inside the brackets is the separator between cells, not a caret; positions
        // inside a custom block print no mark.
        EXPECT_EQ(ed.describe(), "p: abc\ncells[one|to]\np: xyz");
        EXPECT_EQ(ed.caret(), (DocPosition{"t", cellPos(1, 1)}));
        ed.pipeline.undo();
        EXPECT_EQ(ed.describe(), "p: abc\ncells[one|two]\np: xyz");
    }
    {
        // From the middle of a paragraph into the block: the paragraph keeps its head,
        // the block deletes its own part, and nothing merges.
        TestEditor ed = editorWithCells({{"p1", NodePosition::text(1)}, {"t", cellPos(0, 2)}});
        // "abc" keeps the "a" before offset 1, and the first cell loses "on" and keeps "e". The
        // caret ends up in the paragraph, where the range began.
        ed.submit(DeleteBackwardRequest());
        EXPECT_EQ(ed.describe(), "p: a|\ncells[e|two]\np: xyz");
    }
    {
        // Enter cannot split it; Backspace after it selects it whole, and then removes it.
        TestEditor ed = editorWithCells(DocSelection::collapsed({"t", cellPos(0, 1)}));
        ed.submit(NewlineAtCaretRequest("n"));
        // Still three blocks: Enter was refused without reaching splitAt(), which would have
        // thrown.
        EXPECT_EQ(ed.document.blockCount(), 3);
        ed.submit(SetSelectionRequest(DocSelection::collapsed({"p2", NodePosition::text(0)}),
                                      SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction));
        ed.submit(DeleteBackwardRequest());
        // The first Backspace at the start of the next paragraph deletes nothing and only selects
        // the block from edge to edge, so a second one is needed to remove it.
        EXPECT_EQ(*ed.composer.selection(),
                  (DocSelection{{"t", NodePosition::upstream()}, {"t", NodePosition::downstream()}}));
        ed.submit(DeleteBackwardRequest());
        // The block's place is taken by an empty paragraph holding the caret, so the neighbouring
        // paragraphs stay apart.
        EXPECT_EQ(ed.describe(), "p: abc\np: |\np: xyz");
    }
}
