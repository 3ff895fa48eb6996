// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// One level of a real folder.
#include "base/file_system_error.h"
#include "folder_sidebar/file_tree.h"

#include "../images/in_process_host.h"

#include <gtest/gtest.h>

using namespace nobrel::folder_sidebar;

namespace {

// Turns a listing into strings such as "d:alpha" or "f:A.md", so one comparison checks kind, name
// and order together.
QStringList labels(const FileTreeNodeList &nodes)
{
    QStringList result;
    for (const FileTreeNodePtr &node : nodes)
        result.append((dynamic_cast<FolderTreeNode *>(node.get()) ? QStringLiteral("d:") : QStringLiteral("f:"))
                      + node->name);
    return result;
}

} // namespace

TEST(FileTreeTest, ListsFoldersThenNotesSortedIgnoringCase)
{
    nobrel::testing::InProcessHost host;
    // Just three of these are listed: "b.md", "A.md" and "README.MD", whose ending matches
    // whatever its case. Hidden files and other endings, "x.markdown" among them, are left out.
    for (const char *file : {"b.md", "A.md", "c.txt", ".hidden.md", "README.MD", "notes.md.bak", "x.markdown"})
        host.write(QString::fromLatin1(file));
    for (const char *folder : {"Zeta", "alpha", ".git", "empty"})
        host.mkdir(QString::fromLatin1(folder));
    // QFile::link takes the target first and the new link second. A link counts as what it leads
    // to, so one is listed as a folder and one as a note, while the link to nothing is left out.
    QFile::link(host.path(QStringLiteral("alpha")), host.path(QStringLiteral("link-to-folder")));
    QFile::link(host.path(QStringLiteral("A.md")), host.path(QStringLiteral("link.md")));
    QFile::link(host.path(QStringLiteral("nowhere")), host.path(QStringLiteral("dangling.md")));

    const FileTreeNodeList nodes = scanDirectory(host.path());
    // A case-sensitive sort would put "Zeta" before "alpha" and "README.MD" before "b.md".
    EXPECT_EQ(labels(nodes), (QStringList{"d:alpha", "d:empty", "d:link-to-folder", "d:Zeta", "f:A.md", "f:b.md",
                                          "f:link.md", "f:README.MD"}));
    // Paths as listed, links not resolved; folders arrive unlisted and collapsed.
    EXPECT_EQ(nodes[2]->path, host.path(QStringLiteral("link-to-folder")));
    const auto *folder = dynamic_cast<FolderTreeNode *>(nodes[0].get());
    ASSERT_TRUE(folder);
    // Children without a value mean that the folder has not been read yet, which differs from an
    // empty list for a folder with nothing in it.
    EXPECT_FALSE(folder->children.has_value());
    EXPECT_FALSE(folder->expanded);
}

TEST(FileTreeTest, AFolderThatIsGoneRaisesInsteadOfListingNothing)
{
    nobrel::testing::InProcessHost host;
    // The two cases must stay distinct for callers: a missing folder throws, while an existing
    // folder without entries gives an empty list.
    EXPECT_THROW(scanDirectory(host.path(QStringLiteral("gone"))), nobrel::editor::FileSystemError);
    EXPECT_TRUE(scanDirectory(host.mkdir(QStringLiteral("empty"))).isEmpty());
}
