// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Image sources, probing and folder rules, on real files where the disk
// matters.
#include "images/image_source.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace nobrel::images;
using nobrel::framework::BlockList;
using nobrel::framework::EditorDocument;
using nobrel::framework::ImageBlock;
using nobrel::framework::ParagraphBlock;
using nobrel::testing::awaitTask;

namespace {

// Flattens the variant into one string, so that a table row can state both the kind of source and
// its address or path. Anything that is neither network nor file reads as unsupported.
QString describe(const ImageSource &source)
{
    if (const auto *network = std::get_if<NetworkImageSource>(&source))
        return QStringLiteral("network ") + network->url;
    if (const auto *file = std::get_if<FileImageSource>(&source))
        return QStringLiteral("file ") + file->path;
    return QStringLiteral("unsupported");
}

// Numbers the blocks img0, img1 and so on, so two images with the same URL still have distinct
// ids.
EditorDocument documentWithImages(const QStringList &urls)
{
    BlockList blocks;
    int n = 0;
    for (const QString &url : urls)
        blocks.append(std::make_shared<ImageBlock>(QStringLiteral("img%1").arg(n++), url));
    return EditorDocument(blocks);
}

} // namespace

TEST(ImageSourceTest, ResolvesEachKindOfSource)
{
    const std::optional<QString> doc = QStringLiteral("/Users/me/notes/n.md");
    // Relative sources lose their query or fragment, are percent-decoded and are joined to the
    // note's folder: "img/a%20b.png?v=2" gives "/Users/me/notes/img/a b.png". A percent sign that
    // starts no escape stays, and so does "%FF", which does not decode to valid UTF-8. The ".." is
    // kept at this stage, and without a document the path stays relative.
    const struct
    {
        QString source;
        std::optional<QString> document;
        QString expected;
    } cases[] = {
        {"https://example.com/a.png", doc, "network https://example.com/a.png"},
        {"HTTP://example.com/a.png", doc, "network HTTP://example.com/a.png"},
        {"file:///Users/me/a%20b.png", doc, "file /Users/me/a b.png"},
        {"file://localhost/tmp/a.png", doc, "file /tmp/a.png"},
        {"file://server/share/a.png", doc, "unsupported"},
        {"ftp://example.com/a.png", doc, "unsupported"},
        {"data:image/png;base64,AAAA", doc, "unsupported"},
        {"//example.com/a.png", doc, "unsupported"},
        {"img/a%20b.png?v=2", doc, "file /Users/me/notes/img/a b.png"},
        {"img/a.png#frag", doc, "file /Users/me/notes/img/a.png"},
        {"100%.png", doc, "file /Users/me/notes/100%.png"},
        {"/abs/x.png", doc, "file /abs/x.png"},
        {"../up/x.png", doc, "file /Users/me/notes/../up/x.png"},
        {"img/a.png", std::nullopt, "file img/a.png"},
        {"caf%C3%A9.png", doc, "file /Users/me/notes/café.png"},
        {"bad%FF.png", doc, "file /Users/me/notes/bad%FF.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(resolveImageSource(c.source, c.document)), c.expected) << c.source.toStdString();
}

TEST(ImageSourceTest, LocalImagePathsAreNormalizedAndDistinct)
{
    EditorDocument document = documentWithImages({"a.png", "./a.png", "https://x/y.png", "sub/../b.png", "a.png"});
    // A block that is not an image, placed between the images, has to be passed over.
    document.insertBlock(1, std::make_shared<ParagraphBlock>(QStringLiteral("p"), nobrel::framework::StyledText()));
    // Five sources leave two paths: "a.png", "./a.png" and the repeat share one, "sub/../b.png"
    // gives the other, and the web address has no local path. They come in order of first
    // appearance.
    EXPECT_EQ(localImagePaths(document, QStringLiteral("/n/doc.md")), (QStringList{"/n/a.png", "/n/b.png"}));
}

TEST(ImageSourceTest, UnreadableFoldersAreCollapsed)
{
    const EditorDocument document =
        documentWithImages({"/a/one.png", "/a/two.png", "/a/b/three.png", "/c/ok.png", "/d/four.png"});
    QStringList probed;
    // The closure has a name because a coroutine lambda reaches its captures through the closure
    // object, which must outlive the task. The path is taken by value so that the coroutine keeps
    // its own copy.
    ImageProbe probe = [&probed](QString path) -> QCoro::Task<ImageReadState> {
        probed.append(path);
        co_return path.startsWith(QLatin1String("/c/")) ? ImageReadState::readable : ImageReadState::denied;
    };
    // "/a/b" is refused too but lies under "/a", which already covers it; "/c" is readable and
    // drops out.
    EXPECT_EQ(awaitTask(unreadableImageFolders(document, std::nullopt, probe)), (QStringList{"/a", "/d"}));
    // Each file is probed, even "/a/two.png" after its folder has been refused once.
    EXPECT_EQ(probed.size(), 5);
}

TEST(ImageSourceTest, CollapseComparesWholeComponents)
{
    // "/a/bc" starts with the text "/a/b" but is its sibling, so it stays; "/a/b/c" is inside and
    // goes, as does the duplicate.
    EXPECT_EQ(collapseFolders({"/a/bc", "/a/b", "/a/b/c", "/a/b"}), (QStringList{"/a/bc", "/a/b"}));
    // A parent removes a child listed before it. The root already ends in a slash, so adding
    // another to build a prefix would match nothing.
    EXPECT_EQ(collapseFolders({"/x", "/"}), (QStringList{"/"}));
}

TEST(ImageSourceTest, ProbesRealFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.png"));
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement. It stays empty: the probe asks whether a file can be read, not whether it holds a
    // picture.
    QFile(file).open(QIODevice::WriteOnly);
    QFile::link(dir.path(), dir.filePath(QStringLiteral("folder-link")));
    EXPECT_EQ(awaitTask(probeImageFile(file)), ImageReadState::readable);
    EXPECT_EQ(awaitTask(probeImageFile(dir.path())), ImageReadState::missing);
    // The link is followed to the folder behind it, and a folder counts as missing, not as denied.
    EXPECT_EQ(awaitTask(probeImageFile(dir.filePath(QStringLiteral("folder-link")))), ImageReadState::missing);
    EXPECT_EQ(awaitTask(probeImageFile(dir.filePath(QStringLiteral("none.png")))), ImageReadState::missing);
    // Permission bits never stop root, so the refusals come through the seam.
    for (const auto &[error, expected] :
         {std::pair{EACCES, ImageReadState::denied}, {EPERM, ImageReadState::denied}, {EIO, ImageReadState::missing}}) {
        // The file exists and is readable, so the result can only come from the error code handed
        // in. Only the two permission errors mean denied; an I/O error counts as missing.
        EXPECT_EQ(probeImageFileNow(file, [e = error](const QString &) { return e; }), expected);
    }
}

TEST(ImageSourceTest, CanonicalFormResolvesLinksAndPrivateAliases)
{
    QTemporaryDir dir;
    const QString real = QFileInfo(dir.path()).canonicalFilePath();
    QDir(real).mkdir(QStringLiteral("real"));
    QFile::link(real + QStringLiteral("/real"), real + QStringLiteral("/alias"));
    EXPECT_EQ(canonical(real + QStringLiteral("/alias/")), real + QStringLiteral("/real"));
    // Nothing exists at this path, so the prefix has to be removed from the text without help from
    // the disk.
    EXPECT_EQ(canonical(QStringLiteral("/private/var/nope/x")), QStringLiteral("/var/nope/x"));
    EXPECT_EQ(canonical(QStringLiteral("/private/tmp")), QStringLiteral("/tmp"));
    EXPECT_EQ(canonical(QStringLiteral("/private/data/x")), QStringLiteral("/private/data/x"));
    // "variable" merely begins with "var"; the alias applies to a whole component, so this path is
    // left alone.
    EXPECT_EQ(canonical(QStringLiteral("/private/variable")), QStringLiteral("/private/variable"));
    EXPECT_EQ(canonical(QStringLiteral("/nope/a/../b")), QStringLiteral("/nope/b"));
}
