// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The folder sidebar on screen: a toolbar, the tree of the controller's folder
// as an indented list, the inline rename field, the context menu, the Trash
// confirmation and the drag handle on the right edge.
//
// The view keeps no sidebar state of its own: the tree, the expansion, the
// width and the row being renamed all live in the window's
// `FolderSidebarController`, and the view rebuilds its rows whenever the
// controller notifies. View state is only what a widget needs: the last row
// clicked (for the double click that renames), the open note's path and the
// keyboard's row.

#include "folder_sidebar/file_tree.h"
#include "folder_sidebar/folder_rename_field.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QModelIndex;
class QStackedWidget;
class QToolButton;

namespace nobrel::folder_sidebar {

class FolderSidebarController;
class FolderTreeRows;
class FolderTreeList;

/// The sidebar panel of one window, over that window's controller. The
/// window connects `openRequested` and `openInNewWindowRequested`, tells it
/// the open note with `setCurrentPath` and shows it while the controller is
/// visible.
class FolderSidebarView : public QWidget
{
    Q_OBJECT
public:
    /// Width of the invisible handle on the right edge that resizes the panel.
    static constexpr int resizeHandleWidth = 8;
    /// Space left free under the list.
    static constexpr int bottomSpace = 25;
    /// Two clicks on one row closer than this start renaming it.
    static constexpr int renameClickMs = 300;

    /// `controller` must outlive the view.
    explicit FolderSidebarView(FolderSidebarController &controller, QWidget *parent = nullptr);

    /// The panel's background for a window palette: a step from the
    /// editor's page (its base colour), darker in a dark theme, so that the
    /// two read as neighbours rather than as a black well beside grey.
    static QColor backgroundFor(const QPalette &palette);
    /// Behind the row of the note shown (and a selected row without focus).
    static QColor currentRowFor(const QPalette &palette);
    ~FolderSidebarView() override;

    /// The note shown in this window: its row is highlighted and becomes the
    /// keyboard's row. None for an untitled document.
    void setCurrentPath(const std::optional<QString> &path);
    const std::optional<QString> &currentPath() const { return m_currentPath; }
    /// Empty space above the toolbar (where a transparent title bar's
    /// buttons sit); 0 by default.
    void setTopInset(int inset);

    /// The rows shown now, as the tree's paths in order (for tests and
    /// accessibility).
    QStringList rowPaths() const;
    /// The list widget holding the rows.
    QListView *list() const;
    /// The name field of the row being renamed, if any.
    FolderRenameField *renameField() const { return m_renameField; }

Q_SIGNALS:
    /// Open `path` in this window.
    void openRequested(const QString &path);
    /// Open `path` in a new window.
    void openInNewWindowRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class FolderTreeList;

    void rebuild();
    void syncRenameField();
    void placeRenameField();
    void placeResizeHandle();
    /// Where New File and New Folder create: the selected folder, the
    /// folder of the selected note, else the root.
    QString selectedFolder() const;
    /// Makes the row of `path` the keyboard's row.
    void selectRow(const QString &path);
    void followCurrentPath();
    std::shared_ptr<FileTreeNode> nodeAt(const QModelIndex &index) const;

    // Row gestures, from the mouse and the keyboard.
    void clickRow(const QModelIndex &index, Qt::KeyboardModifiers modifiers);
    void activateRow(const QModelIndex &index);
    void showContextMenu(const QModelIndex &index, const QPoint &globalPos);
    void confirmTrash(const std::shared_ptr<FileTreeNode> &node);
    void createIn(const QString &folder, bool folderNotFile);

    /// Runs `operation`; a `FileOperationException` becomes a dialog titled
    /// `title` with the message, unless the view is gone by then.
    void guarded(QString title, std::function<QCoro::Task<>()> operation);

    FolderSidebarController &m_controller;
    QWidget *m_topInset = nullptr;
    QToolButton *m_newFileButton = nullptr;
    QToolButton *m_newFolderButton = nullptr;
    QToolButton *m_hideButton = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    FolderTreeList *m_list = nullptr;
    FolderTreeRows *m_rows = nullptr;
    QWidget *m_resizeHandle = nullptr;
    QPointer<FolderRenameField> m_renameField;

    std::optional<QString> m_currentPath;
    /// The last row clicked and when, for the double click that renames.
    std::optional<QString> m_lastClickPath;
    QElapsedTimer m_lastClick;
};

} // namespace nobrel::folder_sidebar
