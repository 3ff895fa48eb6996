// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// One window's folder sidebar: which folder it shows, whether it is visible
// and how wide, the scanned tree with its expansion state, the row being
// renamed, and the file operations the sidebar offers. Open documents follow
// those operations in every window: a renamed or moved note keeps its editor
// under the new path, a trashed one is closed first.

#include "controller/editor_controller.h"
#include "folder_sidebar/file_tree.h"
#include "native/native_clients.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::folder_sidebar {

/// What the controller works with besides its preferences.
struct FolderSidebarCollaborators
{
    using EditorPtr = std::shared_ptr<editor::EditorController>;

    /// The host channels (folder bookmark and Trash).
    channel::BinaryMessenger *messenger = nullptr;
    /// The preferences, shared by all windows; must outlive the controller.
    QSettings *settings = nullptr;
    /// This window's editor.
    EditorPtr editor;
    /// The editors of all other open windows.
    std::function<QList<EditorPtr>()> otherEditors;
    /// Told the path of every file the sidebar creates (Open Recent records it).
    std::function<void(const QString &path)> onFileCreated;
    /// Points an editor at the new path of its file after a rename or a move,
    /// and lets the editor's listeners know. The default reopens the file at
    /// its new path; its edits were saved just before the move.
    std::function<QCoro::Task<>(EditorPtr editor, QString newPath)> relocate;
};

/// The sidebar of one window. Window state: visibility, width, the tree and
/// its expansion, the row being renamed. The preferences ("sidebarVisible",
/// "sidebarWidth", "sidebarFolderPath") are shared: the last writer wins and
/// other windows read them only when they are created.
///
/// Listings of more than one folder (loading, opening a folder, rescans) run
/// on the thread pool and replace the tree when they end; expanding one
/// folder lists just that level on the spot.
class FolderSidebarController : public QObject
{
    Q_OBJECT
public:
    inline static const QString visibleKey = QStringLiteral("sidebarVisible");
    inline static const QString widthKey = QStringLiteral("sidebarWidth");
    inline static const QString folderPathKey = QStringLiteral("sidebarFolderPath");
    static constexpr double minWidth = 160;
    static constexpr double maxWidth = 480;
    static constexpr double defaultWidth = 240;
    static constexpr int debounceMs = 300;

    /// Starts loading the stored state at once; `ready` completes after it.
    explicit FolderSidebarController(FolderSidebarCollaborators collaborators, QObject *parent = nullptr);
    ~FolderSidebarController() override;

    // --- state -------------------------------------------------------------

    const std::optional<QString> &rootPath() const { return m_rootPath; }
    bool isVisible() const { return m_visible; }
    double width() const { return m_width; }
    /// The tree of `rootPath`; null when there is no folder or it cannot be listed.
    const std::shared_ptr<FolderTreeNode> &root() const { return m_root; }
    const std::optional<QString> &renaming() const { return m_renaming; }
    bool isReady() const { return m_ready; }
    /// Completes once the stored state has been loaded.
    QCoro::Task<> ready();

    // --- operations ----------------------------------------------------------

    /// Shows `path`, remembers it and bookmarks it.
    QCoro::Task<> openFolder(QString path);
    /// Copies folder, visibility and width from another window's sidebar
    /// (nothing is stored), then lists and watches the folder.
    QCoro::Task<> adoptFrom(const FolderSidebarController &other);
    void toggleVisible();
    void setWidth(double width);
    /// Expands or collapses `folder`, listing it on its first expansion; a
    /// folder that cannot be listed stays collapsed.
    void toggleExpanded(FolderTreeNode &folder);
    /// Lists the tree afresh, keeping expanded folders expanded. `alsoExpand`
    /// expands more folders; `movedFrom`/`movedTo` carries the expansion of a
    /// renamed folder over to its new path.
    QCoro::Task<> rescan(QSet<QString> alsoExpand = {}, std::optional<QString> movedFrom = {},
                         std::optional<QString> movedTo = {});

    /// Creates "Untitled.md" (or "Untitled 2.md", …) in `folder`, opens it in
    /// this window (or saves the untitled document's text into it) and starts
    /// renaming it. Yields its path.
    QCoro::Task<QString> createFile(QString folder);
    /// Creates "New Folder" (or "New Folder 2", …) in `parent` and starts
    /// renaming it. Yields its path.
    QCoro::Task<QString> createFolder(QString parent);
    /// Renames the entry at `path` to `newName` (".md" is added to files that
    /// lack it); never replaces an existing entry. Yields the new path, or
    /// `path` when the name did not change.
    QCoro::Task<QString> rename(QString path, QString newName);
    /// Closes the documents inside the entry, then moves it to the Trash.
    QCoro::Task<> deleteEntry(QString path);
    void startRename(const QString &path);
    void cancelRename();
    void dispose();
    bool isDisposed() const { return m_disposed; }

    /// True when a name in `names` other than `currentName` equals `newName`
    /// ignoring case.
    static bool isNameTaken(const QStringList &names, const QString &currentName, const QString &newName);
    /// The first free path in `folder` among base+ext, "base 2"+ext, … (links
    /// followed, so a folder blocks a file name too).
    static QString uniquePath(const QString &folder, const QString &baseName, const QString &extension = {});
    /// The path with symbolic links resolved, or the cleaned path when that fails.
    static QString canonicalPath(const QString &path);

    /// The folders being watched now (for tests).
    QStringList watchedFolders() const;

Q_SIGNALS:
    void changed();
    void loaded();

private:
    QCoro::Task<> load();
    QCoro::Task<> scanRoot();
    void watchRoot();
    void updateWatchedFolders();
    void onFolderChanged();
    void notify();
    void persistVisible();
    QList<FolderSidebarCollaborators::EditorPtr> affectedEditors(const QString &path) const;

    FolderSidebarCollaborators m_collab;
    std::shared_ptr<native::NativeFolderBookmark> m_folderBookmark;
    std::shared_ptr<native::NativeTrash> m_trash;

    std::optional<QString> m_rootPath;
    bool m_visible = false;
    double m_width = defaultWidth;
    std::shared_ptr<FolderTreeNode> m_root;
    std::optional<QString> m_renaming;
    bool m_ready = false;
    bool m_disposed = false;

    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_debounce;
    /// Grows with every listing of the tree that starts; a listing that ends
    /// after a newer one started is dropped.
    quint64 m_scanGeneration = 0;
};

} // namespace nobrel::folder_sidebar
