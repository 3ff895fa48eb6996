// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "folder_sidebar/folder_sidebar_controller.h"

#include "base/file_system_error.h"
#include "base/thread_pool_task.h"
#include "storage/document_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nobrel::folder_sidebar {

using native::FileOperationException;
using EditorPtr = FolderSidebarCollaborators::EditorPtr;

namespace {

// GCC 12 cannot compile QStringLiteral inside a coroutine body.
const QString kUntitled = QStringLiteral("Untitled");
const QString kMarkdownExtension = QStringLiteral(".md");
const QString kNewFolder = QStringLiteral("New Folder");
const QString kEmptyName = QStringLiteral("Name can't be empty.");
const QString kBadCharacters = QStringLiteral("Name can’t contain “/” or “:”.");
const QString kLeadingDot = QStringLiteral("Name can’t start with “.” — it would be hidden.");
// The message tails begin with the closing quote and follow `kOpenQuote` and a name, as in
// “Plan.md” already exists in this folder.
const QString kAlreadyExistsTail = QStringLiteral("” already exists in this folder.");
const QString kConflictTail =
    QStringLiteral("” changed outside this window while it had unsaved edits — choose which version to keep first.");
const QString kOpenQuote = QStringLiteral("“");

// Takes the error number as an argument, so callers can save `errno` before a later call
// overwrites it.
QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString joinPath(const QString &folder, const QString &name)
{
    // The root folder "/" already ends in a separator: "/" and "a.md" give "/a.md", "/n" and
    // "a.md" give "/n/a.md".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The separator is part of the prefix, so "/n/ab" does not count as inside "/n/a". The
    // comparison is textual; links must be resolved by the caller where they matter.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool existsFollowingLinks(const QString &path)
{
    struct stat info;
    // Any failure of `stat` counts as not existing, so a dangling link looks free here.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isDirectory(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString candidate(const QString &folder, const QString &baseName, const QString &extension, int n)
{
    // The number starts at the second attempt: "Untitled.md", then "Untitled 2.md", then "Untitled
    // 3.md".
    return joinPath(folder,
                    n == 1 ? baseName + extension : baseName + QLatin1Char(' ') + QString::number(n) + extension);
}

// Creates a new empty file or folder under the first free name. Creation
// never replaces anything: a name that turns out to be taken when creating
// (another program was quicker, or a dangling link) moves on to the next.
QString createUnique(const QString &folder, const QString &baseName, const QString &extension, bool directory)
{
    for (int n = 1;; ++n) {
        const QString path = candidate(folder, baseName, extension, n);
        if (existsFollowingLinks(path))
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        int error = 0;
        if (directory) {
            if (::mkdir(encoded.constData(), 0777) != 0)
                error = errno;
        } else {
            // `O_EXCL` makes the check and the creation one step: the call fails with `EEXIST` if
            // anything has the name, a dangling link included. `mkdir` behaves the same way.
            const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                error = errno;
            else
                ::close(fd);
        }
        if (error == EEXIST)
            continue;
        // Any other error ends the search; in a folder without write permission each further name
        // would fail too and the loop would not end.
        if (error != 0)
            throw FileOperationException(systemMessage(error));
        return path;
    }
}

bool sameFile(const QString &a, const QString &b)
{
    // `lstat` looks at the entries themselves, so a link and its target are different. Inode
    // numbers are unique within one device only, hence both are compared.
    struct stat first, second;
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0
           && ::lstat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Renames without ever replacing another entry. A change of case on a file
// system that ignores case finds the entry itself at the target; that is
// allowed.
void renameNoReplace(const QString &from, const QString &to, const QString &shownName)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // `EINVAL` comes from a file system that does not support the flag, `ENOSYS` from a kernel
    // without the call. Both fall through to a plain `rename`, as does a target that has the
    // source's own device and inode.
    if (error == EINVAL || error == ENOSYS || (error == EEXIST && sameFile(from, to))) {
        struct stat info;
        // The plain `rename` has no such flag, so the target is looked up first. `lstat` also
        // finds a dangling link there.
        if (error != EEXIST && ::lstat(target.constData(), &info) == 0)
            throw FileOperationException(kOpenQuote + shownName + kAlreadyExistsTail);
        if (::rename(source.constData(), target.constData()) == 0)
            return;
        error = errno;
    }
    // `ENOTEMPTY` is how a plain `rename` of a folder reports a non-empty folder at the target.
    if (error == EEXIST || error == ENOTEMPTY)
        throw FileOperationException(kOpenQuote + shownName + kAlreadyExistsTail);
    throw FileOperationException(systemMessage(error));
}

QStringList listNames(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw FileOperationException(systemMessage(errno));
    QStringList names;
    for (;;) {
        // `readdir` returns null both at the end and on an error; only `errno` tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    // Saved before `closedir`, which may change `errno`.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw FileOperationException(systemMessage(error));
    return names;
}

// Lists `folder` and, below it, every folder whose path is in `expand`.
// Plain values only, so it runs on the thread pool.
void expandListed(FolderTreeNode &folder, const QSet<QString> &expand)
{
    // The folder must have been listed already, since `children` is used without a check. A path
    // in `expand` is reached only if each folder between it and this one is in the set too.
    for (const FileTreeNodePtr &child : *folder.children) {
        auto *sub = dynamic_cast<FolderTreeNode *>(child.get());
        if (!sub || !expand.contains(sub->path))
            continue;
        try {
            // If the listing throws, nothing is assigned, so `children` stays empty and the folder
            // is listed again when it is next opened.
            sub->children = scanDirectory(sub->path);
        } catch (const std::exception &) {
            continue; // a folder that cannot be listed stays collapsed
        }
        sub->expanded = true;
        expandListed(*sub, expand);
    }
}

// Makes the expansion of `folder`'s sub-tree match `expanded`, listing folders
// that open for the first time; used on the UI thread for the few folders
// the user toggled while a listing ran.
void applyExpansion(FolderTreeNode &folder, const QSet<QString> &expanded)
{
    if (!folder.children)
        return;
    for (const FileTreeNodePtr &child : *folder.children) {
        auto *sub = dynamic_cast<FolderTreeNode *>(child.get());
        if (!sub)
            continue;
        const bool wanted = expanded.contains(sub->path);
        // Children listed earlier are reused, so the disk is read just for folders that have none
        // yet.
        if (wanted && !sub->children) {
            try {
                sub->children = scanDirectory(sub->path);
            } catch (const std::exception &) {
                continue;
            }
        }
        sub->expanded = wanted;
        if (wanted)
            applyExpansion(*sub, expanded);
    }
}

std::shared_ptr<FolderTreeNode> buildTree(const QString &rootPath, const QSet<QString> &expand)
{
    // Null stands for a root that is no folder or cannot be listed; the callers store it as having
    // no tree.
    if (!isDirectory(rootPath))
        return nullptr;
    // `cleanPath` drops a trailing separator, without which the name of "/n/notes/" would come out
    // empty.
    auto root = std::make_shared<FolderTreeNode>(rootPath, lastComponent(QDir::cleanPath(rootPath)));
    try {
        root->children = scanDirectory(rootPath);
    } catch (const std::exception &) {
        return nullptr;
    }
    // The root is expanded regardless of `expand`, and must have its children before
    // `expandListed` uses them.
    root->expanded = true;
    expandListed(*root, expand);
    return root;
}

void collectExpanded(const FolderTreeNode &folder, QSet<QString> &paths)
{
    if (!folder.children)
        return;
    for (const FileTreeNodePtr &child : *folder.children) {
        const auto *sub = dynamic_cast<const FolderTreeNode *>(child.get());
        // The walk stops at a collapsed folder, so folders left open below it are not collected
        // and a rescan rebuilds them collapsed.
        if (sub && sub->expanded) {
            paths.insert(sub->path);
            collectExpanded(*sub, paths);
        }
    }
}

QCoro::Task<> reopenAt(EditorPtr editor, QString newPath)
{
    // Used when no `relocate` is supplied. The current read-only state is passed on, so following
    // a rename does not make a protected document editable.
    QCoro::Task<> opening = editor->openFile(newPath, editor->isReadOnly());
    co_await opening;
}

// Runs an editor operation for the entry at `entryPath`; a conflict with the
// disk stops the whole file operation with a message naming the entry.
template<typename Operation>
QCoro::Task<> guarded(Operation operation, QString entryPath)
{
    // `operation` is held by value in the coroutine, which keeps what it captures alive until the
    // task has finished. Exceptions other than the conflict pass through unchanged.
    bool conflict = false;
    try {
        QCoro::Task<> running = operation();
        co_await running;
    } catch (const editor::DocumentConflictException &) {
        conflict = true;
    }
    if (conflict)
        throw FileOperationException(kOpenQuote + lastComponent(entryPath) + kConflictTail);
}

} // namespace

FolderSidebarController::FolderSidebarController(FolderSidebarCollaborators collaborators, QObject *parent)
    : QObject(parent), m_collab(std::move(collaborators)),
      m_folderBookmark(std::make_shared<native::NativeFolderBookmark>(m_collab.messenger)),
      m_trash(std::make_shared<native::NativeTrash>(m_collab.messenger))
{
    if (!m_collab.relocate)
        m_collab.relocate = &reopenAt;
    // Single shot: each `start` begins the wait anew, so a burst of changes on disk leads to one
    // rescan after the last of them.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { rescan(); });
    // The coroutine runs at once up to its first wait, so the stored visibility and width are in
    // place when the constructor returns; the tree follows later.
    load();
}

FolderSidebarController::~FolderSidebarController()
{
    // Silences `notify` for the rest of the teardown. Coroutines still waiting hold a guarded
    // pointer and find it null when they resume.
    m_disposed = true;
}

QCoro::Task<> FolderSidebarController::ready()
{
    // Without this check a call after loading would wait for a signal that has already been sent.
    if (m_ready)
        co_return;
    QPointer<FolderSidebarController> self(this);
    auto waiting = qCoro(this, &FolderSidebarController::loaded);
    co_await waiting;
}

void FolderSidebarController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> FolderSidebarController::load()
{
    QPointer<FolderSidebarController> self(this);
    QSettings *settings = m_collab.settings;
    m_visible = settings->value(visibleKey, false).toBool();
    bool numeric = false;
    const double stored = settings->value(widthKey).toDouble(&numeric);
    // A missing or non-numeric width takes the default; a number outside the limits is pulled to
    // the nearer one.
    m_width = numeric ? qBound(minWidth, stored, maxWidth) : defaultWidth;

    // The local copy of the shared pointer keeps the bookmark object alive during the wait, even
    // if the controller is destroyed.
    std::shared_ptr<native::NativeFolderBookmark> bookmark = m_folderBookmark;
    QCoro::Task<std::optional<QString>> asking = bookmark->getBookmarkedFolder();
    std::optional<QString> folder = co_await asking;
    // Every wait can see the controller destroyed or disposed, so this check has to come before
    // members are used again.
    if (!self || m_disposed)
        co_return;
    // The bookmark takes precedence; the plain path from the settings is used when there is none.
    if (!folder) {
        const QVariant path = settings->value(folderPathKey);
        if (path.isValid() && !path.toString().isEmpty())
            folder = path.toString();
    }
    // Opening a folder or adopting another window's while this ran wins.
    if (!m_rootPath)
        m_rootPath = folder;
    QCoro::Task<> scanning = scanRoot();
    co_await scanning;
    if (!self || m_disposed)
        co_return;
    watchRoot();
    notify();
    // Set before the signal, so a slot of `loaded` that calls `ready` gets through at once.
    m_ready = true;
    Q_EMIT loaded();
}

QCoro::Task<> FolderSidebarController::scanRoot()
{
    QPointer<FolderSidebarController> self(this);
    // Each scan takes a new number, shared with `rescan`. When two overlap, the older one finds a
    // different number after its wait and drops its result, whichever finishes first.
    const quint64 generation = ++m_scanGeneration;
    const std::optional<QString> rootPath = m_rootPath;
    std::shared_ptr<FolderTreeNode> tree;
    if (rootPath) {
        const QString path = *rootPath;
        QCoro::Task<std::shared_ptr<FolderTreeNode>> listing =
            editor::runOnThreadPool([path] { return buildTree(path, QSet<QString>()); });
        tree = co_await listing;
    }
    if (!self || generation != m_scanGeneration)
        co_return;
    // Without a root path the tree becomes null. Nothing is notified here; the callers do that
    // once the watcher is in place.
    m_root = tree;
    updateWatchedFolders();
}

void FolderSidebarController::watchRoot()
{
    // A rescan still pending belongs to the previous watcher and is dropped together with it.
    m_debounce.stop();
    m_watcher.reset();
    if (m_disposed || !m_root || !m_rootPath)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &FolderSidebarController::onFolderChanged);
    updateWatchedFolders();
}

// The root is watched, and so is every expanded folder: the platform's
// watch is not recursive, and a change inside a folder the user has open in
// the tree must show too.
void FolderSidebarController::updateWatchedFolders()
{
    // Without a watcher there is nothing to update, as during the first scan, which runs before
    // `watchRoot` has created one.
    if (!m_watcher)
        return;
    QSet<QString> wanted;
    if (m_root) {
        // `collectExpanded` reports sub-folders only, so the root is added separately.
        wanted.insert(m_root->path);
        collectExpanded(*m_root, wanted);
    }
    const QStringList current = m_watcher->directories();
    QStringList stale;
    for (const QString &path : current) {
        // `remove` tells whether the path was wanted and leaves only new ones in the set. With A
        // and B watched and A and C wanted, B becomes stale and C remains to be added.
        if (!wanted.remove(path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    if (!wanted.isEmpty())
        m_watcher->addPaths(QStringList(wanted.begin(), wanted.end()));
}

QStringList FolderSidebarController::watchedFolders() const
{
    return m_watcher ? m_watcher->directories() : QStringList();
}

void FolderSidebarController::onFolderChanged()
{
    if (!m_disposed)
        m_debounce.start();
}

QCoro::Task<> FolderSidebarController::openFolder(QString path)
{
    QPointer<FolderSidebarController> self(this);
    // Set before the first wait, so that a `load` still running sees a root and keeps its stored
    // one out.
    m_rootPath = path;
    m_visible = true;
    QCoro::Task<> scanning = scanRoot();
    co_await scanning;
    if (!self || m_disposed)
        co_return;
    watchRoot();
    notify();
    // Written after the scan and only if the controller is still alive. `load` falls back to this
    // path when it gets no bookmark.
    m_collab.settings->setValue(folderPathKey, path);
    m_collab.settings->setValue(visibleKey, true);
    std::shared_ptr<native::NativeFolderBookmark> bookmark = m_folderBookmark;
    QCoro::Task<> bookmarking = bookmark->bookmarkFolder(path);
    co_await bookmarking;
}

QCoro::Task<> FolderSidebarController::adoptFrom(const FolderSidebarController &other)
{
    QPointer<FolderSidebarController> self(this);
    // Copied before the first wait, because the other window's controller may be gone when this
    // one resumes.
    const std::optional<QString> rootPath = other.m_rootPath;
    const bool visible = other.m_visible;
    const double width = other.m_width;
    // The stored state must not land on top of the adopted one.
    QCoro::Task<> loading = ready();
    co_await loading;
    if (!self || m_disposed)
        co_return;
    m_rootPath = rootPath;
    m_visible = visible;
    m_width = width;
    QCoro::Task<> scanning = scanRoot();
    co_await scanning;
    if (!self || m_disposed)
        co_return;
    watchRoot();
    notify();
}

void FolderSidebarController::toggleVisible()
{
    m_visible = !m_visible;
    notify();
    m_collab.settings->setValue(visibleKey, m_visible);
}

void FolderSidebarController::setWidth(double width)
{
    m_width = qBound(minWidth, width, maxWidth);
    notify();
    // Stores the limited value, not the requested one.
    m_collab.settings->setValue(widthKey, m_width);
}

// `folder` has to be a node of the current tree. A rescan swaps in new nodes, and toggling an old
// one has no effect on what is shown or watched.
void FolderSidebarController::toggleExpanded(FolderTreeNode &folder)
{
    folder.expanded = !folder.expanded;
    // The first expansion lists the folder directly on the calling thread; later ones reuse the
    // children. If the listing fails, the folder falls back to collapsed.
    if (folder.expanded && !folder.children) {
        try {
            folder.children = scanDirectory(folder.path);
        } catch (const std::exception &) {
            folder.expanded = false;
        }
    }
    // A folder just opened must be watched and one just closed no longer, so this follows each
    // toggle.
    updateWatchedFolders();
    notify();
}

QCoro::Task<> FolderSidebarController::rescan(QSet<QString> alsoExpand, std::optional<QString> movedFrom,
                                              std::optional<QString> movedTo)
{
    // Without a tree there is no expansion to preserve and nothing to refresh; a first listing is
    // the work of `scanRoot`.
    if (!m_root || !m_rootPath || m_disposed)
        co_return;
    QPointer<FolderSidebarController> self(this);
    QSet<QString> expanded;
    collectExpanded(*m_root, expanded);
    if (movedFrom && movedTo) {
        QSet<QString> rewritten;
        for (const QString &path : std::as_const(expanded)) {
            // Moves expansion along with a renamed folder: from "/n/A" to "/n/B", the path
            // "/n/A/x" keeps "/x" and becomes "/n/B/x", while "/n/AB" is left alone.
            if (isSameOrInside(path, *movedFrom))
                rewritten.insert(*movedTo + path.mid(movedFrom->size()));
            else
                rewritten.insert(path);
        }
        expanded = rewritten;
    }
    expanded.unite(alsoExpand);

    // Taken after the expansion was read and before the wait, so any scan started later makes this
    // one give way.
    const quint64 generation = ++m_scanGeneration;
    const QString rootPath = *m_rootPath;
    QCoro::Task<std::shared_ptr<FolderTreeNode>> listing =
        editor::runOnThreadPool([rootPath, expanded] { return buildTree(rootPath, expanded); });
    std::shared_ptr<FolderTreeNode> tree = co_await listing;
    if (!self || m_disposed || generation != m_scanGeneration)
        co_return;
    // The user may have expanded or collapsed folders while the listing ran;
    // those choices carry over to the new tree.
    if (m_root && tree) {
        QSet<QString> now;
        // Read again from the tree on screen. The same rewriting and additions are applied as
        // before, so a difference from `expanded` can only come from what changed during the
        // listing.
        collectExpanded(*m_root, now);
        if (movedFrom && movedTo) {
            QSet<QString> rewritten;
            for (const QString &path : std::as_const(now))
                rewritten.insert(isSameOrInside(path, *movedFrom) ? *movedTo + path.mid(movedFrom->size()) : path);
            now = rewritten;
        }
        now.unite(alsoExpand);
        if (now != expanded)
            applyExpansion(*tree, now);
    }
    // A null tree is stored too; `updateWatchedFolders` then removes every watch.
    m_root = tree;
    updateWatchedFolders();
    notify();
}

QString FolderSidebarController::uniquePath(const QString &folder, const QString &baseName, const QString &extension)
{
    // Only looks for a free name and reserves nothing, unlike `createUnique`, so the name may be
    // taken by the time it is used.
    for (int n = 1;; ++n) {
        const QString path = candidate(folder, baseName, extension, n);
        if (!existsFollowingLinks(path))
            return path;
    }
}

bool FolderSidebarController::isNameTaken(const QStringList &names, const QString &currentName, const QString &newName)
{
    for (const QString &name : names) {
        // Case is ignored, so "plan.md" blocks "Plan.md" even where the file system would allow
        // both. The entry's own name is skipped, which permits changing just its case.
        if (name != currentName && name.compare(newName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FolderSidebarController::canonicalPath(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // Qt returns an empty string for a path that does not exist; the cleaned path stands in for
    // it.
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

QList<EditorPtr> FolderSidebarController::affectedEditors(const QString &path) const
{
    const QString entry = canonicalPath(path);
    QList<EditorPtr> editors;
    if (m_collab.editor)
        editors.append(m_collab.editor);
    if (m_collab.otherEditors) {
        for (const EditorPtr &other : m_collab.otherEditors()) {
            // The list of other editors may include this window's own, and an editor listed twice
            // would be saved or closed twice.
            if (other && !editors.contains(other))
                editors.append(other);
        }
    }
    QList<EditorPtr> affected;
    for (const EditorPtr &editor : editors) {
        // Both sides are resolved, so an editor that opened the note through a link is found as
        // well. For a folder, the editors of all documents below it match.
        if (!editor->isDisposed() && editor->path() && isSameOrInside(canonicalPath(*editor->path()), entry))
            affected.append(editor);
    }
    return affected;
}

QCoro::Task<QString> FolderSidebarController::createFile(QString folder)
{
    QPointer<FolderSidebarController> self(this);
    // A failure to create throws here, before the tree or an editor has been touched.
    const QString path = createUnique(folder, kUntitled, kMarkdownExtension, false);
    QSet<QString> expand;
    expand.insert(folder);
    QCoro::Task<> scanning = rescan(expand);
    co_await scanning;
    // The file exists by now, so its path is returned even though the controller is gone.
    if (!self)
        co_return path;
    EditorPtr editor = m_collab.editor;
    if (editor && !editor->isDisposed()) {
        // An untitled document with content is saved into the new file, so its text is not lost;
        // in any other case the editor opens the empty file.
        if (!editor->path() && editor->hasContent()) {
            QCoro::Task<> saving = editor->saveAs(path);
            co_await saving;
        } else {
            QCoro::Task<> opening = editor->openFile(path);
            co_await opening;
        }
    }
    if (!self)
        co_return path;
    if (m_collab.onFileCreated)
        m_collab.onFileCreated(path);
    // Comes last, after the rescan, so that the new entry has a row in which the name can be
    // edited.
    startRename(path);
    co_return path;
}

QCoro::Task<QString> FolderSidebarController::createFolder(QString parent)
{
    QPointer<FolderSidebarController> self(this);
    const QString path = createUnique(parent, kNewFolder, QString(), true);
    QSet<QString> expand;
    expand.insert(parent);
    QCoro::Task<> scanning = rescan(expand);
    co_await scanning;
    if (self)
        startRename(path);
    co_return path;
}

QCoro::Task<QString> FolderSidebarController::rename(QString path, QString newName)
{
    QPointer<FolderSidebarController> self(this);
    // Every check on the name comes before the first wait and before any change, so a refused name
    // leaves disk and editors as they were.
    QString name = newName.trimmed();
    if (name.isEmpty())
        throw FileOperationException(kEmptyName);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        throw FileOperationException(kBadCharacters);
    if (name.startsWith(QLatin1Char('.')))
        throw FileOperationException(kLeadingDot);
    // "Plan" typed for a note becomes "Plan.md", while "plan.MD" is accepted as it stands. A
    // folder keeps the name as typed.
    if (!isDirectory(path) && !name.endsWith(kMarkdownExtension, Qt::CaseInsensitive))
        name += kMarkdownExtension;

    const QString parent = QFileInfo(path).path();
    const QString target = joinPath(parent, name);
    // An unchanged name ends the rename here, without saving any editor or touching the disk.
    if (target == path) {
        cancelRename();
        co_return path;
    }
    // Read from disk rather than from the tree, so hidden files and other entries the sidebar
    // leaves out count as well.
    const QStringList names = listNames(parent);
    if (isNameTaken(names, lastComponent(path), name))
        throw FileOperationException(kOpenQuote + name + kAlreadyExistsTail);

    // Resolved while the entry still exists under its old name; the same holds for finding the
    // affected editors.
    const QString entry = canonicalPath(path);
    const QList<EditorPtr> affected = affectedEditors(path);
    // All documents are saved before the entry moves. A conflict in one of them throws with the
    // entry still at its old path.
    for (const EditorPtr &editor : affected) {
        QCoro::Task<> saving = guarded([editor] { return editor->saveNow(); }, path);
        co_await saving;
    }
    renameNoReplace(path, target, name);

    // Every window's document inside the entry moves with it.
    auto relocate = m_collab.relocate;
    // The loop uses local copies only, so the remaining editors follow the entry even if the
    // controller is destroyed during one of these waits.
    for (const EditorPtr &editor : affected) {
        if (!editor->path())
            continue;
        const QString current = canonicalPath(*editor->path());
        const QString moved = current == entry ? target : joinPath(target, current.mid(entry.size() + 1));
        QCoro::Task<> following = relocate(editor, moved);
        co_await following;
    }
    if (!self)
        co_return target;
    m_renaming.reset();
    // Passing the old and the new path keeps folders that were open below a renamed folder open
    // under its new name.
    QCoro::Task<> scanning = rescan(QSet<QString>(), path, target);
    co_await scanning;
    co_return target;
}

QCoro::Task<> FolderSidebarController::deleteEntry(QString path)
{
    QPointer<FolderSidebarController> self(this);
    // Determined while the entry is still on disk, since resolving links needs it to exist.
    const QList<EditorPtr> affected = affectedEditors(path);
    // Editors are closed before the entry goes to the trash, so none of them can write it back
    // afterwards. A conflict stops the deletion at this point.
    for (const EditorPtr &editor : affected) {
        QCoro::Task<> closing = guarded([editor] { return editor->closeFile(); }, path);
        co_await closing;
    }
    std::shared_ptr<native::NativeTrash> trash = m_trash;
    QCoro::Task<> trashing = trash->trash(path);
    co_await trashing;
    if (!self)
        co_return;
    // Also ends the rename of something inside a deleted folder, whose row disappears with it.
    if (m_renaming && isSameOrInside(*m_renaming, path))
        m_renaming.reset();
    QCoro::Task<> scanning = rescan();
    co_await scanning;
}

void FolderSidebarController::startRename(const QString &path)
{
    m_renaming = path;
    notify();
}

void FolderSidebarController::cancelRename()
{
    // A name field may still report here after `dispose`; the state is then left alone.
    if (m_disposed)
        return;
    m_renaming.reset();
    notify();
}

void FolderSidebarController::dispose()
{
    // Ends all activity while the object itself lives on: waiting coroutines check this flag when
    // they resume, and neither the timer nor the watcher can start a new rescan.
    m_disposed = true;
    m_debounce.stop();
    m_watcher.reset();
}

} // namespace nobrel::folder_sidebar
