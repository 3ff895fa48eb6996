// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// What screen readers see of `DocumentView`: one editable text made of every
// block's text, one line per block, with the caret and selection in it, and
// one child per block carrying the block's role (heading, list item, …),
// with the block's links, a table's cells and the controls shown over it as
// its children.
#include "framework/view/document_view.h"

#include "framework/view/block_accessibles.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/editable_block.h"
#include "framework/view/layout_cache.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace nobrel::framework {

namespace {

// Presents the editing surface to Qt's accessibility layer as one multi-line text with a child per
// block, whose own children are cells, links and controls. Qt reaches it through a factory that
// `installAccessibility` registers, and the objects below the surface are created on demand,
// registered by hand and deleted by their parent. They hold identifiers rather than pointers to
// blocks or components, and look the live object up on each question, so an edit in between cannot
// leave them pointing at something gone. Text offsets and document positions convert through the
// shared table `m_accessibleStarts`, which has to be marked invalid after a change before it is
// read again. Selection changes asked for by a screen reader go to the editor as requests, like
// other edits.
QAccessible::Role roleOf(const Block &block)
{
    switch (block.kind()) {
    case BlockKind::Paragraph:
        // A header level of 0 stands for an ordinary paragraph. The level itself does not fit in a
        // role, so `BlockAccessible::text` gives it as the description.
        return BlockTypes::headerLevel(static_cast<const ParagraphBlock &>(block).blockType()) > 0
                   ? QAccessible::Heading
                   : QAccessible::Paragraph;
    case BlockKind::ListItem: return QAccessible::ListItem;
    case BlockKind::Task: return QAccessible::CheckBox;
    case BlockKind::Image: return QAccessible::Graphic;
    case BlockKind::HorizontalRule: return QAccessible::Separator;
    case BlockKind::Text: return QAccessible::Paragraph;
    // Breaking rather than returning sends custom blocks to the test below, because their kind
    // alone does not tell whether they have cells.
    case BlockKind::Custom: break;
    }
    // An editable block with no cells falls through to Section. The table interface is likewise
    // offered only when there are cells, so a block given the Table role here can also answer as a
    // table.
    if (const EditableBlock *editable = editableBlockOf(block); editable && !editable->accessibleCells().isEmpty())
        return QAccessible::Table;
    return QAccessible::Section;
}

class BlockAccessible;

/// The editing surface as one multi-line editable text.
class DocumentViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DocumentViewAccessible(DocumentView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}
    ~DocumentViewAccessible() override;

    DocumentView *view() const { return static_cast<DocumentView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so that focus, visibility and the like are kept, and
        // then adds what makes it a text field.
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !view()->isReadOnly();
        state.readOnly = view()->isReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        // The whole document is the value; the name and the other kinds of text stay with the
        // widget's own answers.
        if (type == QAccessible::Value)
            return view()->accessibleText();
        return QAccessibleWidget::text(type);
    }

    // Child indices are the document's block indices, which is why `ControlAccessible::parent` can
    // pass a block's index straight to `child`.
    int childCount() const override { return view()->editor().document().blockCount(); }
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const OptionalSelection &selection = view()->editor().composer().selection();
        // The editor holds one selection, so index 0 is the one that can exist. A collapsed
        // selection is just a caret and is reported as the empty range 0 to 0, in step with
        // `selectionCount` answering 0.
        if (selectionIndex != 0 || !selection || selection->isCollapsed())
            return;
        // The extent may lie before the base when the user selected backwards, while the interface
        // wants the smaller offset first. Base 9 and extent 4 are reported as 4 to 9.
        const int a = view()->accessibleOffsetOf(selection->base);
        const int b = view()->accessibleOffsetOf(selection->extent);
        *startOffset = std::min(a, b);
        *endOffset = std::max(a, b);
    }
    int selectionCount() const override
    {
        const OptionalSelection &selection = view()->editor().composer().selection();
        return selection && !selection->isCollapsed() ? 1 : 0;
    }
    // With a single selection to hold, adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Collapses the selection onto the caret, which is its extent, so the caret does not move.
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The start becomes the base and the end becomes the extent, so the caret lands at
        // `endOffset`. Both conversions clamp out-of-range offsets, and in an empty document they
        // give nothing and no request is sent.
        const auto start = view()->positionForAccessibleOffset(startOffset);
        const auto end = view()->positionForAccessibleOffset(endOffset);
        if (start && end)
            view()->editor().submit(makeRequest(SetSelectionRequest(
                {*start, *end}, SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    }
    int cursorPosition() const override { return view()->accessibleCaretOffset(); }
    void setCursorPosition(int position) override
    {
        // Goes through the editor's pipeline like a caret placement by the user, so the view hears
        // of it as it does of other selection changes.
        if (const auto at = view()->positionForAccessibleOffset(position))
            view()->editor().submit(makeRequest(SetSelectionRequest(
                DocSelection::collapsed(*at), SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = view()->accessibleText();
        // The start is clamped first because it is the lower bound for the end, and `std::clamp`
        // needs its bounds in order. In a text of 10 characters, 12 to 5 becomes 10 to 10, an
        // empty string, and -3 to 4 becomes 0 to 4.
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(view()->accessibleText().size()); }
    QRect characterRect(int offset) const override
    {
        // The rectangle is the caret's at that offset, not the glyph's, so its width says nothing
        // about how wide the character is.
        const auto at = view()->positionForAccessibleOffset(offset);
        const auto rect = at ? view()->caretRectFor(*at) : std::nullopt;
        if (!rect)
            return {};
        const QPoint global = view()->viewport()->mapToGlobal(rect->topLeft().toPoint());
        // A caret narrower than one pixel would round down to width 0 and make the rectangle
        // empty, hence the minimum of 1.
        return QRect(global, QSize(std::max(1, int(rect->width())), int(rect->height())));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Screen readers give screen coordinates while the view hit-tests in viewport coordinates.
        // An empty document has no position to offer and answers -1.
        const auto at = view()->positionAtPoint(view()->viewport()->mapFromGlobal(point));
        return at ? view()->accessibleOffsetOf(*at) : -1;
    }
    void scrollToSubstring(int startIndex, int) override
    {
        if (const auto at = view()->positionForAccessibleOffset(startIndex)) {
            // `blockRect` is in document coordinates, the same scale as the scroll bar's value, so
            // its top can be set directly. The scrolling stops at the block, not at the line
            // within it.
            if (const auto rect = view()->blockRect(at->blockId))
                view()->verticalScrollBar()->setValue(int(rect->top()));
        }
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        const auto at = view()->positionForAccessibleOffset(offset);
        const BlockPtr block = at ? view()->editor().document().blockById(at->blockId) : nullptr;
        // An empty document gives no position and so no block; the range then stays empty at
        // `offset`.
        if (!block)
            return {};
        // Offsets inside the block, then back into the whole text.
        const int blockStart = view()->accessibleOffsetOf(DocPosition{block->id(), NodePosition::text(0)});
        // The helper works in offsets local to the block. For a block starting at 4, offset 6 is 2
        // inside it, and a run the helper reports as 1 to 3 goes back to the caller as 5 to 7.
        const int inside = offset - blockStart;
        // Both ends start at the asked offset, so the range is empty unless the helper widens it.
        int start = inside;
        int end = inside;
        const QString attributes = accessibleAttributesOf(*block, inside, &start, &end);
        *startOffset = blockStart + start;
        *endOffset = blockStart + std::max(start, end);
        return attributes;
    }

private:
    // Block children made so far, keyed by block id rather than index, so a block keeps its
    // accessible object when blocks around it are inserted, removed or moved. This object owns
    // them and its destructor deletes them; the map is mutable because `child` is const and fills
    // it.
    mutable QHash<QString, QAccessible::Id> m_children;
};

/// The component of a block when it is laid out; nothing is laid out for a
/// screen reader's question alone.
BlockComponent *laidOutComponent(DocumentView *view, const QString &blockId)
{
    // Callers pass a guarded pointer, which turns null once the view is destroyed.
    if (!view)
        return nullptr;
    LayoutCache &cache = view->layoutCache();
    const int index = cache.indexOf(blockId);
    // `existingComponent` is asked here instead of `DocumentView::componentFor`, which would lay
    // the block out. Callers must take null to mean that there are no controls at the moment.
    return index >= 0 ? cache.existingComponent(index) : nullptr;
}

/// A block's rectangle, or a rectangle inside it, on the screen.
QRect globalRect(DocumentView *view, const QString &blockId, const QRectF &inBlock)
{
    const auto block = view ? view->blockRect(blockId) : std::nullopt;
    if (!block)
        return {};
    // The block's top is in document coordinates, and taking off the scroll value gives viewport
    // coordinates, which `mapToGlobal` expects. A block at 500 with a part 10 below its top,
    // scrolled by 400, lands at 110 in the viewport.
    const QPointF topLeft(inBlock.left(), block->top() + inBlock.top() - view->verticalScrollBar()->value());
    const QPoint origin = view->viewport()->mapToGlobal(topLeft.toPoint());
    return QRect(origin, inBlock.size().toSize());
}

/// One control shown over a block (a table's insert button, a resize strip).
/// It holds only the control's identifier and asks the block's component for
/// the control each time: the component is made anew after every change.
class ControlAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface
{
public:
    ControlAccessible(DocumentView *view, QString blockId, QString identifier)
        : m_view(view), m_blockId(std::move(blockId)), m_identifier(std::move(identifier))
    {}

    // Controls come and go with the pointer, so this object turns invalid when its control is
    // hidden and valid again when a control with the same identifier is shown.
    bool isValid() const override { return control().has_value(); }
    // There is no QObject behind a control, so Qt cannot tie this interface's lifetime to one; the
    // owning `BlockAccessible` registers and deletes it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override
    {
        const auto found = control();
        return found && type == QAccessible::Name ? found->name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const auto found = control();
        return found ? globalRect(m_view, m_blockId, found->rect) : QRect();
    }
    QAccessible::Role role() const override
    {
        const auto found = control();
        return found ? found->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !control().has_value();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Which interfaces are offered depends on what the control can do at this moment: one with
        // `press` is a button-like action, one with `setValue` is an adjustable value, and it may
        // be both. A hidden control offers neither.
        const auto found = control();
        if (type == QAccessible::ActionInterface && found && found->press)
            return static_cast<QAccessibleActionInterface *>(this);
        if (type == QAccessible::ValueInterface && found && found->setValue)
            return static_cast<QAccessibleValueInterface *>(this);
        return nullptr;
    }

    // QAccessibleActionInterface
    QStringList actionNames() const override
    {
        const auto found = control();
        return found && found->press ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        // `found` is a copy of the control, held until `press` returns, so pressing may change the
        // document and have the component rebuilt meanwhile.
        if (const auto found = control(); found && found->press)
            found->press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // QAccessibleValueInterface
    QVariant currentValue() const override
    {
        const auto found = control();
        return found && found->setValue ? QVariant(found->value) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        // A value that does not convert to a number leaves `ok` false and is ignored, rather than
        // being set as 0.
        const double wanted = value.toDouble(&ok);
        // The upper bound is raised to at least the minimum because `std::clamp` requires ordered
        // bounds. With a minimum of 40 and a maximum of 20, any wanted number becomes 40.
        if (const auto found = control(); ok && found && found->setValue)
            found->setValue(
                std::clamp(wanted, found->minimumValue, std::max(found->minimumValue, found->maximumValue)));
    }
    QVariant maximumValue() const override
    {
        const auto found = control();
        return found && found->setValue ? QVariant(found->maximumValue) : QVariant();
    }
    QVariant minimumValue() const override
    {
        const auto found = control();
        return found && found->setValue ? QVariant(found->minimumValue) : QVariant();
    }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    // Finds the control by its identifier in the component as it is now and returns a copy. No
    // answer means that the block is gone, is not laid out, or does not show this control at
    // present; the other methods treat the three alike.
    std::optional<AccessibleControl> control() const
    {
        if (const BlockComponent *component = laidOutComponent(m_view, m_blockId)) {
            for (const AccessibleControl &control : component->accessibleControls()) {
                if (control.identifier == m_identifier)
                    return control;
            }
        }
        return std::nullopt;
    }

    // Becomes null when the view is destroyed, which is what the checks on `m_view` in the methods
    // test for.
    QPointer<DocumentView> m_view;
    QString m_blockId;
    QString m_identifier;
};

/// One block, as a child of the editing surface. Its children are its parts:
/// a table's cells row by row, then the links of its text, then the controls
/// shown over it. A table is also a screen reader's table of those cells.
class BlockAccessible : public QAccessibleInterface, public QAccessibleTableInterface
{
public:
    BlockAccessible(DocumentView *view, QString blockId) : m_view(view), m_blockId(std::move(blockId)) {}
    // Parts are registered without a QObject of their own, so they stay in Qt's accessibility
    // registry until they are deleted here by id.
    ~BlockAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    // A block that was removed from the document makes this object invalid. The object itself
    // stays in the surface's map and answers again if a block with the same id returns.
    bool isValid() const override { return m_view && block(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QVector<AccessibleControl> shown = controls();
        // Controls come after the cells and links in the child order, so their place in `shown`
        // has to be shifted. With 6 cells and 2 links, the first control is child 8. Only controls
        // are hit-tested here.
        const int first = cellCount() + linkCount();
        for (int i = 0; i < shown.size(); ++i) {
            if (globalRect(m_view, m_blockId, shown[i].rect).contains(x, y))
                return child(first + i);
        }
        return nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        // The index is turned into a key first, because an index shifts when cells, links or
        // controls come and go, while the key goes on naming the same part.
        const QString key = keyOf(index);
        if (key.isEmpty())
            return nullptr;
        if (const auto it = m_parts.constFind(key); it != m_parts.constEnd())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface *created = nullptr;
        if (key.startsWith(QLatin1String("cell:"))) {
            // "cell:1:2" splits into "cell", "1" and "2", that is row 1, column 2. The format has
            // to stay in step with `keyOf`.
            const QStringList at = key.split(QLatin1Char(':'));
            created = new CellAccessible(m_view, m_blockId, at[1].toInt(), at[2].toInt(), index);
        } else if (key.startsWith(QLatin1String("link:"))) {
            created = new LinkAccessible(m_view, m_blockId, key.mid(5).toInt());
        } else {
            // Skips the 8 characters of "control:" and takes the rest unsplit, so an identifier
            // may itself contain colons.
            created = new ControlAccessible(m_view, m_blockId, key.mid(8));
        }
        // A part keeps its accessible object while the block is edited
        // around it and while a control comes and goes with the pointer.
        m_parts.insert(key, QAccessible::registerAccessibleInterface(created));
        return created;
    }
    int childCount() const override { return cellCount() + linkCount() + int(controls().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
        // A reverse search by value; an interface that is not one of this block's parts yields an
        // empty key.
        const QString key = m_parts.key(id);
        if (key.isEmpty())
            return -1;
        // The key is known, but its place depends on what the block shows now, so the current keys
        // are searched. A hidden control or a removed cell is found in `m_parts` and still answers
        // -1.
        for (int i = 0, count = childCount(); i < count; ++i) {
            if (keyOf(i) == key)
                return i;
        }
        return -1;
    }
    QString text(QAccessible::Text type) const override
    {
        const BlockPtr held = block();
        if (!held)
            return {};
        // An image is named by its description, not by a stand-in.
        if (const auto *image = held->as<ImageBlock>(); image && type == QAccessible::Name)
            return image->altText();
        if (type == QAccessible::Name || type == QAccessible::Value)
            return accessibleTextOf(*held);
        if (type == QAccessible::Description) {
            const auto *paragraph = held->as<ParagraphBlock>();
            const int level = paragraph ? BlockTypes::headerLevel(paragraph->blockType()) : 0;
            if (level > 0)
                return QStringLiteral("Heading level %1").arg(level);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // Unlike the questions about controls, this one may lay the block out, since `blockRect`
        // does so on demand.
        const auto rect = m_view ? m_view->blockRect(m_blockId) : std::nullopt;
        return rect ? globalRect(m_view, m_blockId, QRectF(QPointF(0, 0), rect->size())) : QRect();
    }
    QAccessible::Role role() const override
    {
        const BlockPtr held = block();
        return held ? roleOf(*held) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const BlockPtr held = block();
        if (const auto *task = held ? held->as<TaskBlock>() : nullptr) {
            state.checkable = true;
            state.checked = task->checked();
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Blocks without cells must not claim to be tables, or a screen reader would announce an
        // empty grid.
        if (type == QAccessible::TableInterface && cellCount() > 0)
            return static_cast<QAccessibleTableInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableInterface: the cells by row and column; nothing is
    // selected through it (the editor's selection is the text's).
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QVector<QStringList> grid = cells();
        if (row < 0 || row >= grid.size() || column < 0 || column >= grid[row].size())
            return nullptr;
        // Rows may differ in length, so the lengths of the rows above are added up instead of
        // multiplying by a column count. With rows of 3, 2 and 3 cells, row 2, column 1 is child 3
        // + 2 + 1 = 6, the same order as in `keyOf`.
        int index = column;
        for (int r = 0; r < row; ++r)
            index += int(grid[r].size());
        return child(index);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        const QVector<QStringList> grid = cells();
        // The first row serves as the column headers; `value` gives an empty string for a column
        // that row does not have.
        return grid.isEmpty() ? QString() : readableAccessibleText(grid.first().value(column));
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override
    {
        // The widest row decides, so in an uneven table `cellAt` can answer null for a column
        // below this count.
        int columns = 0;
        for (const QStringList &row : cells())
            columns = std::max(columns, int(row.size()));
        return columns;
    }
    int rowCount() const override { return int(cells().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    const QString &blockId() const { return m_blockId; }

private:
    BlockPtr block() const { return m_view ? m_view->editor().document().blockById(m_blockId) : nullptr; }
    QVector<AccessibleControl> controls() const
    {
        const BlockComponent *component = laidOutComponent(m_view, m_blockId);
        return component ? component->accessibleControls() : QVector<AccessibleControl>();
    }
    QVector<QStringList> cells() const
    {
        const BlockPtr held = block();
        const EditableBlock *editable = held ? editableBlockOf(*held) : nullptr;
        return editable ? editable->accessibleCells() : QVector<QStringList>();
    }
    int cellCount() const
    {
        int count = 0;
        for (const QStringList &row : cells())
            count += int(row.size());
        return count;
    }
    int linkCount() const
    {
        const BlockPtr held = block();
        return held ? int(accessibleLinksOf(*held).size()) : 0;
    }
    /// What child `index` is: "cell:row:column", "link:n" or "control:id";
    /// empty past the last.
    QString keyOf(int index) const
    {
        // Without this check a negative index would pass the comparison with the first row's size
        // and give a key for a cell that does not exist.
        if (index < 0)
            return {};
        // Takes the index down group by group. With 2 rows of 3 cells, 2 links and 1 control,
        // index 4 becomes 1 after the first row and gives "cell:1:1"; index 7 becomes 1 after both
        // rows and gives "link:1"; index 8 becomes 2, passes the links and is control 0.
        // `childAt`, `cellAt` and `childCount` rely on this order.
        const QVector<QStringList> grid = cells();
        for (int row = 0; row < grid.size(); ++row) {
            if (index < grid[row].size())
                return QStringLiteral("cell:%1:%2").arg(row).arg(index);
            index -= int(grid[row].size());
        }
        const int links = linkCount();
        if (index < links)
            return QStringLiteral("link:%1").arg(index);
        const QVector<AccessibleControl> shown = controls();
        index -= links;
        return index < shown.size() ? QStringLiteral("control:") + shown[index].identifier : QString();
    }

    QPointer<DocumentView> m_view;
    QString m_blockId;
    /// The parts asked for so far, by key.
    mutable QHash<QString, QAccessible::Id> m_parts;
};

// Reaches the block's object through the surface instead of keeping a pointer to it, so the
// surface's map stays the one place where block objects are found or made.
QAccessibleInterface *ControlAccessible::parent() const
{
    QAccessibleInterface *view = m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    if (!view || !m_view)
        return nullptr;
    const int index = m_view->editor().document().indexOf(m_blockId);
    return index >= 0 ? view->child(index) : nullptr;
}

// Deleting a block's object runs its destructor, which deletes its parts in turn, so the whole
// tree below the surface goes with it.
DocumentViewAccessible::~DocumentViewAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *DocumentViewAccessible::child(int index) const
{
    const EditorDocument &document = view()->editor().document();
    if (index < 0 || index >= document.blockCount())
        return nullptr;
    // The lookup goes by id, so asking twice for the same block gives the same object even if its
    // index changed in between.
    const QString id = document.blockAt(index)->id();
    const auto it = m_children.constFind(id);
    if (it != m_children.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *created = new BlockAccessible(view(), id);
    // Registering hands the object to Qt's registry and gives the id under which it is found later
    // and finally deleted.
    m_children.insert(id, QAccessible::registerAccessibleInterface(created));
    return created;
}

int DocumentViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        // The key is a block id, so the answer is the block's present index, or a negative one
        // when the document no longer holds it.
        if (*it == id)
            return view()->editor().document().indexOf(it.key());
    }
    return -1;
}

QAccessibleInterface *documentViewAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks the factory with the class name from the meta-object, which includes the namespace,
    // so renaming the class or namespace must be followed here. Answering null lets Qt go on to
    // other factories.
    if (className == QLatin1String("nobrel::framework::DocumentView") && object && object->isWidgetType())
        return new DocumentViewAccessible(static_cast<DocumentView *>(object));
    return nullptr;
}

/// Installs the factory once, when the first view is made.
struct FactoryInstaller
{
    FactoryInstaller() { QAccessible::installFactory(documentViewAccessibleFactory); }
};

} // namespace

void DocumentView::installAccessibility()
{
    // A function-local static is constructed on the first call alone, so creating more views does
    // not register the factory again.
    static const FactoryInstaller installer;
}

void DocumentView::buildAccessibleStarts() const
{
    // Trusts the flag completely: whoever changes the document has to clear `m_accessibleValid`,
    // or offsets go on being worked out from the old block lengths.
    if (m_accessibleValid)
        return;
    const EditorDocument &document = m_editor.document();
    // One entry more than there are blocks; the last holds the total, counting a line break after
    // the last block too. Blocks "abc" and "de" give 0, 4 and 7.
    m_accessibleStarts.resize(document.blockCount() + 1);
    int offset = 0;
    for (int i = 0; i < document.blockCount(); ++i) {
        m_accessibleStarts[i] = offset;
        // The extra 1 is the line break that `accessibleText` puts between blocks; the two must
        // agree, or offsets drift by one with each block.
        offset += int(accessibleTextOf(*document.blockAt(i)).size()) + 1;
    }
    m_accessibleStarts[document.blockCount()] = offset;
    m_accessibleValid = true;
}

QString DocumentView::accessibleText() const
{
    QStringList lines;
    const EditorDocument &document = m_editor.document();
    lines.reserve(document.blockCount());
    for (int i = 0; i < document.blockCount(); ++i)
        lines.append(accessibleTextOf(*document.blockAt(i)));
    return lines.join(QLatin1Char('\n'));
}

int DocumentView::accessibleOffsetOf(const DocPosition &position) const
{
    buildAccessibleStarts();
    const EditorDocument &document = m_editor.document();
    const int index = document.indexOf(position.blockId);
    // A position in a block the document does not hold maps to the start of the text.
    if (index < 0)
        return 0;
    const BlockPtr block = document.blockAt(index);
    // The offset within the block depends on the kind of position: text offsets are taken as they
    // are, editable blocks convert their own positions, and for other blocks the downstream edge
    // counts as 1 and the upstream edge as 0. `positionForAccessibleOffset` has to mirror these
    // cases.
    int inside = 0;
    if (position.position.isText())
        inside = position.position.asText().offset;
    else if (const EditableBlock *editable = editableBlockOf(*block))
        inside = editable->contains(position.position) ? editable->imeOffsetOf(position.position) : 0;
    else if (position.position.isEdge() && position.position.asEdge().isDownstream())
        inside = 1;
    return m_accessibleStarts[index] + inside;
}

std::optional<DocPosition> DocumentView::positionForAccessibleOffset(int offset) const
{
    buildAccessibleStarts();
    const EditorDocument &document = m_editor.document();
    if (document.isEmpty())
        return std::nullopt;
    // The largest valid offset is the total less the line break counted after the last block. With
    // starts 0, 4 and 7 that is 6, the end of "de".
    offset = std::clamp(offset, 0, m_accessibleStarts.last() - 1);
    // Finds the first block starting after the offset and steps back one; the closing total is
    // left out of the search. With starts 0 and 4, offset 3 gives block 0 at its end, and offset 4
    // gives block 1 at its start.
    const auto it = std::upper_bound(m_accessibleStarts.begin(), m_accessibleStarts.end() - 1, offset);
    const int index = std::max(0, int(it - m_accessibleStarts.begin()) - 1);
    const BlockPtr block = document.blockAt(index);
    const int inside = offset - m_accessibleStarts[index];
    // The block's accessible text may be longer than its styled text, so the offset is held to the
    // styled text's length.
    if (const StyledText *text = textOf(*block))
        return DocPosition{block->id(), NodePosition::text(std::min(inside, text->length()))};
    if (const EditableBlock *editable = editableBlockOf(*block))
        return DocPosition{block->id(), editable->positionFromImeOffset(inside)};
    // A block without text has two places for the caret, before it at offset 0 and after it at
    // anything above.
    return DocPosition{block->id(), inside > 0 ? NodePosition::downstream() : NodePosition::upstream()};
}

int DocumentView::accessibleCaretOffset() const
{
    const OptionalSelection &selection = m_editor.composer().selection();
    // Without a selection there is no caret, and the start of the text is reported.
    return selection ? accessibleOffsetOf(selection->extent) : 0;
}

void DocumentView::notifyAccessibility(bool textChanged)
{
    // Skips the work when no assistive technology is listening, since working out the caret's
    // offset may rebuild the table over the whole document.
    if (!QAccessible::isActive())
        return;
    // The text change is announced before the caret, because the new caret offset makes sense only
    // in the new text.
    if (textChanged) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    QAccessibleTextCursorEvent moved(this, accessibleCaretOffset());
    QAccessible::updateAccessibility(&moved);
}

void DocumentView::notifyAccessibleControls(int index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(this);
    // Makes the block's object if nobody asked for it before; an index outside the document gives
    // null and no event is sent.
    QAccessibleInterface *block = surface ? surface->child(index) : nullptr;
    if (!block)
        return;
    // Tells listeners that the block's list of children changed, so that they ask for it again and
    // find the controls now shown.
    QAccessibleEvent reordered(block, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

} // namespace nobrel::framework
