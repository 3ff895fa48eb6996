// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The mouse side of links in the rendered document: the right-click menu
// (Open Link, Copy Link, Edit Link…, or Insert Link… elsewhere in text),
// Ctrl+click to open, the pointing hand while Ctrl is held over a link, and
// the address as a tooltip. Tables keep their own menu and get the link
// items from `linkMenuActions`.

#include "commands/link_edit_dialog.h"
#include "commands/link_opening.h"
#include "extension/editor_feature.h"
#include "framework/model/positions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace nobrel::framework {
class DocumentView;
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
};

/// The link under `viewportPoint` of `view`: the character at the position
/// there or the one before it, when the point lies on that character (with a
/// margin of 6 points). None between blocks, off the text or off links.
std::optional<FoundLink> linkUnderPoint(framework::DocumentView &view, const QPointF &viewportPoint);

/// Watches the document view of one window. View state only.
class LinkGestures : public QObject
{
    Q_OBJECT
public:
    using ViewGetter = std::function<framework::DocumentView *()>;
    using WindowGetter = std::function<std::shared_ptr<CommandWindow>()>;

    /// `screen` holds the view, which it may replace (a new document):
    /// the gestures follow the current one. `window` is the window the
    /// screen belongs to.
    LinkGestures(QWidget *screen, ViewGetter view, WindowGetter window, LinkOpeners openers);

    /// Opens `address` safely from this window.
    void open(const QString &address);
    /// "Open Link" and "Copy Link" for a link's address.
    QList<QAction *> linkMenuActions(const QString &address, QMenu *menu);
    /// The same items for a link in a block with a menu of its own (a table
    /// cell), and "Edit Link…" when the link can be replaced there and the
    /// document is not read-only.
    QList<QAction *> linkMenuActions(const editor::LinkMenuTarget &link, QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    bool showMenu(const QPoint &viewportPoint, const QPoint &globalPos);
    void editLink(framework::DocRange range, QString text, QString address, QString title);
    /// Shows the link dialog with `text` and `address`; once saved, hands its
    /// result to `apply` with the window's editor, while the window lives.
    void askForLink(QString text, QString address, QString title,
                    std::function<void(editor::EditorController &editor, const LinkEdit &edit)> apply);
    void updateCursor(const QPointF &viewportPoint, Qt::KeyboardModifiers modifiers);

    QPointer<QWidget> m_screen;
    ViewGetter m_view;
    WindowGetter m_window;
    LinkOpeners m_openers;
    QPointer<QWidget> m_watched;
    bool m_handCursor = false;
};

} // namespace nobrel::commands
