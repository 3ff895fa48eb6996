// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_gestures.h"

#include "commands/command_window.h"
#include "commands/link_edit_dialog.h"
#include "controller/editor_controller.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/model/block.h"
#include "framework/view/document_view.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace nobrel::commands {

namespace {

using namespace nobrel::framework;

/// A link is found this far around its characters, in points.
constexpr qreal kLinkMargin = 6;

struct LinkSpan
{
    int start = 0;
    int end = 0; ///< exclusive
    QString address;
};

std::optional<LinkSpan> linkSpanHolding(const StyledText &text, int offset)
{
    for (const AttributionSpan &span : text.spans()) {
        if (span.attribution.isLink() && span.start <= offset && offset <= span.end)
            return LinkSpan{span.start, span.end + 1, span.attribution.linkTarget()};
    }
    return std::nullopt;
}

FoundLink found(const QString &blockId, const StyledText &text, const LinkSpan &span)
{
    return {{{blockId, NodePosition::text(span.start)}, {blockId, NodePosition::text(span.end)}},
            span.address,
            text.text().mid(span.start, span.end - span.start)};
}

QString copyLinkText() { return QStringLiteral("Copy Link"); }
QString openLinkText() { return QStringLiteral("Open Link"); }

} // namespace

std::optional<FoundLink> linkUnderPoint(DocumentView &view, const QPointF &viewportPoint)
{
    const std::optional<DocPosition> position = view.positionAtPoint(viewportPoint);
    if (!position || !position->position.isText())
        return std::nullopt;
    const BlockPtr block = view.editor().document().blockById(position->blockId);
    const StyledText *text = block ? textOf(*block) : nullptr;
    if (!text)
        return std::nullopt;
    const int offset = position->position.asText().offset;
    for (const int character : {offset, offset - 1}) {
        if (character < 0 || character >= text->length())
            continue;
        const std::optional<LinkSpan> span = linkSpanHolding(*text, character);
        if (!span)
            continue;
        const auto left = view.caretRectFor({block->id(), NodePosition::text(character)});
        const auto right = view.caretRectFor({block->id(), NodePosition::text(character + 1)});
        if (!left || !right)
            continue;
        QRectF box = left->united(*right);
        // A character that wraps has its end on the next line: its own line
        // is what counts.
        if (right->top() > left->bottom() - 1)
            box = left->adjusted(0, 0, left->height() / 2, 0);
        if (box.adjusted(-kLinkMargin, -kLinkMargin, kLinkMargin, kLinkMargin).contains(viewportPoint))
            return found(block->id(), *text, *span);
    }
    return std::nullopt;
}

LinkGestures::LinkGestures(QWidget *screen, ViewGetter view, WindowGetter window, LinkOpeners openers)
    : QObject(screen), m_screen(screen), m_view(std::move(view)), m_window(std::move(window)),
      m_openers(std::move(openers))
{
    screen->installEventFilter(this);
    follow();
}

void LinkGestures::follow()
{
    DocumentView *view = m_view ? m_view() : nullptr;
    QWidget *viewport = view ? view->viewport() : nullptr;
    if (viewport == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = viewport;
    m_handCursor = false;
    if (viewport) {
        viewport->installEventFilter(this);
        viewport->setMouseTracking(true);
    }
}

void LinkGestures::open(const QString &address)
{
    if (const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr)
        openLink(window, address, m_openers);
}

QList<QAction *> LinkGestures::linkMenuActions(const QString &address, QMenu *menu)
{
    auto *open = new QAction(openLinkText(), menu);
    open->setObjectName(QStringLiteral("link-open"));
    connect(open, &QAction::triggered, this, [this, address] { this->open(address); });
    auto *copy = new QAction(copyLinkText(), menu);
    copy->setObjectName(QStringLiteral("link-copy"));
    connect(copy, &QAction::triggered, this, [address] { QGuiApplication::clipboard()->setText(address); });
    return {open, copy};
}

QList<QAction *> LinkGestures::linkMenuActions(const editor::LinkMenuTarget &link, QMenu *menu)
{
    QList<QAction *> actions = linkMenuActions(link.address, menu);
    DocumentView *view = m_view ? m_view() : nullptr;
    if (link.replace && view && !view->isReadOnly()) {
        auto *edit = new QAction(QStringLiteral("Edit Link…"), menu);
        edit->setObjectName(QStringLiteral("link-edit"));
        connect(edit, &QAction::triggered, this, [this, link] {
            askForLink(link.text, link.address, QStringLiteral("Edit Link"),
                       [replace = link.replace](editor::EditorController &editor, const LinkEdit &edit) {
                           replace(editor.editor(), edit.text, edit.address);
                       });
        });
        actions.append(edit);
    }
    return actions;
}

bool LinkGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen) {
        // The screen makes a new view for each document it shows.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved
            || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, &LinkGestures::follow);
        return false;
    }
    if (watched != m_watched)
        return false;
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!view)
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        return showMenu(menuEvent->pos(), menuEvent->globalPos());
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            return false;
        if (const std::optional<FoundLink> link = linkUnderPoint(*view, mouse->localPos())) {
            open(link->address);
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF point = mouse->localPos();
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();
        // After the view has set its own pointer for the place.
        QTimer::singleShot(0, this, [this, point, modifiers] { updateCursor(point, modifiers); });
        return false;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<FoundLink> link = linkUnderPoint(*view, help->pos())) {
            QToolTip::showText(help->globalPos(), link->address, m_watched);
            return true;
        }
        QToolTip::hideText();
        return false;
    }
    default:
        return false;
    }
}

void LinkGestures::updateCursor(const QPointF &viewportPoint, Qt::KeyboardModifiers modifiers)
{
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!view || !m_watched)
        return;
    const bool overLink = (modifiers & Qt::ControlModifier) && linkUnderPoint(*view, viewportPoint);
    if (overLink)
        m_watched->setCursor(Qt::PointingHandCursor);
    else if (m_handCursor)
        m_watched->setCursor(Qt::IBeamCursor);
    m_handCursor = overLink;
}

bool LinkGestures::showMenu(const QPoint &viewportPoint, const QPoint &globalPos)
{
    DocumentView *view = m_view ? m_view() : nullptr;
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    if (!view || !window)
        return false;
    const std::optional<DocPosition> position = view->positionAtPoint(viewportPoint);
    if (!position || !position->position.isText())
        return false; // tables and other blocks answer for themselves
    const EditorDocument &document = view->editor().document();
    const BlockPtr block = document.blockById(position->blockId);
    const StyledText *text = block ? textOf(*block) : nullptr;
    if (!text)
        return false;
    const int offset = position->position.asText().offset;

    // What the click refers to: the link under it, else the selection in
    // this block, else the place itself.
    std::optional<FoundLink> link;
    if (const std::optional<LinkSpan> span = linkSpanHolding(*text, std::min(offset, text->length() - 1));
        span && offset <= span->end)
        link = found(block->id(), *text, *span);
    DocRange range{*position, *position};
    QString selectedText;
    if (!link) {
        const OptionalSelection &selection = view->editor().composer().selection();
        if (selection && !selection->isCollapsed() && selection->base.blockId == block->id()
            && selection->extent.blockId == block->id() && selection->base.position.isText()
            && selection->extent.position.isText()) {
            int from = selection->base.position.asText().offset;
            int to = selection->extent.position.asText().offset;
            if (from > to)
                std::swap(from, to);
            range = {{block->id(), NodePosition::text(from)}, {block->id(), NodePosition::text(to)}};
            selectedText = text->text().mid(from, to - from);
        }
    }

    const bool editable = !view->isReadOnly();
    auto *menu = new QMenu(m_watched);
    menu->setObjectName(QStringLiteral("link-context-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (link) {
        menu->addActions(linkMenuActions(link->address, menu));
        if (editable) {
            QAction *edit = menu->addAction(QStringLiteral("Edit Link…"));
            edit->setObjectName(QStringLiteral("link-edit"));
            const FoundLink target = *link;
            connect(edit, &QAction::triggered, this, [this, target] {
                editLink(target.range, target.text, target.address, QStringLiteral("Edit Link"));
            });
        }
    } else if (editable) {
        QAction *insert = menu->addAction(QStringLiteral("Insert Link…"));
        insert->setObjectName(QStringLiteral("link-insert"));
        connect(insert, &QAction::triggered, this, [this, range, selectedText] {
            editLink(range, selectedText, QString(), QStringLiteral("Insert Link"));
        });
    }
    if (menu->isEmpty()) {
        delete menu;
        return false;
    }
    menu->popup(globalPos);
    return true;
}

void LinkGestures::editLink(DocRange range, QString text, QString address, QString title)
{
    askForLink(std::move(text), std::move(address), std::move(title),
               [range](editor::EditorController &editor, const LinkEdit &edit) {
                   // The document may have changed while the dialog was up:
                   // the range must still lie in its block.
                   const framework::BlockPtr block = editor.document().blockById(range.start.blockId);
                   const framework::StyledText *current = block ? framework::textOf(*block) : nullptr;
                   if (!current || range.end.position.asText().offset > current->length())
                       return;
                   editor.applyLink(edit.text, range, edit.address);
               });
}

void LinkGestures::askForLink(QString text, QString address, QString title,
                              std::function<void(editor::EditorController &editor, const LinkEdit &edit)> apply)
{
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    if (!window || !window->navigator())
        return;
    [](std::shared_ptr<CommandWindow> window, QString text, QString address, QString title,
       std::function<void(editor::EditorController &, const LinkEdit &)> apply) -> QCoro::Task<> {
        auto ask = showLinkEditDialog(window->navigator(), text, address, title);
        const std::optional<LinkEdit> edit = co_await ask;
        const std::shared_ptr<editor::EditorController> editor = window->editor();
        if (!edit || !window->isLive() || !editor || editor->isDisposed())
            co_return;
        apply(*editor, *edit);
    }(window, std::move(text), std::move(address), std::move(title), std::move(apply));
}

} // namespace nobrel::commands
