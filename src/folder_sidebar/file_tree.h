// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The sidebar's tree of one folder: sub-folders and the Markdown notes in
// them, listed one level at a time. Nodes are plain values owned by the tree
// and keep no reference to their parents, so a whole new tree can be built
// off the UI thread and swapped in.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace nobrel::folder_sidebar {

/// An entry of the tree. `path` is as the listing gave it (symbolic links not
/// resolved); `name` is its last component, the row label and sort key.
class FileTreeNode
{
public:
    virtual ~FileTreeNode() = default;
    QString path;
    QString name;

protected:
    FileTreeNode(QString path, QString name) : path(std::move(path)), name(std::move(name)) {}
};

using FileTreeNodePtr = std::shared_ptr<FileTreeNode>;
using FileTreeNodeList = QList<FileTreeNodePtr>;

/// A folder. `children` is none until the folder has been listed; listed
/// children stay while the folder is collapsed.
class FolderTreeNode : public FileTreeNode
{
public:
    FolderTreeNode(QString path, QString name) : FileTreeNode(std::move(path), std::move(name)) {}
    std::optional<FileTreeNodeList> children;
    bool expanded = false;
};

/// A Markdown note.
class FileLeafNode : public FileTreeNode
{
public:
    FileLeafNode(QString path, QString name) : FileTreeNode(std::move(path), std::move(name)) {}
};

/// Lists one level of `directory`: folders first, then ".md" files (any
/// case), each group sorted by lower-cased name; hidden entries (a leading
/// ".") and everything else are left out. Symbolic links count as what they
/// point to; dangling ones are skipped. Throws `editor::FileSystemError` when
/// the directory cannot be listed. Blocking; safe on any thread.
FileTreeNodeList scanDirectory(const QString &directory);

} // namespace nobrel::folder_sidebar
