// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Keys, mouse and the input method of `DocumentView`: each turns into edit
// requests (or view state, for a composition in progress).
#include "framework/view/document_view.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/editable_block.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <cmath>

namespace nobrel::framework {

namespace {

// Failures caught in the key, mouse and input-method handlers below are logged here as warnings,
// because an exception must not travel up into Qt's event dispatch.
Q_LOGGING_CATEGORY(lcDocumentView, "nobrel.view")

/// Keys that change the document; a read-only view lets none of them through.
bool isEditingKey(const QKeyEvent &event)
{
    // Masking drops flags such as the keypad one, which would otherwise spoil the exact comparison
    // with Ctrl below.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_U:
    case Qt::Key_V:
    case Qt::Key_X:
        // Ctrl+C is not among these letters, so copying still works in a read-only view.
        if (mods == Qt::ControlModifier)
            return true;
        break;
    default: break;
    }
    // Ctrl together with Alt is not counted as a chord: Windows reports AltGr that way, and
    // characters typed with it are ordinary text. Meta makes a chord in any combination.
    const bool chord =
        (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier)) || mods.testFlag(Qt::MetaModifier);
    // What is left edits the document when it yields a printable character. Arrow keys carry no
    // text, and Escape carries a control character, so both pass through.
    return !chord && !event.text().isEmpty() && !event.text().at(0).isNull()
           && event.text().at(0).category() != QChar::Other_Control;
}

/// The text the input method sees for a block, or nothing for blocks without text.
std::optional<QString> imeTextOf(const Block &block)
{
    // Styled text comes first; a block without it may still offer its own string through the
    // editable interface.
    if (const StyledText *text = textOf(block))
        return text->text();
    if (const EditableBlock *editable = editableBlockOf(block))
        return editable->imeText();
    return std::nullopt;
}

// Gives the offset into the string that imeTextOf() returns for the same block. The two must
// agree, since the input method reads the text and the offsets as one answer. A position that
// cannot be mapped counts as 0.
int imeOffsetOf(const Block &block, const NodePosition &position)
{
    if (position.isText())
        return position.asText().offset;
    if (const EditableBlock *editable = editableBlockOf(block))
        return editable->contains(position) ? editable->imeOffsetOf(position) : 0;
    return 0;
}

} // namespace

// QWidget::event() would use Tab to move the focus, so the key is sent to keyPressEvent() before
// the base class sees it. Returning true ends the matter even if no key handler wanted the Tab.
bool DocumentView::event(QEvent *event)
{
    // Tab belongs to the document (list indentation, table cells), not to the focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

/// How much of a tall block stays on screen when paging reaches its end.
constexpr int kPagingOverlap = 40;

// Offers the key to m_keyChain and falls back to the scroll area if nothing there handles it. For
// the page keys it also sets the scroll position itself, by comparing the caret before and after
// the handling.
void DocumentView::keyPressEvent(QKeyEvent *event)
{
    // The event is accepted although nothing happens, so that it does not travel on to a parent
    // widget.
    if (m_config.readOnly && isEditingKey(*event)) {
        event->accept();
        return;
    }
    KeyboardContext context{m_editor, m_operations};
    KeyResult result = KeyResult::notHandled;
    // Page Up and Down scroll by the page the caret moved, so that the caret
    // stays where it was on screen.
    const bool paging = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    // This has to be a copy: handling the key may replace the composer's selection, and the old
    // one is compared with the new one below.
    const OptionalSelection before = m_editor.composer().selection();
    // This rectangle is relative to the viewport, while the one fetched after the move is in
    // document coordinates. It stays empty for keys other than the page keys, which switches off
    // the scrolling code below.
    const std::optional<QRectF> caretBefore = paging && before ? caretRectFor(before->extent) : std::nullopt;
    // Moving the caret may already scroll to it; the page is counted from here.
    const int scrollBefore = verticalScrollBar()->value();
    try {
        result = m_keyChain.handle(context, KeyInput::fromEvent(*event));
    } catch (const std::exception &error) {
        // A failing action must not take the window down; the document stays as the pipeline left it.
        qCWarning(lcDocumentView) << "Key handling failed:" << error.what();
        // Counting the failure as handled keeps the scroll area from acting on the same key as
        // well.
        result = KeyResult::handled;
    }
    if (result == KeyResult::handled) {
        event->accept();
        restartBlink();
        const OptionalSelection &after = m_editor.composer().selection();
        // A set caretBefore implies that there was a selection before, so dereferencing it here is
        // valid.
        if (caretBefore && after && after->extent != before->extent) {
            if (const std::optional<QRectF> caret = caretRectInDocument(after->extent)) {
                // The scroll bar cuts values to its range, so the range must be current before a
                // new value is set.
                updateScrollRange();
                const int from = scrollBefore;
                const int step = int(pageStep());
                const int height = viewport()->height();
                int value = 0;
                // With a viewport of 600 and a caret from 100 to 2100, the value may lie between
                // -460 and 2060. Page Down from 1800 with a step of 560 asks for 2360 and gets
                // 2060, which leaves the last 40 pixels of the block in view.
                if (caret->height() > height) {
                    // Beside a block taller than the viewport (an image): a
                    // page on, as far as the caret still crosses the viewport.
                    value =
                        std::clamp(from + (event->key() == Qt::Key_PageDown ? step : -step),
                                   int(caret->top()) - height + kPagingOverlap, int(caret->bottom()) - kPagingOverlap);
                } else {
                    // Puts the caret back at its former height on screen: a caret now at 1400 in
                    // the document that stood at 300 in the viewport gives 1100. A caret that was
                    // off screen is treated as if it stood at the nearest edge. The upper bound
                    // cannot be negative, because this branch has a caret no taller than the
                    // viewport.
                    value = int(caret->top() - std::clamp<qreal>(caretBefore->top(), 0, height - caret->height()));
                }
                // Never more than a page, whatever the blocks' heights.
                verticalScrollBar()->setValue(std::clamp(value, from - step, from + step));
                // A caret that went further than a page is still brought into view.
                if (caret->height() <= height)
                    ensureCaretVisible();
            }
        } else if (caretBefore && after && after->extent == before->extent) {
            // The caret rests beside a block taller than the page: scroll through it.
            verticalScrollBar()->setValue(scrollBefore
                                          + int(event->key() == Qt::Key_PageDown ? pageStep() : -pageStep()));
        }
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Releases run through the same chain as presses, but without the page scrolling. After an
// exception the base class does not get the event either.
void DocumentView::keyReleaseEvent(QKeyEvent *event)
{
    KeyboardContext context{m_editor, m_operations};
    try {
        if (m_keyChain.handle(context, KeyInput::fromEvent(*event)) == KeyResult::handled) {
            event->accept();
            return;
        }
    } catch (const std::exception &error) {
        qCWarning(lcDocumentView) << "Key handling failed:" << error.what();
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

// --- mouse -----------------------------------------------------------------------

void DocumentView::select(const DocSelection &selection, bool expansion)
{
    const OptionalSelection &current = m_editor.composer().selection();
    // Dragging inside one character yields the same selection again and again; stopping here
    // avoids a request for every mouse move.
    if (current && *current == selection)
        return;
    try {
        m_editor.submit(makeRequest(SetSelectionRequest(
            selection, expansion ? SelectionChangeKind::selectionExpansion : SelectionChangeKind::caretPlacement,
            SelectionReasons::userInteraction)));
    } catch (const std::exception &error) {
        qCWarning(lcDocumentView) << "Selecting failed:" << error.what();
    }
}

// Turns a press into a selection by click count and Shift, and records in m_dragAnchor what a
// following drag extends. The anchor is a pair, the start and end of the clicked unit; for a plain
// caret both are the same position.
void DocumentView::clickAt(const QPointF &viewportPoint, Qt::KeyboardModifiers modifiers, int clickCount)
{
    const std::optional<DocPosition> position = positionAtPoint(viewportPoint);
    if (!position)
        return;
    const int index = m_cache.indexOf(position->blockId);
    BlockComponent *component = m_cache.component(index);
    if (!component)
        return;
    // Components work in coordinates relative to their own top. With a scroll position of 300 and
    // a block top of 320, a click at 50 in the viewport is at 30 in the block.
    const QPointF local(viewportPoint.x(), viewportPoint.y() + scrollY() - m_cache.blockTop(index));
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Controls inside a block (a checkbox) take every click, however quick.
    if (!shift && !m_config.readOnly && component->handlePress(local, Qt::LeftButton, modifiers)) {
        // A press taken by a control must not turn into a text selection when the mouse moves.
        m_dragging = false;
        return;
    }
    const OptionalSelection &current = m_editor.composer().selection();
    m_dragging = true;
    // The click count is tested before Shift, so a double or triple click selects its unit even
    // with Shift held.
    if (clickCount >= 3) {
        const auto [start, end] = component->tripleClickRange(position->position);
        m_dragAnchor = {{position->blockId, start}, {position->blockId, end}};
        select({m_dragAnchor->first, m_dragAnchor->second}, true);
    } else if (clickCount == 2) {
        const auto [start, end] = component->wordAt(position->position);
        m_dragAnchor = {{position->blockId, start}, {position->blockId, end}};
        select({m_dragAnchor->first, m_dragAnchor->second}, true);
    } else if (shift && current && isValidPosition(m_editor.document(), current->base)) {
        m_dragAnchor = {current->base, current->base};
        select({current->base, *position}, true);
    } else {
        m_dragAnchor = {*position, *position};
        select(DocSelection::collapsed(*position), false);
    }
}

// Extends the selection from m_dragAnchor to the pointer. It is called for mouse moves while
// m_dragging is set and the left button is down.
void DocumentView::dragTo(const QPointF &viewportPoint)
{
    if (!m_dragAnchor)
        return;
    // Dragging past the top or bottom edge scrolls towards it.
    QScrollBar *bar = verticalScrollBar();
    // The scroll distance equals the overshoot, so a pointer 30 pixels above the edge scrolls up
    // by 30 for each move event.
    if (viewportPoint.y() < 0)
        bar->setValue(bar->value() + int(viewportPoint.y()));
    else if (viewportPoint.y() > viewport()->height())
        bar->setValue(bar->value() + int(viewportPoint.y() - viewport()->height()));
    // The point is held inside the viewport and looked up after the scrolling, so it hits the
    // content that has just come into view at the edge.
    const QPointF clamped(viewportPoint.x(), std::clamp<qreal>(viewportPoint.y(), 0, viewport()->height() - 1));
    const std::optional<DocPosition> position = positionAtPoint(clamped);
    if (!position)
        return;
    const EditorDocument &document = m_editor.document();
    const auto &[anchorStart, anchorEnd] = *m_dragAnchor;
    // The document may have changed since the press; comparing positions that no longer exist must
    // be avoided.
    if (!isValidPosition(document, anchorStart) || !isValidPosition(document, anchorEnd))
        return;
    // A word or block selection grows by the dragged-to position on the side it is dragged to.
    const bool backwards = comparePositions(document, *position, anchorStart) < 0;
    // For a word at offsets 4 to 9, dragging to 12 selects 4 to 12, and dragging to 2 selects 9
    // back to 2, so the word stays included both ways. The change counts as caret placement only
    // while a plain caret has not left its anchor.
    select({backwards ? anchorEnd : anchorStart, *position}, !(anchorStart == anchorEnd && *position == anchorStart));
}

// Finds the block under a viewport point and converts the point to that block's coordinates. A
// returned index has a component, which callers rely on when they use it without a null check.
// Points above the first block or below the last give nothing.
std::optional<std::pair<int, QPointF>> DocumentView::blockAtPoint(const QPointF &viewportPoint)
{
    const qreal y = viewportPoint.y() + scrollY();
    if (m_cache.blockCount() == 0 || y < 0 || y >= m_cache.totalHeight())
        return std::nullopt;
    const int index = m_cache.indexAtY(y);
    if (!m_cache.component(index))
        return std::nullopt;
    return std::make_pair(index, QPointF(viewportPoint.x(), y - m_cache.blockTop(index)));
}

void DocumentView::updateCursorShape(const QPointF &viewportPoint)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // A running drag decides the shape wherever the pointer is, even over another block.
    if (m_componentDrag)
        shape = m_componentDrag->cursorShape();
    else if (const auto hit = blockAtPoint(viewportPoint))
        shape = m_cache.component(hit->first)->cursorShapeAt(hit->second);
    // Setting the cursor only on a change spares needless work on every mouse move.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

// Tells components when the pointer enters, moves over or leaves them, and repaints the regions
// they report. No point means that the pointer has left the viewport.
void DocumentView::updateHover(const std::optional<QPointF> &viewportPoint)
{
    const auto repaint = [this](int index, const QRegion &region) {
        if (region.isEmpty())
            return;
        // The region comes in block coordinates; the block's top minus the scroll position moves
        // it into the viewport.
        viewport()->update(region.translated(0, int(std::floor(m_cache.blockTop(index) - scrollY()))));
        // What the pointer shows over a block came or went.
        notifyAccessibleControls(index);
    };
    const std::optional<std::pair<int, QPointF>> hit = viewportPoint ? blockAtPoint(*viewportPoint) : std::nullopt;
    const QString id = hit ? m_cache.blockId(hit->first) : QString();
    // The block left behind is found by id, because its index may have shifted or it may be gone
    // since the last move.
    if (!m_hoverBlockId.isEmpty() && m_hoverBlockId != id) {
        const int left = m_cache.indexOf(m_hoverBlockId);
        BlockComponent *component = left >= 0 ? m_cache.existingComponent(left) : nullptr;
        // A component built since it was last told never knew of the pointer.
        if (component && component == m_hoverComponent)
            repaint(left, component->hoverLeave());
    }
    m_hoverBlockId = id;
    m_hoverPoint = viewportPoint;
    // The stored pointer serves for identity comparison, so it is cleared unless a block is hit
    // now.
    m_hoverComponent = nullptr;
    if (hit) {
        BlockComponent *component = m_cache.component(hit->first);
        m_hoverComponent = component;
        repaint(hit->first, component->hoverMove(hit->second));
    }
}

bool DocumentView::viewportEvent(QEvent *event)
{
    // The scroll area does not pass the viewport's leave on.
    if (event->type() == QEvent::Leave && !m_componentDrag)
        updateHover(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

void DocumentView::contextMenuEvent(QContextMenuEvent *event)
{
    const auto hit = blockAtPoint(event->pos());
    // The block under the pointer is asked first; the scroll area gets the event if it shows no
    // menu.
    if (hit && m_cache.component(hit->first)->showContextMenu(hit->second, event->globalPos(), viewport())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

void DocumentView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event->localPos();
    if (!m_config.readOnly && !event->modifiers().testFlag(Qt::ShiftModifier)) {
        if (const auto hit = blockAtPoint(point)) {
            // The component finds what was hit from the block-local point. The second point is in
            // document coordinates, so scrolling during the drag does not falsify the distance;
            // mouseMoveEvent() passes the same kind.
            m_componentDrag = m_cache.component(hit->first)->startDrag(hit->second, point + QPointF(0, scrollY()));
            if (m_componentDrag) {
                // With the count at 0, the next press becomes a single click even if it follows
                // quickly.
                m_clickCount = 0;
                m_dragging = false;
                updateCursorShape(point);
                event->accept();
                return;
            }
        }
    }
    const bool near =
        (point - m_lastClickPoint).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
    const bool quick = m_lastClickTime.isValid()
                       && m_lastClickTime.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Quick presses at one spot count 1, 2, 3 and then stay at 3, so a fourth still selects as a
    // triple click. Each press is measured against the one before it, which is why point and time
    // are stored after the comparison.
    m_clickCount = near && quick ? std::min(m_clickCount + 1, 3) : 1;
    m_lastClickPoint = point;
    m_lastClickTime.restart();
    clickAt(point, event->modifiers(), m_clickCount);
    event->accept();
}

// Qt reports no triple clicks, so mousePressEvent() counts for itself, and this event must reach
// it to keep the count complete.
void DocumentView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a double-click event in place of the second press.
    mousePressEvent(event);
}

// A component drag comes first, then a text selection, and finally hover and cursor shape.
void DocumentView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_componentDrag) {
        if (event->buttons().testFlag(Qt::LeftButton)) {
            try {
                m_componentDrag->moveTo(event->localPos() + QPointF(0, scrollY()));
            } catch (const std::exception &error) {
                // The drag stays active after a failure, so the next move tries again.
                qCWarning(lcDocumentView) << "Dragging failed:" << error.what();
            }
            event->accept();
            return;
        }
        // The release went elsewhere (another window took the pointer).
        m_componentDrag->release();
        // Having ended the lost drag, the handler goes on and treats the event as an ordinary
        // move.
        m_componentDrag.reset();
    }
    if (m_dragging && event->buttons().testFlag(Qt::LeftButton)) {
        dragTo(event->localPos());
        event->accept();
        return;
    }
    // Hover follows the pointer only with no button down.
    if (event->buttons() == Qt::NoButton)
        updateHover(event->localPos());
    updateCursorShape(event->localPos());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DocumentView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_componentDrag && event->button() == Qt::LeftButton) {
        m_componentDrag->release();
        m_componentDrag.reset();
        // Hover and cursor were not updated while the drag ran, so both are refreshed for the
        // place of the release.
        updateHover(event->localPos());
        updateCursorShape(event->localPos());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// --- input method ----------------------------------------------------------------

void DocumentView::setPreedit(const QString &text, int cursor)
{
    // Composition text is kept in the view and its layout cache and does not enter the document.
    // Empty text, or a missing selection, removes what is shown.
    const OptionalSelection &selection = m_editor.composer().selection();
    std::optional<PreeditText> preedit;
    QString blockId;
    if (!text.isEmpty() && selection) {
        preedit = PreeditText{selection->extent.position, text, cursor};
        blockId = selection->extent.blockId;
    }
    // With nothing shown and nothing to show, the layout can stay untouched.
    if (!preedit && m_preedit.isEmpty())
        return;
    m_preedit = preedit ? text : QString();
    m_preeditCursor = cursor;
    m_preeditAt = preedit ? std::optional<DocPosition>(selection->extent) : std::nullopt;
    m_cache.setPreedit(blockId, preedit);
    // Composition text can wrap and change the height of its block, so the scroll range is
    // computed anew.
    updateScrollRange();
    viewport()->update();
}

// Submits the text as an insertion at the caret, and returns true if the request went through
// without an exception.
bool DocumentView::commitText(const QString &text)
{
    if (text.isEmpty())
        return false;
    try {
        m_editor.submit(makeRequest(InsertTextAtCaretRequest(text)));
    } catch (const std::exception &error) {
        qCWarning(lcDocumentView) << "Committing input-method text failed:" << error.what();
        return false;
    }
    return true;
}

// Handles the three parts of an event in order: the replacement range, the committed text, then
// the new composition. One event may carry them all.
void DocumentView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_config.readOnly) {
        event->ignore();
        return;
    }
    event->accept();
    const ImeInput input{event->commitString(), event->preeditString(), event->replacementStart(),
                         event->replacementLength()};
    // Without a cursor attribute the caret sits at the end of the composition.
    int preeditCursor = int(input.preeditString.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor = attribute.start;
    }
    if (m_config.imeOverride) {
        // The override may commit; the composition that follows it (Korean
        // commits one syllable and starts the next in the same event) is
        // still shown here, where the commit left the caret.
        if (!input.commitString.isEmpty() || input.replacementLength > 0)
            setPreedit(QString(), 0);
        // When the override returns false, the event continues into the default handling below.
        if (m_config.imeOverride(m_editor, input)) {
            setPreedit(input.preeditString, preeditCursor);
            if (QGuiApplication::inputMethod())
                QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
            return;
        }
    }
    // A nonzero start with a length of 0 also matters when text is committed: it moves the
    // insertion point without removing anything.
    const bool replaces = input.replacementLength > 0 || (input.replacementStart != 0 && !input.commitString.isEmpty());
    if (!input.commitString.isEmpty() || replaces) {
        // The composition ends; its text enters the document through the pipeline.
        setPreedit(QString(), 0);
        // A copy is needed, since select() below changes the composer's selection.
        const OptionalSelection selection = m_editor.composer().selection();
        // The transaction spans both the selection change and the insertion, and ends with this
        // block, before the next composition is shown.
        EditTransaction transaction(m_editor);
        // The replacement range is relative to a caret in text, so it is ignored for a range
        // selection or a position that is not text.
        if (replaces && selection && selection->isCollapsed() && selection->extent.position.isText()) {
            const BlockPtr block = m_editor.document().blockById(selection->extent.blockId);
            const StyledText *text = block ? textOf(*block) : nullptr;
            const int caret = selection->extent.position.asText().offset;
            if (text) {
                // With the caret at 10, a start of -3 and a length of 3 select offsets 7 to 10,
                // which the committed text then replaces. Both ends are held within the text.
                const int start = std::clamp(caret + input.replacementStart, 0, text->length());
                const int end = std::clamp(start + input.replacementLength, 0, text->length());
                if (end > start)
                    select({{block->id(), NodePosition::text(start)}, {block->id(), NodePosition::text(end)}}, true);
                else if (start != caret)
                    select(DocSelection::collapsed({block->id(), NodePosition::text(start)}), false);
            }
        }
        commitText(input.commitString);
    }
    // The composer's selection is read again in here, so a new composition appears at the caret
    // the commit left behind.
    setPreedit(input.preeditString, preeditCursor);
    // The platform asks for the rectangle again and can move its candidate window along with the
    // caret.
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// Returns the caret block's text and stores the caret's offset in it. The offset is set to 0
// first, so callers get a defined value on every early return.
QString DocumentView::textAroundCaret(int *caretOffset) const
{
    *caretOffset = 0;
    const OptionalSelection &selection = m_editor.composer().selection();
    if (!selection)
        return {};
    const BlockPtr block = m_editor.document().blockById(selection->extent.blockId);
    if (!block)
        return {};
    const std::optional<QString> text = imeTextOf(*block);
    if (!text)
        return {};
    *caretOffset = imeOffsetOf(*block, selection->extent.position);
    return *text;
}

QVariant DocumentView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const OptionalSelection &selection = m_editor.composer().selection();
    switch (query) {
    case Qt::ImEnabled: return !m_config.readOnly;
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
        if (!selection)
            return QRectF();
        LayoutCache &layout = cache();
        const int index = layout.indexOf(selection->extent.blockId);
        BlockComponent *component = layout.component(index);
        if (!component)
            return QRectF();
        // During a composition the candidate window should follow the cursor inside the composed
        // text; the document caret serves when the component has no such rectangle.
        std::optional<QRectF> rect = m_preedit.isEmpty() ? std::nullopt : component->preeditCursorRect();
        if (!rect)
            rect = component->caretRect(selection->extent.position);
        // In the widget's coordinates: the viewport sits inside the frame.
        return rect->translated(viewport()->geometry().topLeft()).translated(0, layout.blockTop(index) - scrollY());
    }
    case Qt::ImFont: {
        // This is the font of a plain paragraph, whatever the style at the caret.
        const Styles body = cache().stylesheet().stylesFor(ParagraphBlock(QString(), StyledText()), nullptr);
        return body.textStyle().font();
    }
    case Qt::ImSurroundingText: {
        int caret = 0;
        return textAroundCaret(&caret);
    }
    case Qt::ImCursorPosition: {
        int caret = 0;
        textAroundCaret(&caret);
        return caret;
    }
    case Qt::ImAnchorPosition: {
        int caret = 0;
        textAroundCaret(&caret);
        // Offsets in different blocks cannot be compared. For a selection across blocks the anchor
        // equals the caret, so the input method sees no selection, in line with the empty string
        // for the current selection.
        if (selection && selection->base.blockId == selection->extent.blockId) {
            if (const BlockPtr block = m_editor.document().blockById(selection->base.blockId))
                return imeOffsetOf(*block, selection->base.position);
        }
        return caret;
    }
    case Qt::ImCurrentSelection: {
        if (!selection || selection->isCollapsed() || selection->base.blockId != selection->extent.blockId)
            return QString();
        const BlockPtr block = m_editor.document().blockById(selection->base.blockId);
        const StyledText *text = block ? textOf(*block) : nullptr;
        if (!text || !selection->base.position.isText() || !selection->extent.position.isText())
            return QString();
        const int a = selection->base.position.asText().offset;
        const int b = selection->extent.position.asText().offset;
        // The base may lie after the extent: with a base of 9 and an extent of 4 this takes five
        // characters from offset 4.
        return text->text().mid(std::min(a, b), std::abs(a - b));
    }
    // An invalid value tells Qt that there is no length limit.
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace nobrel::framework
