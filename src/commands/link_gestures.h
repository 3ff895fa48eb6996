// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The mouse, touch and pen side of links in the rendered document: the
// right-click menu (Open Link, Copy Link, Edit Link…, or Insert Link…
// elsewhere in text), the same menu on a long press over a link, Ctrl+click
// to open, the pointing hand while Ctrl is held over a link, and the title
// and address as a tooltip. Over an image whose folder cannot be read, the
// right click and the long press offer to grant access to that folder
// instead. Tables keep their own menu and get the link items from
// `linkMenuActions`.

#include "commands/link_edit_dialog.h"
#include "commands/link_long_press.h"
#include "commands/link_opening.h"
#include "extension/editor_feature.h"
#include "framework/model/positions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeyEvent;
class QMenu;

namespace nobrel::framework {
class DocumentView;
}
namespace nobrel::images {
class ImageAccessController;
}

namespace nobrel::editor {
class EditorController;
}

namespace nobrel::commands {

class CommandWindow;

/// A link span found in a text block.
struct FoundLink
{
    framework::DocRange range;
    QString address;
    QString text;
    /// The link's title; empty when it has none.
    QString title;
};

/// The tooltip of a link, as rich text with everything escaped: the title
/// on the first line and the address on the second, or the address alone
/// when the link has no title (or a title that only repeats the address).
QString linkToolTip(const QString &address, const QString &title);

/// The link under `viewportPoint` of `view`: the character at the position
/// there or the one before it, when the point lies on that character (with a
/// margin of 6 points). None between blocks, off the text or off links.
std::optional<FoundLink> linkUnderPoint(framework::DocumentView &view, const QPointF &viewportPoint);

/// What the link command (Ctrl+K) edits at `selection`: the link that holds
/// the caret or the whole selection, or else the selected text of one text
/// block (none at a bare caret) with an empty address, for a new link. None
/// across blocks, in code and off text (a table's cells have their menu).
std::optional<FoundLink> linkAtSelection(const framework::EditorDocument &document,
                                         const framework::DocSelection &selection);

/// Asks for the link at the selection of `window`'s document in the link
/// dialog (inserting one when there is none) and applies it; nothing where
/// `linkAtSelection` finds no place or the document is read-only.
QCoro::Task<> editLinkAtSelection(std::shared_ptr<CommandWindow> window);

/// Watches the document view of one window. View state only.
class LinkGestures : public QObject
{
    Q_OBJECT
public:
    using ViewGetter = std::function<framework::DocumentView *()>;
    using WindowGetter = std::function<std::shared_ptr<CommandWindow>()>;

    /// `screen` holds the view, which it may replace (a new document):
    /// the gestures follow the current one. `window` is the window the
    /// screen belongs to. Without `imageAccess` images get no menu.
    LinkGestures(QWidget *screen, ViewGetter view, WindowGetter window, LinkOpeners openers,
                 images::ImageAccessController *imageAccess = nullptr);

    /// Items put first in the text's context menu (the spelling items over
    /// a misspelt word), made for that menu; none leaves the menu as it is.
    using TextMenuItems = std::function<QList<QAction *>(const QPoint &viewportPoint, QMenu *menu)>;
    void setTextMenuItems(TextMenuItems items) { m_textMenuItems = std::move(items); }

    /// Opens `address` safely from this window.
    void open(const QString &address);
    /// "Open Link" and "Copy Link" for a link's address.
    QList<QAction *> linkMenuActions(const QString &address, QMenu *menu);
    /// The same items for a link in a block with a menu of its own (a table
    /// cell), and "Edit Link…" when the link can be replaced there and the
    /// document is not read-only.
    QList<QAction *> linkMenuActions(const editor::LinkMenuTarget &link, QMenu *menu);
    /// "Cut", "Copy", "Paste", "Paste as Plain Text" and "Select All" with
    /// their keys, for the document of this window, each disabled where it
    /// cannot act (nothing selected, nothing to paste, a read-only note),
    /// then a divider. Made for `menu`.
    QList<QAction *> clipboardMenuActions(QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    bool showMenu(const QPoint &viewportPoint, const QPoint &globalPos);
    /// The menu of a link found under the pointer; null when it would be empty.
    QMenu *linkMenu(const FoundLink &link);
    void longPress(const QPointF &viewportPoint, const QPoint &globalPos);
    /// True when the point lies on an image: its menu is then shown ("Edit
    /// Image…", "Copy Image Address", "Open Image" and, for a local file,
    /// "Show in File Manager"), led by an item asking for access to the
    /// image's folder when a probe finds it unreadable.
    bool imageMenu(const QPointF &viewportPoint, const QPoint &globalPos);
    /// Asks for an image's new address and description and puts them in place.
    void editImage(QString blockId, QString address, QString description);
    void editLink(framework::DocRange range, QString text, QString address, QString title, QString linkTitle = {});
    /// The "Edit Link…" item of a link's menu, in text and in table cells alike.
    QAction *editLinkAction(QMenu *menu, std::function<void()> edit);
    /// Shows the link dialog with `text` and `address`; once saved, hands its
    /// result to `apply` with the window's editor, while the window lives.
    void askForLink(QString text, QString address, QString title, QString linkTitle,
                    std::function<void(editor::EditorController &editor, const LinkEdit &edit)> apply);
    void updateCursor(const QPointF &viewportPoint, Qt::KeyboardModifiers modifiers);
    /// Ctrl went down or up: the pointer shape follows at once where the
    /// pointer rests.
    void keyChanged(const QKeyEvent &event);
    /// Back to the text pointer when the hand shows.
    void dropHand();

    QPointer<QWidget> m_screen;
    ViewGetter m_view;
    WindowGetter m_window;
    LinkOpeners m_openers;
    QPointer<images::ImageAccessController> m_imageAccess;
    QPointer<QWidget> m_watched;
    /// The view itself (the viewport's parent), which has the keys.
    QPointer<QWidget> m_watchedView;
    /// The screen's window, which hears of keys the focused control left
    /// alone and of losing the focus to another window.
    QPointer<QWidget> m_watchedWindow;
    LinkLongPressListener *m_longPress;
    TextMenuItems m_textMenuItems;
    /// Where the pointer rests over the viewport, if it does.
    std::optional<QPointF> m_pointer;
    bool m_handCursor = false;
};

} // namespace nobrel::commands
