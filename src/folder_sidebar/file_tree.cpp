// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "folder_sidebar/file_tree.h"

#include "base/file_system_error.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace nobrel::folder_sidebar {

namespace {

// Lists one directory level as tree nodes, folders ahead of Markdown files. The scan classifies
// raw entries into two lists, pairing each node with its lower-cased name so sorting compares
// ready-made keys. Each list is sorted by itself, then its nodes are moved into the result. A
// failure to open or read the directory throws, so a partial listing is not returned.
struct Entry
{
    QString key; // the lower-cased name
    FileTreeNodePtr node;
};

// Setting bit 0x20 lower-cases an ASCII letter, so "a.MD" and "a.md" both pass. The length test
// keeps the three index expressions inside the name.
bool hasMarkdownExtension(const char *name, size_t length)
{
    return length >= 3 && name[length - 3] == '.' && (name[length - 2] | 0x20) == 'm'
           && (name[length - 1] | 0x20) == 'd';
}

void sortByKey(std::vector<Entry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
}

} // namespace

FileTreeNodeList scanDirectory(const QString &directory)
{
    const QByteArray encoded = QFile::encodeName(directory);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        const int error = errno;
        throw editor::FileSystemError(QString::fromLocal8Bit(std::strerror(error)), directory, error);
    }
    const int dirFd = ::dirfd(dir);
    const QString prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    std::vector<Entry> folders;
    std::vector<Entry> files;
    for (;;) {
        // A null result means either the end or an error, and errno alone tells them apart, so it
        // is cleared before the call.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            if (error != 0) {
                ::closedir(dir);
                throw editor::FileSystemError(QString::fromLocal8Bit(std::strerror(error)), directory, error);
            }
            break;
        }
        const char *rawName = entry->d_name;
        // This drops "." and ".." along with hidden entries.
        if (rawName[0] == '.')
            continue;
        const size_t length = std::strlen(rawName);
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        // Links and file systems that do not fill in the type need a stat
        // that follows the link; a dangling link fails it and is skipped.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dirFd, rawName, &info, 0) != 0)
                continue;
            isFolder = S_ISDIR(info.st_mode);
            isFile = S_ISREG(info.st_mode);
        }
        if (!isFolder && !(isFile && hasMarkdownExtension(rawName, length)))
            continue;
        // The raw bytes are borrowed from the directory entry, so they must be decoded before the
        // next read reuses it.
        const QString name = QFile::decodeName(QByteArray::fromRawData(rawName, int(length)));
        if (isFolder)
            folders.push_back({name.toLower(), std::make_shared<FolderTreeNode>(prefix + name, name)});
        else
            files.push_back({name.toLower(), std::make_shared<FileLeafNode>(prefix + name, name)});
    }
    ::closedir(dir);
    sortByKey(folders);
    sortByKey(files);
    FileTreeNodeList nodes;
    nodes.reserve(int(folders.size() + files.size()));
    for (Entry &entry : folders)
        nodes.append(std::move(entry.node));
    for (Entry &entry : files)
        nodes.append(std::move(entry.node));
    return nodes;
}

} // namespace nobrel::folder_sidebar
