// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// An application block with positions of its own (as a table has cells):
// the view asks its component where the caret goes and draws it there.
#include "view_test_support.h"

#include "framework/edit/editable_block.h"

#include <QPainter>

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

using namespace testkit;

/// Stop n of a `StopsBlock`.
class Stop : public CustomPosition
{
public:
    explicit Stop(int n) : n(n) {}
    // Equality goes by number rather than by object, since every call to stop() makes a new Stop.
    // A position of another type fails the cast and compares unequal.
    bool equals(const CustomPosition &o) const override
    {
        const auto *s = dynamic_cast<const Stop *>(&o);
        return s && s->n == n;
    }
    // Built from the number alone, so stops that compare equal also hash equal.
    size_t hash() const override { return size_t(n); }
    QString toString() const override { return QStringLiteral("stop(%1)").arg(n); }
    QString kindName() const override { return QStringLiteral("Stop"); }
    int n;
};

NodePosition stop(int n)
{
    return NodePosition(std::make_shared<const Stop>(n));
}
// Gives -1 for a position that isn't a Stop, such as a block edge, so callers can test the sign
// instead of the type.
int stopOf(const NodePosition &p)
{
    return p.as<Stop>() ? p.as<Stop>()->n : -1;
}

/// Three caret stops in a row, like three one-character cells.
class StopsBlock : public Block, public EditableBlock
{
public:
    explicit StopsBlock(QString id) : Block(std::move(id), {}) {}
    BlockKind kind() const override { return BlockKind::Custom; }
    // The block holds nothing but its id, so any two blocks of this type count as having the same
    // content.
    bool sameContentAs(const Block &o) const override { return dynamic_cast<const StopsBlock *>(&o); }
    QString toDebugString() const override { return QStringLiteral("stops"); }
    NodePosition firstPosition() const override { return stop(0); }
    NodePosition lastPosition() const override { return stop(2); }
    // Block edges are accepted beside stops 0 to 2, because selectionBetween covers the block from
    // edge to edge.
    bool contains(const NodePosition &p) const override { return p.isEdge() || (stopOf(p) >= 0 && stopOf(p) <= 2); }
    // On a tie this returns a while laterOf returns b, so the pair still hands back both
    // arguments.
    NodePosition earlierOf(const NodePosition &a, const NodePosition &b) const override
    {
        return stopOf(a) <= stopOf(b) ? a : b;
    }
    NodePosition laterOf(const NodePosition &a, const NodePosition &b) const override
    {
        return stopOf(a) <= stopOf(b) ? b : a;
    }
    // The endpoints are ignored: a selection inside this block is always the whole block.
    NodeSelectionPtr selectionBetween(const NodePosition &, const NodePosition &) const override
    {
        return std::make_shared<EdgeSelection>(EdgePosition::upstream(), EdgePosition::downstream());
    }
    std::optional<QString> plainTextOf(const NodeSelection &) const override { return QString(); }
    // The deletions change nothing. Each returns a fresh copy of the block together with the
    // position it was given.
    BlockEditResult deleteBackward(const NodePosition &p) const override { return {same(), p}; }
    BlockEditResult deleteForward(const NodePosition &p) const override { return {same(), p}; }
    BlockEditResult deleteRange(const NodePosition &base, const NodePosition &) const override
    {
        return {same(), base};
    }
    bool canSplitAt(const NodePosition &) const override { return false; }
    std::pair<BlockPtr, BlockPtr> splitAt(const NodePosition &, const QString &) const override
    {
        return {same(), same()};
    }
    QString imeText() const override { return QStringLiteral("abc"); }
    // The text has three characters and so four offsets, but there are only three stops: offset 3,
    // behind the "c", clamps to stop 2.
    NodePosition positionFromImeOffset(int offset) const override { return stop(std::clamp(offset, 0, 2)); }
    // A position that isn't a stop gives -1 from stopOf and is reported as offset 0.
    int imeOffsetOf(const NodePosition &p) const override { return std::max(0, stopOf(p)); }

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<StopsBlock>(*this); }

private:
    BlockPtr same() const { return std::make_shared<StopsBlock>(*this); }
};

// Draws and measures the three cells, each 30 wide, starting at x = 24 and ending at 114.
// Painting, hit testing and caret placement repeat these numbers, so they have to change together.
class StopsComponent : public BlockComponent
{
public:
    // Takes the full width offered and a fixed height of 40, which is also the height that paint
    // fills.
    qreal layout(qreal width) override
    {
        setSize(width, 40);
        return 40;
    }
    void paint(QPainter &painter, const PaintContext &) const override { painter.drawRect(QRectF(24, 0, 90, 40)); }
    NodePosition firstPosition() const override { return stop(0); }
    NodePosition lastPosition() const override { return stop(2); }
    NodePosition positionAt(const QPointF &point) const override
    {
        // The division finds the cell and the clamp catches points beside the row: x = 69 gives 45
        // / 30 = 1.5 and so stop 1, while x = 200 gives 5 and ends at stop 2.
        return stop(std::clamp(int((point.x() - 24) / 30), 0, 2));
    }
    QRectF caretRect(const NodePosition &position) const override
    {
        // The caret stands in the middle of its cell, with no width of its own: stop 1 is at 24 +
        // 30 + 15 = 69, which positionAt maps back to stop 1.
        return QRectF(24 + 30 * std::max(0, stopOf(position)) + 15, 10, 0, 20);
    }
    std::optional<NodePosition> move(const NodePosition &position, CaretMovement movement) const override
    {
        const int n = stopOf(position)
                      + (movement == CaretMovement::Right  ? 1
                         : movement == CaretMovement::Left ? -1
                                                           : 0);
        // An empty result means that the step leaves the block, as Right does from stop 2.
        // Movements other than Left and Right add 0 and stay on the same stop.
        return n >= 0 && n <= 2 ? std::optional<NodePosition>(stop(n)) : std::nullopt;
    }
    // There is a single row, so a vertical move has no stop to go to in here.
    std::optional<NodePosition> moveUp(const NodePosition &, qreal) const override { return std::nullopt; }
    std::optional<NodePosition> moveDown(const NodePosition &, qreal) const override { return std::nullopt; }
    NodePosition firstPositionNearX(qreal x) const override { return positionAt({x, 0}); }
    NodePosition lastPositionNearX(qreal x) const override { return positionAt({x, 0}); }
};

class StopsBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &) const override
    {
        // Declining other blocks leaves the two paragraphs of the test to the other builders.
        if (!dynamic_cast<const StopsBlock *>(&block))
            return nullptr;
        auto viewModel = std::make_shared<ViewModel>();
        viewModel->blockId = block.id();
        return viewModel;
    }
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel, const ComponentContext &) const override
    {
        // Recognises its view model by the block id "s", so the block in the test has to carry
        // that id.
        return viewModel.blockId == QStringLiteral("s") ? std::make_unique<StopsComponent>() : nullptr;
    }
};

TEST(DocumentViewCustomBlocks, ArrowsStepThroughTheComponentsOwnPositionsAndLeaveIt)
{
    DocumentViewConfig config;
    config.componentBuilders.prepend(std::make_shared<StopsBuilder>());
    TestDoc start{{ParagraphBlock::make(QStringLiteral("p1"), StyledText(QStringLiteral("ab"))),
                   std::make_shared<StopsBlock>(QStringLiteral("s")),
                   ParagraphBlock::make(QStringLiteral("p2"), StyledText(QStringLiteral("cd")))},
                  DocSelection::collapsed({QStringLiteral("p1"), NodePosition::text(2)})};
    ViewHarness h(start, {600, 400}, config);

    // The caret starts behind "ab", at the end of p1, so the first Right has to enter the block at
    // its first stop.
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.caret(), (DocPosition{QStringLiteral("s"), stop(0)}));
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.caret(), (DocPosition{QStringLiteral("s"), stop(2)}));
    const QRectF caret = *h.view->caretRectFor(h.caret());
    // Stop 2 lies at 24 + 2 * 30 + 15 = 99 in the component, and the view is expected to report
    // that same x.
    EXPECT_NEAR(caret.x(), 24 + 60 + 15, 0.5);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.caret(), (DocPosition{QStringLiteral("p2"), NodePosition::text(0)}));
    // Coming back from p2 enters at the last stop, not the first.
    h.key(Qt::Key_Left);
    EXPECT_EQ(h.caret(), (DocPosition{QStringLiteral("s"), stop(2)}));

    // A click lands on the stop under the pointer.
    h.click(caret.center().toPoint() - QPoint(30, 0));
    EXPECT_EQ(h.caret(), (DocPosition{QStringLiteral("s"), stop(1)}));
    // The input method sees the block's own text and offset, here stop 1 as offset 1 in "abc".
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("abc"));
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
}

} // namespace
} // namespace nobrel::framework
