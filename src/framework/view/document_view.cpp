// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/document_view.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace nobrel::framework {

namespace {

/// Blocks this far above and below the viewport are laid out too, so that a
/// small scroll finds them ready.
constexpr qreal kLayoutMargin = 120;
/// Components further than this many blocks from the viewport are dropped.
constexpr int kKeepComponents = 60;
/// Room below the last block, so that the end of the document is not glued to the window's edge.
constexpr qreal kBottomRoom = 48;

} // namespace

DocumentView::DocumentView(EditPipeline &editor, EditOperations &operations, QWidget *parent)
    : QAbstractScrollArea(parent), m_editor(editor), m_operations(operations), m_cache(editor.document())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(30);
    installAccessibility();
    setConfig(DocumentViewConfig{});
    QPointer<DocumentView> self(this);
    m_editor.addTransactionListener([self](const ChangeList &changes) {
        if (self)
            self->onTransaction(changes);
    });
}

DocumentView::~DocumentView() = default;

void DocumentView::setConfig(DocumentViewConfig config)
{
    for (const DecorationProviderPtr &provider : std::as_const(m_config.decorationProviders))
        m_cache.removeDecorationProvider(provider.get());
    m_config = std::move(config);
    for (const DecorationProviderPtr &provider : std::as_const(m_config.decorationProviders))
        m_cache.addDecorationProvider(provider);
    QVector<KeyboardAction> actions = m_config.keyboardActions;
    actions += m_config.frameworkKeyboardActions;
    m_keyChain = KeyboardActionChain(actions);
    m_cache.setBuilders(m_config.componentBuilders);
    m_cache.setListContinuation(m_config.continuesListItem);
    m_cache.setStylesheet(m_config.stylesheet);
    m_cache.setComponentContext({&m_editor, &m_cache.stylesheet()});
    setAttribute(Qt::WA_InputMethodEnabled, !m_config.readOnly);
    updateScrollRange();
    viewport()->update();
}

void DocumentView::setStylesheet(std::shared_ptr<const Stylesheet> stylesheet)
{
    m_config.stylesheet = std::move(stylesheet);
    m_cache.setStylesheet(m_config.stylesheet);
    m_cache.setComponentContext({&m_editor, &m_cache.stylesheet()});
    updateScrollRange();
    viewport()->update();
}

void DocumentView::setSelectionColor(const QColor &color)
{
    m_config.selectionColor = color;
    viewport()->update();
}

void DocumentView::setReadOnly(bool readOnly)
{
    m_config.readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (readOnly)
        setPreedit(QString(), 0);
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

// --- following the document ----------------------------------------------------

void DocumentView::onTransaction(const ChangeList &changes)
{
    const DocumentChangeLog edits = documentEditsOf(changes);
    if (!edits.isEmpty())
        m_cache.applyChanges(edits);
    bool selectionMoved = false;
    for (const EditEventPtr &event : changes) {
        if (event->as<SelectionChangeEvent>())
            selectionMoved = true;
    }
    if (selectionMoved || !edits.isEmpty()) {
        // A composition belongs to the caret it started at.
        if (!m_preedit.isEmpty() && selectionMoved)
            setPreedit(QString(), 0);
        restartBlink();
        m_pendingCaretReveal = true;
    }
    if (!edits.isEmpty())
        m_accessibleValid = false;
    notifyAccessibility(!edits.isEmpty());
    updateScrollRange();
    // The pointer shape may depend on the document or the composer (a link
    // opens on click only in interaction mode): ask again where it rests.
    if (m_hoverPoint && !m_componentDrag && !m_dragging)
        updateCursorShape(*m_hoverPoint);
    if (m_pendingCaretReveal && isVisible())
        ensureCaretVisible();
    viewport()->update();
    if (QGuiApplication::inputMethod() && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition
                                               | Qt::ImAnchorPosition);
}

qreal DocumentView::contentWidth() const
{
    return std::max(1, viewport()->width());
}

qreal DocumentView::scrollY() const
{
    return verticalScrollBar()->value();
}

void DocumentView::updateScrollRange()
{
    const int page = viewport()->height();
    // The last line can only reach the middle with half a page below it.
    const qreal total = m_cache.totalHeight() + (m_focusMode ? std::max<qreal>(kBottomRoom, page / 2.0) : kBottomRoom);
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, int(std::ceil(total)) - page));
}

void DocumentView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_cache.setWidth(contentWidth());
    updateScrollRange();
}

void DocumentView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// --- painting --------------------------------------------------------------------

std::optional<SelectionPart> DocumentView::selectionPartFor(int index, const DocRange &range, int startIndex,
                                                            int endIndex) const
{
    if (index < startIndex || index > endIndex)
        return std::nullopt;
    const BlockComponent *component = cache().existingComponent(index);
    if (!component)
        return std::nullopt;
    SelectionPart part;
    part.start = index == startIndex ? range.start.position : component->firstPosition();
    part.end = index == endIndex ? range.end.position : component->lastPosition();
    part.continuesBefore = index > startIndex;
    part.continuesAfter = index < endIndex;
    part.coversWholeBlock = part.start == component->firstPosition() && part.end == component->lastPosition();
    return part;
}

void DocumentView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), viewport()->palette().color(QPalette::Base));
    qreal top = scrollY();
    // Measuring blocks above the viewport corrects their estimated heights;
    // the block at the top of the viewport stays where it is on screen.
    const int anchor = m_cache.indexAtY(top);
    const qreal anchorOffset = anchor >= 0 ? top - m_cache.blockTop(anchor) : 0;
    const auto [first, last] =
        m_cache.ensureLaidOut(std::max<qreal>(0, top - kLayoutMargin), top + viewport()->height() + kLayoutMargin);
    if (anchor >= 0 && top > 0) {
        const qreal anchoredTop = m_cache.blockTop(anchor) + anchorOffset;
        if (std::abs(anchoredTop - top) >= 1) {
            updateScrollRange();
            QScrollBar *bar = verticalScrollBar();
            const QSignalBlocker blocker(bar);
            bar->setValue(int(std::round(anchoredTop)));
            top = scrollY();
        }
    }
    // A block drawn again by a new component while the pointer rests on it
    // (a row inserted from its handle) learns where the pointer is.
    if (!m_hoverBlockId.isEmpty() && m_hoverPoint) {
        const int hovered = m_cache.indexOf(m_hoverBlockId);
        BlockComponent *component = hovered >= 0 ? m_cache.existingComponent(hovered) : nullptr;
        if (component && component != m_hoverComponent) {
            m_hoverComponent = component;
            component->hoverMove(QPointF(m_hoverPoint->x(), m_hoverPoint->y() + top - m_cache.blockTop(hovered)));
        }
    }
    if (first >= 0) {
        const EditorDocument &document = m_editor.document();
        const OptionalSelection &selection = m_editor.composer().selection();
        std::optional<DocRange> range;
        int startIndex = -1;
        int endIndex = -1;
        if (selection && !selection->isCollapsed() && isValidSelection(document, *selection)) {
            range = orderedRange(document, *selection);
            startIndex = m_cache.indexOf(range->start.blockId);
            endIndex = m_cache.indexOf(range->end.blockId);
        }
        PaintContext context;
        context.selectionColor = m_config.selectionColor;
        context.selectedTextColor = m_cache.stylesheet().selectedTextColor();
        const QRectF exposed = event->rect();
        const int focused = m_focusMode && selection ? m_cache.indexOf(selection->extent.blockId) : -1;
        for (int index = first; index <= last; ++index) {
            BlockComponent *component = m_cache.component(index);
            if (!component)
                continue;
            const qreal y = m_cache.blockTop(index) - top;
            if (y > exposed.bottom() || y + component->height() < exposed.top())
                continue;
            context.selection = range ? selectionPartFor(index, *range, startIndex, endIndex) : std::nullopt;
            context.exposed = exposed.translated(0, -y);
            painter.save();
            painter.translate(0, y);
            if (m_focusMode && index != focused)
                painter.setOpacity(focusModeFadedOpacity);
            component->paint(painter, context);
            painter.restore();
        }
        // The caret: at the input method's cursor while composing, else at a collapsed selection.
        if (hasFocus() && m_caretShown && selection && selection->isCollapsed()) {
            std::optional<QRectF> caret;
            const int index = m_cache.indexOf(selection->extent.blockId);
            if (BlockComponent *component = index >= 0 ? m_cache.component(index) : nullptr) {
                caret = m_preedit.isEmpty() ? std::optional<QRectF>(component->caretRect(selection->extent.position))
                                            : component->preeditCursorRect();
                if (caret)
                    caret->translate(0, m_cache.blockTop(index) - top);
            }
            if (caret)
                painter.fillRect(QRectF(std::round(caret->x()) - 1, caret->y(), 2, caret->height()),
                                 viewport()->palette().color(QPalette::Text));
        }
        m_cache.releaseComponentsOutside(first - kKeepComponents, last + kKeepComponents);
    }
    painter.end();
    updateScrollRange();
    // Work that waited for geometry (a caret in a new table row) runs now that the frame is drawn.
    if (m_config.frameScheduler && m_config.frameScheduler->hasPending())
        m_config.frameScheduler->frameDrawn();
    Q_EMIT framePainted();
}

// --- caret -----------------------------------------------------------------------

void DocumentView::restartBlink()
{
    m_caretShown = true;
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (period > 0 && hasFocus())
        m_blinkTimer.start(period, this);
    else
        m_blinkTimer.stop();
}

void DocumentView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        const OptionalSelection &selection = m_editor.composer().selection();
        if (selection) {
            if (const std::optional<QRectF> caret = caretRectFor(selection->extent))
                viewport()->update(caret->toAlignedRect().adjusted(-2, 0, 2, 0));
        }
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void DocumentView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void DocumentView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    m_caretShown = false;
    viewport()->update();
}

void DocumentView::setFocusMode(bool on)
{
    if (on == m_focusMode)
        return;
    m_focusMode = on;
    updateScrollRange();
    if (on)
        ensureCaretVisible();
    viewport()->update();
}

void DocumentView::ensureCaretVisible()
{
    m_pendingCaretReveal = false;
    const OptionalSelection &selection = m_editor.composer().selection();
    if (!selection)
        return;
    // A click or a drag places the caret under the pointer: moving the text
    // away from it there would send the next click (a double click, the
    // drag's next step) somewhere else. The next key brings it to the middle.
    if (m_focusMode && QGuiApplication::mouseButtons() == Qt::NoButton) {
        centreCaret(selection->extent);
        return;
    }
    const qreal margin = 8;
    const qreal height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // Laying out the blocks around the caret corrects their estimated heights,
    // which moves the caret; a few rounds settle where it really is.
    for (int round = 0; round < 4; ++round) {
        const std::optional<QRectF> caret = caretRectInDocument(selection->extent);
        if (!caret)
            return;
        updateScrollRange();
        const qreal top = scrollY();
        qreal target = top;
        // A caret taller than the viewport (beside a tall image) is in view
        // while it crosses it: paging through the image must not pull back.
        if (caret->height() + 2 * margin > height && caret->bottom() > top + margin
            && caret->top() < top + height - margin)
            return;
        if (caret->top() - margin < top)
            target = std::floor(caret->top() - margin);
        // In the first block, show the document's top: the block's padding
        // (a heading's room above its text) belongs on screen with it.
        if (target < top && caret->bottom() + margin <= height && m_cache.indexOf(selection->extent.blockId) == 0)
            target = 0;
        else if (caret->bottom() + margin > top + height)
            target = std::ceil(caret->bottom() + margin - height);
        if (target == top && round > 0)
            return;
        m_cache.ensureLaidOut(std::max<qreal>(0, target - kLayoutMargin), target + height + kLayoutMargin);
        const std::optional<QRectF> settled = caretRectInDocument(selection->extent);
        updateScrollRange();
        if (settled && settled->top() - margin >= target && settled->bottom() + margin <= target + height) {
            bar->setValue(int(target));
            return;
        }
        bar->setValue(int(target));
    }
}

void DocumentView::centreCaret(const DocPosition &caret)
{
    const qreal height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // As above: laying out around the target corrects the estimates that
    // placed it, so the caret is measured again until it stays put.
    for (int round = 0; round < 4; ++round) {
        const std::optional<QRectF> rect = caretRectInDocument(caret);
        if (!rect)
            return;
        const qreal target = std::max<qreal>(0, std::round(rect->center().y() - height / 2));
        m_cache.ensureLaidOut(std::max<qreal>(0, target - kLayoutMargin), target + height + kLayoutMargin);
        updateScrollRange();
        const std::optional<QRectF> settled = caretRectInDocument(caret);
        bar->setValue(int(target));
        if (settled && std::abs(settled->center().y() - rect->center().y()) < 1)
            return;
    }
}

// --- geometry --------------------------------------------------------------------

BlockComponent *DocumentView::componentFor(const QString &id)
{
    return m_cache.component(m_cache.indexOf(id));
}

std::optional<QRectF> DocumentView::blockRect(const QString &id)
{
    const int index = m_cache.indexOf(id);
    BlockComponent *component = m_cache.component(index);
    if (!component)
        return std::nullopt;
    return QRectF(0, m_cache.blockTop(index), component->width(), component->height());
}

std::optional<QRectF> DocumentView::caretRectInDocument(const DocPosition &position) const
{
    const int index = cache().indexOf(position.blockId);
    BlockComponent *component = cache().component(index);
    if (!component)
        return std::nullopt;
    return component->caretRect(position.position).translated(0, cache().blockTop(index));
}

std::optional<QRectF> DocumentView::caretRectFor(const DocPosition &position)
{
    const std::optional<QRectF> rect = caretRectInDocument(position);
    if (!rect)
        return std::nullopt;
    return rect->translated(0, -scrollY());
}

std::optional<DocPosition> DocumentView::positionAtDocumentPoint(const QPointF &point, bool forCaret) const
{
    LayoutCache &layout = cache();
    if (layout.blockCount() == 0)
        return std::nullopt;
    int index = layout.indexAtY(point.y());
    // Measuring a block can move the ones after it; settle on the block that holds the point.
    for (int round = 0; round < 3; ++round) {
        layout.component(index);
        const int again = layout.indexAtY(point.y());
        if (again == index)
            break;
        index = again;
    }
    BlockComponent *component = layout.component(index);
    if (!component)
        return std::nullopt;
    const QPointF local(point.x(), point.y() - layout.blockTop(index));
    return DocPosition{layout.blockId(index),
                       forCaret ? component->caretPositionNear(local) : component->positionAt(local)};
}

std::optional<DocPosition> DocumentView::positionAtPoint(const QPointF &viewportPoint)
{
    return positionAtDocumentPoint(QPointF(viewportPoint.x(), viewportPoint.y() + scrollY()));
}

std::optional<DocPosition> DocumentView::verticalTarget(const DocPosition &from, bool down) const
{
    LayoutCache &layout = cache();
    const int index = layout.indexOf(from.blockId);
    BlockComponent *component = layout.component(index);
    if (!component)
        return std::nullopt;
    const bool continuing = m_preferredX && m_lastVerticalTarget && *m_lastVerticalTarget == from;
    const qreal x = continuing ? *m_preferredX : component->caretRect(from.position).x();
    std::optional<DocPosition> target;
    if (const auto inside = down ? component->moveDown(from.position, x) : component->moveUp(from.position, x)) {
        target = DocPosition{from.blockId, *inside};
    } else {
        const int next = index + (down ? 1 : -1);
        if (next < 0 || next >= layout.blockCount()) {
            // From the first (last) line the caret goes to the document's start (end).
            target = DocPosition{from.blockId, down ? component->lastPosition() : component->firstPosition()};
        } else if (BlockComponent *neighbour = layout.component(next)) {
            target = DocPosition{layout.blockId(next),
                                 down ? neighbour->firstPositionNearX(x) : neighbour->lastPositionNearX(x)};
        }
    }
    m_preferredX = x;
    m_lastVerticalTarget = target;
    return target;
}

std::optional<DocPosition> DocumentView::positionAbove(const DocPosition &position) const
{
    return verticalTarget(position, false);
}

std::optional<DocPosition> DocumentView::positionBelow(const DocPosition &position) const
{
    return verticalTarget(position, true);
}

std::optional<DocPosition> DocumentView::lineStart(const DocPosition &position) const
{
    BlockComponent *component = cache().component(cache().indexOf(position.blockId));
    if (!component)
        return std::nullopt;
    const auto to = component->move(position.position, CaretMovement::LineStart);
    return DocPosition{position.blockId, to.value_or(position.position)};
}

std::optional<DocPosition> DocumentView::lineEnd(const DocPosition &position) const
{
    BlockComponent *component = cache().component(cache().indexOf(position.blockId));
    if (!component)
        return std::nullopt;
    const auto to = component->move(position.position, CaretMovement::LineEnd);
    return DocPosition{position.blockId, to.value_or(position.position)};
}

std::optional<DocPosition> DocumentView::pageTarget(const DocPosition &from, bool down) const
{
    const std::optional<QRectF> caret = caretRectInDocument(from);
    if (!caret)
        return std::nullopt;
    const bool continuing = m_preferredX && m_lastVerticalTarget && *m_lastVerticalTarget == from;
    const qreal x = continuing ? *m_preferredX : caret->x();
    const qreal page = pageStep();
    const qreal total = cache().totalHeight();
    // From the caret's place on screen, or the nearest edge of the screen
    // when the caret's block (a tall image) reaches past it, so that a block
    // taller than a page is paged through rather than jumped over.
    const qreal top = scrollY();
    const qreal anchor = std::clamp(caret->center().y(), top, std::max(top, top + viewport()->height() - 1));
    const qreal wanted = anchor + (down ? page : -page);
    const qreal y = std::clamp(wanted, 0.0, std::max(0.0, total - 1));
    std::optional<DocPosition> target = positionAtDocumentPoint(QPointF(x, y), true);
    if (target && *target == from && y == wanted) {
        // Inside a block taller than the page that holds one caret place (an
        // image), with more of the note beyond: the caret stays and the view
        // scrolls through the block, rather than going to the note's end.
        m_preferredX = x;
        m_lastVerticalTarget = target;
        return target;
    }
    if (target && *target == from) {
        // Already on the first or last line: go to the document's start or end.
        LayoutCache &layout = cache();
        const int index = down ? layout.blockCount() - 1 : 0;
        if (BlockComponent *edge = layout.component(index))
            target = DocPosition{layout.blockId(index), down ? edge->lastPosition() : edge->firstPosition()};
    }
    m_preferredX = x;
    m_lastVerticalTarget = target;
    return target;
}

qreal DocumentView::pageStep() const
{
    return std::max(40, viewport()->height() - 40);
}

std::optional<DocPosition> DocumentView::positionBeside(const DocPosition &position, bool forward, bool byWord) const
{
    LayoutCache &layout = cache();
    const int index = layout.indexOf(position.blockId);
    BlockComponent *component = layout.component(index);
    if (!component)
        return std::nullopt;
    const CaretMovement movement = forward ? (byWord ? CaretMovement::WordRight : CaretMovement::Right)
                                           : (byWord ? CaretMovement::WordLeft : CaretMovement::Left);
    if (const std::optional<NodePosition> inside = component->move(position.position, movement))
        return DocPosition{position.blockId, *inside};
    const int next = index + (forward ? 1 : -1);
    BlockComponent *neighbour = layout.component(next);
    if (!neighbour)
        return std::nullopt;
    return DocPosition{layout.blockId(next), forward ? neighbour->firstPosition() : neighbour->lastPosition()};
}

std::optional<DocPosition> DocumentView::pageAbove(const DocPosition &position) const
{
    return pageTarget(position, false);
}

std::optional<DocPosition> DocumentView::pageBelow(const DocPosition &position) const
{
    return pageTarget(position, true);
}

} // namespace nobrel::framework
