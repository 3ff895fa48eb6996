// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_gestures.h"

#include "commands/command_window.h"
#include "commands/edit_dispatcher.h"
#include "commands/link_edit_dialog.h"
#include "controller/editor_controller.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/model/block.h"
#include "framework/view/document_view.h"
#include "images/image_access_controller.h"
#include "images/images_logging.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace nobrel::commands {

namespace {

using namespace nobrel::framework;

/// A link is found this far around its characters, in points.
constexpr qreal kLinkMargin = 6;

// One link's stretch within a single block's text. It is half-open, unlike the attribution spans
// it is built from, whose end is inclusive, so `end - start` is the length and `end` is also the
// caret offset just after the link.
struct LinkSpan
{
    int start = 0;
    int end = 0; ///< exclusive
    QString address;
    QString title;
};

// `offset` counts as a character index here, not a caret offset. A link attributed to characters 3
// to 6 is found for 3, 4, 5 and 6 and comes back as {3, 7}; a caret at 7 finds nothing, so callers
// that want it also try the character before.
std::optional<LinkSpan> linkSpanHolding(const StyledText &text, int offset)
{
    for (const AttributionSpan &span : text.spans()) {
        if (span.attribution.isLink() && span.start <= offset && offset <= span.end)
            return LinkSpan{span.start, span.end + 1, span.attribution.linkTarget(), span.attribution.linkTitle()};
    }
    return std::nullopt;
}

// Turns a span into a document range in `blockId`. `text` must be the text the span was taken
// from, because the link's shown text is cut out of it with the same offsets.
FoundLink found(const QString &blockId, const StyledText &text, const LinkSpan &span)
{
    return {{{blockId, NodePosition::text(span.start)}, {blockId, NodePosition::text(span.end)}},
            span.address,
            text.text().mid(span.start, span.end - span.start),
            span.title};
}

QString copyLinkText()
{
    return QStringLiteral("Copy Link");
}
QString openLinkText()
{
    return QStringLiteral("Open Link");
}
QString grantImageFolderText()
{
    return QStringLiteral("Grant Access to Image Folder…");
}
QString insertLinkTitle()
{
    return QStringLiteral("Insert Link");
}
QString editLinkTitle()
{
    return QStringLiteral("Edit Link");
}

/// Asks for access to `folder` the way the access dialog does, through the
/// folder chooser; a failure only reaches the log.
QCoro::Task<> grantImageFolder(QPointer<images::ImageAccessController> access, QString folder)
{
    if (!access)
        co_return;
    // The menu item starts this task without awaiting it, so a failure has no caller to go to and
    // is handled here.
    try {
        auto granting = access->grant({folder});
        co_await granting;
    } catch (const std::exception &error) {
        qCWarning(images::lcImages).noquote()
            << "Granting access to image folder " + folder + " failed: " + QString::fromUtf8(error.what());
    }
}

/// Probes the image at `path` and shows the image's menu, made by `build`,
/// at `globalPos`, led by an item that asks for access to the image's folder
/// when that may not be read.
QCoro::Task<> offerImageFolderAccess(QPointer<images::ImageAccessController> access, QPointer<QWidget> viewport,
                                     std::shared_ptr<CommandWindow> window, QString path, QPoint globalPos,
                                     std::function<QMenu *()> build)
{
    // The probe comes before the menu is built because its result decides whether the grant item
    // is offered. Nothing is on screen while it runs.
    auto probing = access->probe(path);
    const images::ImageReadState state = co_await probing;
    // The menu belongs to the place that was clicked: not once the window
    // closed or shows another document.
    if (!access || !viewport || !viewport->isVisible() || !window->isLive())
        co_return;
    // `build` checks the view and viewport again and returns null when either is gone.
    QMenu *menu = build();
    if (!menu)
        co_return;
    if (state == images::ImageReadState::denied) {
        // The folder is what is asked for, not the file: for "/notes/img/a.png" this gives
        // "/notes/img".
        const QString folder = QFileInfo(path).path();
        auto *grant = new QAction(grantImageFolderText(), menu);
        grant->setObjectName(QStringLiteral("image-grant-access"));
        QObject::connect(grant, &QAction::triggered, access, [access, folder] { grantImageFolder(access, folder); });
        // The list is taken before the insertion, so its first entry is still the old first item.
        // Both insertions go before that one, which gives grant item, separator, old items. With
        // an empty menu `value(0)` is null and both are appended instead.
        const QList<QAction *> items = menu->actions();
        menu->insertAction(items.value(0), grant);
        menu->insertSeparator(items.value(0));
    }
    menu->popup(globalPos);
}

/// Replaces `range` by the dialog's link, unless the document changed under
/// the dialog so that the range no longer lies in its block.
void applyLinkEdit(editor::EditorController &editor, const DocRange &range, const LinkEdit &edit)
{
    // The block is looked up again by id, since the dialog may have been open for any length of
    // time. A range that ends exactly at the text's end still passes; one character beyond it
    // drops the edit.
    const BlockPtr block = editor.document().blockById(range.start.blockId);
    const StyledText *current = block ? textOf(*block) : nullptr;
    if (!current || !range.end.position.isText() || range.end.position.asText().offset > current->length())
        return;
    editor.applyLink(edit.text, range, edit.address, edit.title);
}

} // namespace

// Gives the whole link when the selection lies within one, else the selected range with an empty
// address, which callers read as "insert a new link". Nothing is returned when the selection spans
// blocks, has an end that is not a text position, or lies in a code block or a block that takes no
// links here.
std::optional<FoundLink> linkAtSelection(const EditorDocument &document, const DocSelection &selection)
{
    if (selection.base.blockId != selection.extent.blockId || !selection.base.position.isText()
        || !selection.extent.position.isText())
        return std::nullopt;
    const BlockPtr block = document.blockById(selection.base.blockId);
    const auto *paragraph = block ? block->as<ParagraphBlock>() : nullptr;
    const StyledText *text = block ? textOf(*block) : nullptr;
    if (!text || block->kind() == BlockKind::Text || (paragraph && paragraph->isCodeBlock()))
        return std::nullopt;
    // Base and extent may come in either order, and an offset may lie past the text, so both ends
    // are sorted and clamped before they index characters.
    const int from =
        std::clamp(std::min(selection.base.position.asText().offset, selection.extent.position.asText().offset), 0,
                   text->length());
    const int to =
        std::clamp(std::max(selection.base.position.asText().offset, selection.extent.position.asText().offset), 0,
                   text->length());
    // A caret right after a link's last character is still on it.
    for (const int character : {from, from - 1}) {
        // At offset 0 the second candidate is -1, and at the text's end the first is the length;
        // neither is a character.
        if (character < 0 || character >= text->length())
            continue;
        // The selection must also end within the link. With a link at 3 to 7, a caret at 7 finds
        // it through character 6, and a selection from 4 to 7 finds it directly, but one from 5 to
        // 9 does not and falls through to the plain range.
        if (const std::optional<LinkSpan> span = linkSpanHolding(*text, character); span && to <= span->end)
            return found(block->id(), *text, *span);
    }
    return FoundLink{{{block->id(), NodePosition::text(from)}, {block->id(), NodePosition::text(to)}},
                     QString(),
                     text->text().mid(from, to - from),
                     QString()};
}

// Edits through the selection rather than through a clicked place. The window and editor are held
// by shared pointers in the coroutine, so both still exist when the dialog closes, though they may
// no longer belong together.
QCoro::Task<> editLinkAtSelection(std::shared_ptr<CommandWindow> window)
{
    const std::shared_ptr<editor::EditorController> editor = window ? window->editor() : nullptr;
    if (!editor || editor->isDisposed() || editor->isReadOnly() || !window->navigator() || !editor->selection())
        co_return;
    const std::optional<FoundLink> link = linkAtSelection(editor->document(), *editor->selection());
    if (!link)
        co_return;
    // An empty address means that linkAtSelection found no link, so only the dialog's heading
    // differs; the range to replace is right in both cases.
    const bool inserting = link->address.isEmpty();
    auto ask = showLinkEditDialog(window->navigator(), link->text, link->address,
                                  inserting ? insertLinkTitle() : editLinkTitle(), link->title);
    const std::optional<LinkEdit> edit = co_await ask;
    // The window may show another document by now.
    if (!edit || !window->isLive() || window->editor() != editor || editor->isDisposed())
        co_return;
    applyLinkEdit(*editor, link->range, *edit);
}

QString linkToolTip(const QString &address, const QString &title)
{
    // Rich text, so that the two lines break where they should and nothing
    // in a note's text is taken for markup.
    const QString shownTitle = title.trimmed();
    QString tip = QStringLiteral("<p>");
    if (!shownTitle.isEmpty() && shownTitle != address.trimmed())
        tip += shownTitle.toHtmlEscaped() + QStringLiteral("<br>");
    return tip + address.toHtmlEscaped() + QStringLiteral("</p>");
}

// Finds a link only when the point is close to one of its characters. The view answers with a text
// position even for points beside the text, so the position alone would make the blank space after
// a link part of it.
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
    // A position lies between two characters, and the point may be on either: past the middle of a
    // link's last character, the nearest position is already the one after the link.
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
        // The two caret rectangles mark the character's left and right edges, so together they
        // span it. With carets at x 100 and 108, points from about 94 to 114 count once the margin
        // is added.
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

// The getters are kept rather than their results, because the view and the window's document
// change over this object's life. As a child of `screen`, this object is destroyed with it.
LinkGestures::LinkGestures(QWidget *screen, ViewGetter view, WindowGetter window, LinkOpeners openers,
                           images::ImageAccessController *imageAccess)
    : QObject(screen), m_screen(screen), m_view(std::move(view)), m_window(std::move(window)),
      m_openers(std::move(openers)), m_imageAccess(imageAccess),
      m_longPress(new LinkLongPressListener(
          [this](const QPointF &local, const QPoint &global) { longPress(local, global); }, this))
{
    screen->installEventFilter(this);
    follow();
}

// Moves the event filters to the current window, view and viewport. It can be called at any time
// and as often as wanted: when nothing has changed it does nothing.
void LinkGestures::follow()
{
    // The window may change when the screen is moved into one.
    QWidget *top = m_screen ? m_screen->window() : nullptr;
    if (top != m_watchedWindow) {
        // The window can be the screen itself. Its filter was installed by the constructor and
        // must stay, or later view changes would go unnoticed, so it is neither removed nor added
        // here.
        if (m_watchedWindow && m_watchedWindow != m_screen)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top && top != m_screen)
            top->installEventFilter(this);
    }
    DocumentView *view = m_view ? m_view() : nullptr;
    QWidget *viewport = view ? view->viewport() : nullptr;
    if (viewport == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    // A view that is also the watched window keeps its filter, since the window's events are still
    // needed.
    if (m_watchedView && m_watchedView != m_watchedWindow)
        m_watchedView->removeEventFilter(this);
    m_watched = viewport;
    m_watchedView = view;
    // The remembered pointer place and hand cursor belonged to the old viewport and mean nothing
    // in the new one.
    m_pointer.reset();
    m_handCursor = false;
    if (viewport) {
        viewport->installEventFilter(this);
        // Without tracking, Qt sends mouse moves only while a button is down, and the hand cursor
        // would not follow a hovering pointer.
        viewport->setMouseTracking(true);
    }
    if (view && view != m_watchedWindow)
        view->installEventFilter(this);
    // A screen reader's activation of a link opens it as a Ctrl+click does.
    if (view)
        view->setLinkActivator([self = QPointer<LinkGestures>(this)](const QString &address) {
            if (self)
                self->open(address);
        });
    m_longPress->watch(viewport);
}

void LinkGestures::open(const QString &address)
{
    if (const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr)
        openLink(window, address, m_openers);
}

// The actions are children of `menu` and go with it, but they are not yet in it: the caller adds
// them.
QList<QAction *> LinkGestures::linkMenuActions(const QString &address, QMenu *menu)
{
    auto *open = new QAction(openLinkText(), menu);
    open->setObjectName(QStringLiteral("link-open"));
    // The local `open` hides the method of the same name, so the call needs `this->`.
    connect(open, &QAction::triggered, this, [this, address] { this->open(address); });
    auto *copy = new QAction(copyLinkText(), menu);
    copy->setObjectName(QStringLiteral("link-copy"));
    connect(copy, &QAction::triggered, this, [address] { QGuiApplication::clipboard()->setText(address); });
    return {open, copy};
}

// Builds the clipboard items for `menu` without adding them. Whether each is enabled is settled
// now, from the present selection and clipboard, while the document it acts on is looked up only
// when it is chosen. Without an editor or a view the list is empty.
QList<QAction *> LinkGestures::clipboardMenuActions(QMenu *menu)
{
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    const std::shared_ptr<editor::EditorController> editor = window ? window->editor() : nullptr;
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!editor || !view)
        return {};
    const bool editable = !view->isReadOnly() && !editor->isReadOnly();
    // Copy needs only a selection, so it stays available in a read-only document; Cut needs both a
    // selection and the right to edit.
    const bool selected = editor->selectionToMarkdown().has_value();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const bool hasText =
        data && (data->hasText() || data->hasHtml() || data->hasFormat(QStringLiteral("text/markdown")));
    // An image alone enables Paste but not Paste as Plain Text, which needs some form of text.
    const bool hasImage = data && data->hasImage();
    QList<QAction *> actions;
    // The action reaches the window's document when it is chosen: another
    // file may have been loaded while the menu was up.
    const auto add = [&](const QString &title, const QString &id, const QKeySequence &key, EditAction action,
                         bool enabled) {
        const QString keys = key.toString(QKeySequence::NativeText);
        // Text after a tab is shown by the menu as the shortcut. The key is only displayed: no
        // shortcut is registered on the action that could compete with the real one.
        auto *item = new QAction(keys.isEmpty() ? title : title + u'\t' + keys, menu);
        item->setObjectName(id);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [this, action] {
            const std::shared_ptr<CommandWindow> current = m_window ? m_window() : nullptr;
            const std::shared_ptr<editor::EditorController> target = current ? current->editor() : nullptr;
            if (target && !target->isDisposed())
                applyToEditor(*target, action);
        });
        actions << item;
    };
    add(QStringLiteral("Cut"), QStringLiteral("context-cut"), QKeySequence::Cut, EditAction::cut, selected && editable);
    add(QStringLiteral("Copy"), QStringLiteral("context-copy"), QKeySequence::Copy, EditAction::copy, selected);
    add(QStringLiteral("Paste"), QStringLiteral("context-paste"), QKeySequence::Paste, EditAction::paste,
        (hasText || hasImage) && editable);
    add(QStringLiteral("Paste as Plain Text"), QStringLiteral("context-paste-plain-text"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), EditAction::pastePlainText, hasText && editable);
    auto *divider = new QAction(menu);
    divider->setSeparator(true);
    actions << divider;
    add(QStringLiteral("Select All"), QStringLiteral("context-select-all"), QKeySequence::SelectAll,
        EditAction::selectAll, editor->hasContent());
    return actions;
}

QAction *LinkGestures::editLinkAction(QMenu *menu, std::function<void()> edit)
{
    auto *action = new QAction(QStringLiteral("Edit Link…"), menu);
    action->setObjectName(QStringLiteral("link-edit"));
    connect(action, &QAction::triggered, this, std::move(edit));
    return action;
}

// Serves links that bring their own `replace` function in place of a document range. Editing
// therefore goes through askForLink with that function and not through applyLinkEdit. Without
// `replace`, or in a read-only view, only Open and Copy are offered.
QList<QAction *> LinkGestures::linkMenuActions(const editor::LinkMenuTarget &link, QMenu *menu)
{
    QList<QAction *> actions = linkMenuActions(link.address, menu);
    DocumentView *view = m_view ? m_view() : nullptr;
    if (link.replace && view && !view->isReadOnly()) {
        actions.append(editLinkAction(menu, [this, link] {
            askForLink(link.text, link.address, QStringLiteral("Edit Link"), QString(),
                       [replace = link.replace](editor::EditorController &editor, const LinkEdit &edit) {
                           replace(editor.editor(), edit.text, edit.address);
                       });
        }));
    }
    return actions;
}

// Sees events of four objects: the screen, its window, the view and the viewport. Returning true
// keeps the event from its receiver, so that is done only when a link was opened or a menu or
// tooltip was taken care of here; key and window events are always passed on.
bool LinkGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen) {
        // The screen makes a new view for each document it shows.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved
            || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show
            || event->type() == QEvent::ParentChange)
            QTimer::singleShot(0, this, &LinkGestures::follow);
    }
    // The menu key (or Shift+F10) asks the view itself, at the caret: the
    // same menu as a right click there, so that the keyboard reaches it too.
    if (watched == m_watchedView && m_watched && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            // The event's place is relative to the view, while showMenu works in viewport
            // coordinates; the two differ by any frame or margin around the viewport.
            const QPoint at = m_watched->mapFrom(m_watchedView, menuEvent->pos());
            return showMenu(at, m_watched->mapToGlobal(at));
        }
    }
    if (watched == m_watchedWindow || watched == m_watchedView) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Seen by the view when it has the focus, and by the window when
            // another control let the key pass; either way once is enough,
            // and twice changes nothing.
            keyChanged(*static_cast<QKeyEvent *>(event));
            break;
        case QEvent::WindowDeactivate:
            // Ctrl may be let go in another window: this one would never
            // hear of it.
            if (watched == m_watchedWindow)
                dropHand();
            break;
        case QEvent::WindowActivate:
            if (watched == m_watchedWindow && m_pointer)
                updateCursor(*m_pointer, QGuiApplication::queryKeyboardModifiers());
            break;
        default: break;
        }
    }
    if (watched != m_watched)
        return false;
    // Only these concern the view; anything else may come while the view is
    // being destroyed, when it must not be asked for.
    switch (event->type()) {
    case QEvent::ContextMenu:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::ToolTip: break;
    default: return false;
    }
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!view)
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // Images are tried first, and true is returned even when their menu appears only after a
        // probe, so that no second menu opens for the same click.
        if (imageMenu(menuEvent->pos(), menuEvent->globalPos()))
            return true;
        return showMenu(menuEvent->pos(), menuEvent->globalPos());
    }
    case QEvent::Leave:
        m_pointer.reset();
        dropHand();
        return false;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A plain click stays with the view, which needs it to place the caret.
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            return false;
        if (const std::optional<FoundLink> link = linkUnderPoint(*view, mouse->localPos())) {
            open(link->address);
            // Consumed, so that opening a link does not also move the caret or start a selection.
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF point = mouse->localPos();
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();
        m_pointer = point;
        // After the view has set its own pointer for the place.
        QTimer::singleShot(0, this, [this, point, modifiers] { updateCursor(point, modifiers); });
        return false;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<FoundLink> link = linkUnderPoint(*view, help->pos())) {
            QToolTip::showText(help->globalPos(), linkToolTip(link->address, link->title), m_watched);
            return true;
        }
        QToolTip::hideText();
        return false;
    }
    default: return false;
    }
}

// Shows the hand only with Ctrl held over a link. `m_handCursor` records that the hand was set
// here: the text cursor is restored only then, which leaves any other cursor of the view alone.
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

void LinkGestures::keyChanged(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Control)
        return;
    // The event's modifiers are those from before the key on some
    // platforms and after it on others: the key itself says which way.
    Qt::KeyboardModifiers modifiers = event.modifiers();
    // If Ctrl is pressed and the event still reports no modifiers, this adds it and the hand
    // appears at once, without waiting for a mouse move.
    if (event.type() == QEvent::KeyPress)
        modifiers |= Qt::ControlModifier;
    else
        modifiers &= ~Qt::ControlModifier;
    if (m_pointer)
        updateCursor(*m_pointer, modifiers);
    else if (!modifiers.testFlag(Qt::ControlModifier))
        dropHand();
}

void LinkGestures::dropHand()
{
    if (m_handCursor && m_watched)
        m_watched->setCursor(Qt::IBeamCursor);
    m_handCursor = false;
}

// Shows the text menu and tells whether it did; on false the event goes on to its usual receiver.
// The items are put together from the bottom up: link items, then clipboard items above them, then
// spelling suggestions on top.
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
    // A click past the text's end gives the offset after the last character, so the last character
    // is asked instead: in a text of 7 with a link at 3 to 7, offset 7 looks at character 6. In an
    // empty block the index is -1, which no link holds.
    if (const std::optional<LinkSpan> span = linkSpanHolding(*text, std::min(offset, text->length() - 1));
        span && offset <= span->end)
        link = found(block->id(), *text, *span);
    // An empty range at the click: without a link or a selection, a new link is inserted there.
    DocRange range{*position, *position};
    QString selectedText;
    if (!link) {
        const OptionalSelection &selection = view->editor().composer().selection();
        if (selection && !selection->isCollapsed() && selection->base.blockId == block->id()
            && selection->extent.blockId == block->id() && selection->base.position.isText()
            && selection->extent.position.isText()) {
            // A selection dragged backwards has its base after its extent; base 9 and extent 4
            // become the range 4 to 9.
            int from = selection->base.position.asText().offset;
            int to = selection->extent.position.asText().offset;
            if (from > to)
                std::swap(from, to);
            range = {{block->id(), NodePosition::text(from)}, {block->id(), NodePosition::text(to)}};
            selectedText = text->text().mid(from, to - from);
        }
    }

    // The desktop's clipboard items first, then what the place offers.
    QMenu *menu = link ? linkMenu(*link) : nullptr;
    if (!menu) {
        menu = new QMenu(m_watched);
        menu->setObjectName(QStringLiteral("link-context-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (!view->isReadOnly()) {
            QAction *insert = menu->addAction(QStringLiteral("Insert Link…"));
            insert->setObjectName(QStringLiteral("link-insert"));
            connect(insert, &QAction::triggered, this, [this, range, selectedText] {
                editLink(range, selectedText, QString(), QStringLiteral("Insert Link"));
            });
        }
    }
    const QList<QAction *> clipboardItems = clipboardMenuActions(menu);
    // Remembered before the insertion, since the separator must go between the clipboard items and
    // what was there. When the menu was empty, `first` is null, the items are appended and no
    // separator is needed.
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertActions(first, clipboardItems);
    if (first)
        menu->insertSeparator(first);
    // A misspelt word's suggestions come first, where the pointer is.
    if (m_textMenuItems) {
        const QList<QAction *> spelling = m_textMenuItems(viewportPoint, menu);
        if (!spelling.isEmpty()) {
            // Asked for again, because the first item is now a clipboard item.
            QAction *before = menu->actions().value(0);
            menu->insertActions(before, spelling);
            if (before)
                menu->insertSeparator(before);
        }
    }
    if (menu->actions().isEmpty()) {
        // A menu that was never shown is never closed, so WA_DeleteOnClose would not free it.
        delete menu;
        return false;
    }
    menu->popup(globalPos);
    return true;
}

// Only builds the menu and leaves showing it to the caller: showMenu first adds more items,
// longPress shows it as it is.
QMenu *LinkGestures::linkMenu(const FoundLink &link)
{
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!view || !m_watched)
        return nullptr;
    auto *menu = new QMenu(m_watched);
    menu->setObjectName(QStringLiteral("link-context-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(linkMenuActions(link.address, menu));
    if (!view->isReadOnly()) {
        menu->addAction(editLinkAction(menu, [this, link] {
            editLink(link.range, link.text, link.address, QStringLiteral("Edit Link"), link.title);
        }));
    }
    return menu;
}

void LinkGestures::longPress(const QPointF &viewportPoint, const QPoint &globalPos)
{
    if (imageMenu(viewportPoint, globalPos))
        return;
    DocumentView *view = m_view ? m_view() : nullptr;
    if (!view || !m_watched || !m_watched->isVisible())
        return;
    // Only right on a link: a finger that rests on plain text is reading.
    const std::optional<FoundLink> link = linkUnderPoint(*view, viewportPoint);
    if (!link)
        return;
    if (QMenu *menu = linkMenu(*link))
        menu->popup(globalPos);
}

// Returns true as soon as the point is on an image, even though the menu may come later or, if the
// window closes during the probe, not at all.
bool LinkGestures::imageMenu(const QPointF &viewportPoint, const QPoint &globalPos)
{
    DocumentView *view = m_view ? m_view() : nullptr;
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    if (!view || !window || !m_watched)
        return false;
    // Exactly on the image, not merely nearest to it.
    const std::optional<DocPosition> position = view->positionAtPoint(viewportPoint);
    if (!position)
        return false;
    const std::optional<QRectF> box = view->blockRect(position->blockId);
    // Block rectangles are in document coordinates, so the scroll position is added: y 50 in a
    // view scrolled by 300 is 350 in the document.
    const QPointF documentPoint(viewportPoint.x(), viewportPoint.y() + view->verticalScrollBar()->value());
    if (!box || !box->contains(documentPoint))
        return false;
    const BlockPtr block = view->editor().document().blockById(position->blockId);
    if (!block || block->kind() != BlockKind::Image)
        return false;
    const auto &image = static_cast<const ImageBlock &>(*block);
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    // The note's own path is passed along so that a relative image address can be resolved against
    // it.
    const images::ImageSource source = images::resolveImageSource(image.url(), editor ? editor->path() : std::nullopt);
    const auto *file = std::get_if<images::FileImageSource>(&source);
    // A relative image of an untitled note has no file to open or show.
    const std::optional<QString> localPath =
        file && !QDir::isRelativePath(file->path) ? std::optional<QString>(QDir::cleanPath(file->path)) : std::nullopt;

    // Made when it is shown: for a local image only after the probe of its folder.
    const auto build = [this, view = QPointer<DocumentView>(view),
                        picture = std::static_pointer_cast<const ImageBlock>(block), source, localPath,
                        window]() -> QMenu * {
        if (!m_watched || !view)
            return nullptr;
        auto *menu = new QMenu(m_watched);
        menu->setObjectName(QStringLiteral("image-context-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto addItem = [menu](const QString &text, const char *name) {
            QAction *action = menu->addAction(text);
            action->setObjectName(QString::fromLatin1(name));
            return action;
        };
        if (!view->isReadOnly()) {
            connect(addItem(QStringLiteral("Edit Image…"), "image-edit"), &QAction::triggered, this,
                    [this, id = picture->id(), url = picture->url(), alt = picture->altText()] {
                        editImage(id, url, alt);
                    });
        }
        connect(addItem(QStringLiteral("Copy Image Address"), "image-copy-address"), &QAction::triggered, this,
                [url = picture->url()] { QGuiApplication::clipboard()->setText(url); });
        // A local file opens by its path and a network image by its address. Any other source
        // leaves an empty URL, which disables Open Image below.
        const QUrl openable = localPath ? QUrl::fromLocalFile(*localPath)
                              : std::holds_alternative<images::NetworkImageSource>(source) ? QUrl(picture->url())
                                                                                           : QUrl();
        QAction *open = addItem(QStringLiteral("Open Image"), "image-open");
        open->setEnabled(openable.isValid() && !openable.isEmpty());
        connect(open, &QAction::triggered, this, [this, openable, window] {
            // A missing opener and one that reports failure both lead to the message, unless the
            // window has closed in the meantime.
            if (!(m_openers.openUrl && m_openers.openUrl(openable)) && window->isLive())
                window->showTransientMessage(cantOpenLinkText());
        });
        if (localPath) {
            connect(addItem(QStringLiteral("Show in File Manager"), "image-show-in-file-manager"), &QAction::triggered,
                    this, [this, path = *localPath, window]() -> void {
                        // The lambda captures nothing and takes everything as parameters, because
                        // a coroutine copies its parameters into its own frame while captures
                        // would die with the temporary lambda at the first suspension.
                        [](LinkOpeners openers, QString path, std::shared_ptr<CommandWindow> window) -> QCoro::Task<> {
                            try {
                                if (!openers.revealInFileManager)
                                    throw std::runtime_error("no file manager");
                                auto reveal = openers.revealInFileManager(path);
                                co_await reveal;
                            } catch (const std::exception &) {
                                if (window->isLive())
                                    window->showTransientMessage(cantOpenLinkText());
                            }
                        }(m_openers, path, window);
                    });
        }
        return menu;
    };
    if (localPath && m_imageAccess) {
        offerImageFolderAccess(m_imageAccess, m_watched, window, *localPath, globalPos, build);
    } else if (QMenu *menu = build()) {
        menu->popup(globalPos);
    }
    return true;
}

// Runs the image dialog and replaces the block with the answer. The block is identified by its id
// alone, so the strings given here only fill in the dialog.
void LinkGestures::editImage(QString blockId, QString address, QString description)
{
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    if (!window || !window->navigator())
        return;
    [](std::shared_ptr<CommandWindow> window, QString blockId, QString address, QString description) -> QCoro::Task<> {
        auto ask = showImageEditDialog(window->navigator(), address, description);
        const std::optional<ImageEdit> edit = co_await ask;
        // Taken after the dialog, so this is the editor the window has now, which need not be the
        // one the menu was opened on.
        const std::shared_ptr<editor::EditorController> editor = window->editor();
        if (!edit || !window->isLive() || !editor || editor->isDisposed())
            co_return;
        // The document may have changed while the dialog was up: only the same image is changed.
        const BlockPtr block = editor->document().blockById(blockId);
        const auto *image = block ? block->as<ImageBlock>() : nullptr;
        // Nothing is submitted when the block is gone, is no longer an image, or already has the
        // entered values.
        if (!image || (image->url() == edit->address && image->altText() == edit->description))
            co_return;
        // The new block takes over the old one's id and metadata, so only the address and
        // description entered in the dialog come from outside the document.
        editor->editor().submit(framework::makeRequest(framework::ReplaceBlockRequest(
            blockId,
            std::make_shared<ImageBlock>(blockId, edit->address, edit->description, std::nullopt, block->metadata()))));
    }(window, std::move(blockId), std::move(address), std::move(description));
}

// `title` is the dialog's heading, while `linkTitle` is the link's own title. Both are strings, so
// swapping them would compile.
void LinkGestures::editLink(DocRange range, QString text, QString address, QString title, QString linkTitle)
{
    askForLink(std::move(text), std::move(address), std::move(title), std::move(linkTitle),
               [range](editor::EditorController &editor, const LinkEdit &edit) { applyLinkEdit(editor, range, edit); });
}

// The shared path for link dialogs: asks, checks that window and editor are still usable, then
// calls `apply` at most once. Cancelling the dialog means that `apply` is not called.
void LinkGestures::askForLink(QString text, QString address, QString title, QString linkTitle,
                              std::function<void(editor::EditorController &editor, const LinkEdit &edit)> apply)
{
    const std::shared_ptr<CommandWindow> window = m_window ? m_window() : nullptr;
    if (!window || !window->navigator())
        return;
    [](std::shared_ptr<CommandWindow> window, QString text, QString address, QString title, QString linkTitle,
       std::function<void(editor::EditorController &, const LinkEdit &)> apply) -> QCoro::Task<> {
        auto ask = showLinkEditDialog(window->navigator(), text, address, title, linkTitle);
        const std::optional<LinkEdit> edit = co_await ask;
        const std::shared_ptr<editor::EditorController> editor = window->editor();
        if (!edit || !window->isLive() || !editor || editor->isDisposed())
            co_return;
        // `apply` gets the window's current editor, so it must itself check that its target still
        // exists there, as applyLinkEdit does with its range.
        apply(*editor, *edit);
    }(window, std::move(text), std::move(address), std::move(title), std::move(linkTitle), std::move(apply));
}

} // namespace nobrel::commands
