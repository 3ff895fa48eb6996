// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Files dropped from a file manager and pictures pasted from a screenshot
// tool, through real drop events on the view and the real clipboard.
#include "screen_fixture.h"

#include "app/window_dialogs.h"
#include "controller/image_import.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nobrel::app;
using namespace nobrel::app::screentest;

namespace {

// Builds files in temporary folders, offers them to the editor as drag events or clipboard
// contents, and checks the note's Markdown, the folders on disk and any message shown. DropFixture
// answers the editor's outside questions (which note to open, which image folder, what time it is,
// where to save) from its own members, so that a test sets or reads them between drops. Each drop
// sends the enter event first and the drop event only when that was accepted. A shown message has
// to be taken before the next one is looked for.
QString writePicture(const QString &path, Qt::GlobalColor colour = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A picture that really decodes, however small; the colour changes the bytes, so two pictures
    // saved under one name can be told apart.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    // Not ASSERT_TRUE: a fatal assertion needs a function that returns void.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The bytes go in unchanged whatever the suffix says, which is how a .png holding plain text is
// made.
QString writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A missing file gives an empty array, so a comparison means something only when the other side is
// known to hold bytes.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct DropFixture : Fixture
{
    explicit DropFixture(const QByteArray &markdown) : Fixture(markdown)
    {
        // The actions capture `this` and read the members at each call. A test can therefore
        // change `imageFolder` or `savePath` after construction and the next drop sees it.
        EditorDrops::Actions actions;
        actions.openNote = [this](const QString &path) { openedNotes << path; };
        actions.imageFolder = [this] { return imageFolder; };
        // A fixed clock makes the names of pasted pictures predictable: this moment becomes
        // "2027-01-05 061500".
        actions.now = [] { return QDateTime(QDate(2027, 1, 5), QTime(6, 15, 0)); };
        // Stands in for the save dialog and answers at once; an empty `savePath` means that no
        // place was chosen.
        actions.pickSaveLocation = [this](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return savePath; };
        screen->setDropActions(actions);
    }

    /// Drags `files` over the view and drops them at the caret place of
    /// block `block`, offset `offset`; answers whether the drag was taken.
    bool drop(const QStringList &files, int block = 0, int offset = 0)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        return dropData(data, block, offset);
    }
    // Sends both events straight to the viewport at the caret's place. `data` must outlive the
    // call, since the events hold only a pointer to it.
    bool dropData(const QMimeData &data, int block, int offset)
    {
        const QString id = controller->document().blockAt(block)->id();
        // The caret rectangle is dereferenced unchecked, so the block must be laid out and the
        // offset must lie in its text. In "before after", offset 12 is the end.
        const QPoint point = view()->caretRectFor({id, NodePosition::text(offset)})->center().toPoint();
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &enter);
        // As in a real drag, a target that refuses the enter event gets no drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &dropped);
        // Runs the event loop so that work the drop has started can go on before the caller looks
        // at the note.
        QTest::qWait(20);
        return dropped.isAccepted();
    }
    /// The text of the message or question shown, closing it; empty when none.
    QString takeMessage()
    {
        QTest::qWait(20);
        // The pointer turns null when the dialog is destroyed, which is what the wait below
        // watches for.
        QPointer<ChoiceDialog> dialog = screen->findChild<ChoiceDialog *>();
        if (!dialog)
            return QString();
        QStringList texts;
        // The texts are collected before the dialog is rejected, as its labels go with it.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        // The dialog goes once answered.
        dialog->reject();
        // Without this wait a second call could find the dialog that was just answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 2000));
        return texts.join(u' ');
    }
    QString noteFolder() const { return QFileInfo(path).absolutePath(); }

    QStringList openedNotes;
    QString imageFolder;
    std::optional<QString> savePath;
    // Apart from the note's folder, so that a copied file and a linked one end up in visibly
    // different places.
    QTemporaryDir elsewhere;
};

TEST(EditorDropsTest, DroppedPicturesAreCopiedBesideTheNoteAndNeverOverwriteOne)
{
    DropFixture f("before after");
    const QString shot = writePicture(f.elsewhere.filePath(QStringLiteral("Downloads/my shot.png")));
    // Dropped after the text: the picture follows it.
    ASSERT_TRUE(f.drop({shot}, 0, 12));
    // The alt text is the file name without its suffix; in the link the space becomes %20.
    EXPECT_EQ(f.markdown(), QStringLiteral("before after\n\n![my shot](assets/my%20shot.png)"));
    EXPECT_EQ(contentsOf(f.noteFolder() + QStringLiteral("/assets/my shot.png")), contentsOf(shot));

    // Another picture of the same name gets a number; the first stays.
    const QString first = contentsOf(shot);
    writePicture(shot, Qt::blue);
    f.drop({shot}, 0, 0);
    EXPECT_EQ(contentsOf(f.noteFolder() + QStringLiteral("/assets/my shot.png")), first);
    EXPECT_EQ(contentsOf(f.noteFolder() + QStringLiteral("/assets/my shot 2.png")), contentsOf(shot));
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("![my shot 2](assets/my%20shot%202.png)")))
        << f.markdown().toStdString();

    // The preference names the folder.
    f.imageFolder = QStringLiteral("pictures");
    f.drop({shot}, 0, 0);
    // No number this time: names are compared within the target folder, and "pictures" holds no
    // "my shot.png" yet.
    EXPECT_TRUE(QFileInfo::exists(f.noteFolder() + QStringLiteral("/pictures/my shot.png")));
    EXPECT_EQ(f.takeMessage(), QString());
}

TEST(EditorDropsTest, NotesOpenOtherFilesAreLinkedAndLargeDropsAreBounded)
{
    DropFixture f("text");
    const QString note = writeText(f.elsewhere.filePath(QStringLiteral("other.md")), "# Other");
    const QString report = writeText(f.elsewhere.filePath(QStringLiteral("report [v2].pdf")), "%PDF-1.4");
    // Named like a picture but not decodable, so it is expected to be linked like any other file,
    // not copied.
    const QString fake = writeText(f.elsewhere.filePath(QStringLiteral("fake.png")), "not a picture");
    f.drop({note}, 0, 4);
    EXPECT_EQ(f.openedNotes, QStringList{note});
    EXPECT_EQ(f.markdown(), QStringLiteral("text"));

    // Copied in a file manager and pasted: as if dropped at the caret.
    f.placeCaret(0, NodePosition::text(4));
    // The clipboard takes ownership of the data, so nothing here deletes it.
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(report), QUrl::fromLocalFile(fake)});
    QGuiApplication::clipboard()->setMimeData(copied);
    f.controller->paste();
    QTest::qWait(20);
    // Links are written relative to the note, so the expected text starts with the way from its
    // folder to the other one.
    const QString up = QDir(f.noteFolder()).relativeFilePath(f.elsewhere.path());
    // The label keeps its brackets, while the link encodes them: "report [v2].pdf" becomes
    // report%20%5Bv2%5D.pdf. The first link joins the text at the caret, the second gets a
    // paragraph of its own.
    EXPECT_EQ(f.markdown(), QStringLiteral("text[report [v2].pdf](") + up
                                + QStringLiteral("/report%20%5Bv2%5D.pdf)\n\n[fake.png](") + up
                                + QStringLiteral("/fake.png)"));
    EXPECT_FALSE(QFileInfo::exists(f.noteFolder() + QStringLiteral("/assets"))) << "nothing was copied";

    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << report;
    const QString before = f.markdown();
    f.drop(many, 0, 0);
    // Each link holds "](" once, so the count rises by exactly the limit: from 2 to 52, with the
    // 50 the message names. The same file given many times counts each time.
    EXPECT_EQ(f.markdown().count(QStringLiteral("](")),
              before.count(QStringLiteral("](")) + nobrel::editor::kMaxDroppedFiles);
    EXPECT_TRUE(f.takeMessage().contains(QStringLiteral("Only the first 50 of the 500 dropped files were added.")));
}

TEST(EditorDropsTest, AReadOnlyNoteTakesNothingAndSaysWhy)
{
    DropFixture f("keep");
    f.controller->setReadOnly(true);
    QTest::qWait(10);
    f.drop({writePicture(f.elsewhere.filePath(QStringLiteral("a.png")))}, 0, 2);
    EXPECT_TRUE(f.takeMessage().contains(QStringLiteral("read-only")));
    QMimeData text;
    text.setText(QStringLiteral("dropped"));
    f.dropData(text, 0, 2);
    EXPECT_TRUE(f.takeMessage().contains(QStringLiteral("read-only")));
    EXPECT_EQ(f.markdown(), QStringLiteral("keep"));
    // The refusal has to come before the copy, or a picture no note mentions would be left behind.
    EXPECT_FALSE(QFileInfo::exists(f.noteFolder() + QStringLiteral("/assets")));
}

TEST(EditorDropsTest, DroppedTextAndHtmlGoInWhereTheyAreDropped)
{
    DropFixture f("one two");
    QMimeData page;
    page.setHtml(QStringLiteral("<b>bold</b>"));
    // Offset 4 lies between the space and "two", so the bold text lands there with no space after
    // it.
    f.dropData(page, 0, 4);
    EXPECT_EQ(f.markdown(), QStringLiteral("one **bold**two"));
}

TEST(EditorDropsTest, AnUntitledNoteIsSavedFirst)
{
    DropFixture f("");
    awaitTask(f.controller->closeFile());
    QTest::qWait(10);
    // The rest tests nothing unless the note really has no path.
    ASSERT_FALSE(f.controller->path());
    const QString shot = writePicture(f.elsewhere.filePath(QStringLiteral("shot.png")));

    // Declined: nothing happens.
    f.drop({shot}, 0, 0);
    // `savePath` is still empty, and takeMessage() rejects the question, which counts as
    // declining.
    EXPECT_TRUE(f.takeMessage().contains(QStringLiteral("needs a place on disk")));
    EXPECT_FALSE(f.controller->path());

    const QString saved = f.dir.filePath(QStringLiteral("new/untitled.md"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    f.savePath = saved;
    f.drop({shot}, 0, 0);
    QTest::qWait(20);
    auto *question = f.screen->findChild<ChoiceDialog *>();
    ASSERT_TRUE(question);
    auto *save = question->findChild<QPushButton *>(QStringLiteral("drop-save-first"));
    ASSERT_TRUE(save);
    // Only now is the save location asked for. The note is saved there and the waiting drop goes
    // on, which takes several turns of the event loop, hence the wait for the result.
    save->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f.markdown().contains(QStringLiteral("![shot](assets/shot.png)")); }, 5000))
        << f.markdown().toStdString();
    EXPECT_EQ(f.controller->path(), saved);
    // The picture belongs beside the newly saved note, so its folder follows the chosen path.
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath(QStringLiteral("new/assets/shot.png"))));
}

TEST(EditorDropsTest, PastedPictureDataIsWrittenAsAPastedImageAndBadDataIsRefused)
{
    DropFixture f("a");
    f.placeCaret(0, NodePosition::text(1));
    QByteArray png;
    {
        // The inner scope ends the buffer before `png` is read.
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const auto offer = [](const QByteArray &bytes) {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    offer(png);
    f.controller->paste();
    QTest::qWait(20);
    const QString name = QStringLiteral("Pasted image 2027-01-05 061500.png");
    // Compared byte for byte: the clipboard's PNG data must arrive on disk unchanged.
    EXPECT_EQ(contentsOf(f.noteFolder() + QStringLiteral("/assets/") + name), png);
    EXPECT_EQ(
        f.markdown(),
        QStringLiteral("a\n\n![Pasted image 2027-01-05 061500](assets/Pasted%20image%202027-01-05%20061500.png)"));
    // The clock has not moved, so the second paste wants the same name and gets " 2".
    f.controller->paste();
    QTest::qWait(20);
    EXPECT_TRUE(QFileInfo::exists(f.noteFolder() + QStringLiteral("/assets/Pasted image 2027-01-05 061500 2.png")));

    const QString before = f.markdown();
    // One has a valid PNG signature but 104,857,608 bytes in all, the other is small but no
    // picture. Both must be refused with a message and leave the note alone.
    for (const QByteArray &bad : {QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100 * 1024 * 1024, 'x'),
                                  QByteArray("<html>not a picture</html>")}) {
        offer(bad);
        f.controller->paste();
        EXPECT_TRUE(f.takeMessage().contains(QStringLiteral("image"))) << bad.size();
        EXPECT_EQ(f.markdown(), before);
    }
    // The two good pastes; a refused one leaves no file.
    EXPECT_EQ(QDir(f.noteFolder() + QStringLiteral("/assets")).entryList(QDir::Files).size(), 2);
}

} // namespace
