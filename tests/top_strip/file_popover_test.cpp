// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The file popover: renaming through the sidebar controller, tags through
// the host's real handlers into the file's extended attribute, and the
// failures the user is shown.
#include "strip_fixture.h"

#include "top_strip/file_popover.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <sys/mount.h>
#include <sys/xattr.h>

using namespace nobrel::top_strip;
using namespace nobrel::top_strip::testing;
using nobrel::editor::testing::run;

namespace {

// Drives the file popover as a user would: it is opened from the strip's title, text is typed into
// its fields, and Return, Escape or a click outside ends it. Results are read from outside the
// popover, from the files on disk, the editor's path and the extended attribute that holds the
// tags. Loading and saving finish later than the key press, so the tests poll with waitFor before
// they check. One helper replaces the tag services with failing ones, and a separate fixture puts
// the note on a disk without extended attributes.
const char tagsAttribute[] = "user.xdg.tags";

/// The tags attribute as another program reads it, or nothing when absent.
std::optional<QByteArray> tagsOnDisk(const QString &path)
{
    char buffer[4096];
    // A value larger than the buffer makes the call fail, and any failure is reported as no tags,
    // not just a missing attribute.
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), tagsAttribute, buffer, sizeof buffer);
    if (size < 0)
        return std::nullopt;
    // The size is passed on because the value has no NUL at its end.
    return QByteArray(buffer, int(size));
}

TEST(ParseTagsTest, TrimsAndDropsEmptyAndRepeatedPieces)
{
    // The first text splits into five pieces: the third repeats the first and the fourth is empty,
    // which leaves three. Case counts, so work and Work are different tags. Inner spaces stay, as
    // in "two words".
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("work, Work ,work,,urgent"),
         {QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("urgent")}},
        {QString(), {}},
        {QStringLiteral(" , ,"), {}},
        {QStringLiteral("two words, été"), {QStringLiteral("two words"), QStringLiteral("été")}},
    };
    for (const auto &[text, tags] : cases)
        EXPECT_EQ(parseTags(text), tags) << text.toStdString();
}

TEST(ExplainRenameFailureTest, PermissionFailuresPointToOpeningTheFolder)
{
    const QString explanation = QStringLiteral(
        "Nobrel can only rename notes in folders you have opened. Use File > Open Folder… to open this note’s "
        "folder, then rename it here again.");
    EXPECT_EQ(FilePopover::explainRenameFailure(QStringLiteral("Operation not permitted")), explanation);
    // The phrase is found in any case and anywhere in the message, even behind a file name. The
    // last check shows that other messages come back unchanged.
    EXPECT_EQ(FilePopover::explainRenameFailure(QStringLiteral("The file “a.md”: PERMISSION DENIED")), explanation);
    EXPECT_EQ(FilePopover::explainRenameFailure(QStringLiteral("“b.md” already exists in this folder.")),
              QStringLiteral("“b.md” already exists in this folder."));
}

class FilePopoverTest : public StripFixture
{
protected:
    /// Whether the test folder's disk holds extended attributes, as the
    /// tags tests need (tmpfs and ext4 do; some overlays do not).
    bool diskHoldsTags() const
    {
        // The probe is written to the note itself under a name other than the tags attribute, so
        // it never appears among the tags a test reads back.
        return ::setxattr(QFile::encodeName(notePath).constData(), "user.nobrel-probe", "1", 1, 0) == 0;
    }

    // Returns null when no popover is open or its content is of another type. Otherwise it waits
    // until the tags have been loaded, so that text typed by a test is not overtaken by the load.
    FilePopover *openFromTitle()
    {
        click(strip->titleWidget());
        AnchoredPopover *layer = openPopover();
        if (!layer)
            return nullptr;
        auto *popover = qobject_cast<FilePopover *>(layer->content());
        if (popover) {
            EXPECT_TRUE(waitFor([&] { return popover->tagsLoaded(); }));
        }
        return popover;
    }

    /// Replaces a field's text as the user would: select all, type.
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Typing replaces the selection, but an empty text sends no keys at all, so clearing the
        // field needs Backspace.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    QString errorText(FilePopover *popover) const
    {
        return popover->findChild<QLabel *>(QStringLiteral("file-popover-error"))->text();
    }
};

TEST_F(FilePopoverTest, OpensWithTheNameSelectedTheTagsAndTheFolder)
{
    if (!diskHoldsTags())
        GTEST_SKIP() << "the temporary folder's disk holds no extended attributes";
    // 10 is the length of the text without its closing NUL, which would otherwise become part of
    // the last tag.
    ASSERT_EQ(::setxattr(QFile::encodeName(notePath).constData(), tagsAttribute, "alpha,beta", 10, 0), 0);
    showStrip();
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), FilePopover::popoverWidth);
    // Focus may arrive after the popover is open, and the selection checked below belongs to the
    // focused field.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == popover->nameField(); }));
    EXPECT_EQ(popover->nameField()->text(), QStringLiteral("note.md"));
    EXPECT_EQ(popover->nameField()->selectedText(), QStringLiteral("note.md"));
    // Stored with bare commas, shown with a space after each one.
    EXPECT_EQ(popover->tagsField()->text(), QStringLiteral("alpha, beta"));
    EXPECT_EQ(popover->tagsField()->placeholderText(), QStringLiteral("Add tags"));
    EXPECT_EQ(popover->findChild<QLabel *>(QStringLiteral("file-popover-where"))->toolTip(), QStringLiteral("notes"));

    // A window closed with the popover open takes it along.
    window.reset();
    // Carries out pending deleteLater calls now, so that trouble in tearing down the popover shows
    // up inside this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FilePopoverTest, ReturnWritesTheTagsWhereOtherProgramsReadThem)
{
    if (!diskHoldsTags())
        GTEST_SKIP() << "the temporary folder's disk holds no extended attributes";
    showStrip();
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    retype(popover->tagsField(), QStringLiteral("work, Work ,work,,urgent"));
    QTest::keyClick(popover->tagsField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    // Read as soon as the popover is gone, so the write has to be complete before it closes. The
    // stored form has no spaces after the commas.
    EXPECT_EQ(tagsOnDisk(notePath), QByteArray("work,Work,urgent"));
    EXPECT_TRUE(QFile::exists(notePath)) << "the name was left alone";

    popover = openFromTitle();
    EXPECT_EQ(popover->tagsField()->text(), QStringLiteral("work, Work, urgent"));
    retype(popover->tagsField(), QString());
    QTest::keyClick(popover->tagsField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    // Accepts either a removed attribute or one left empty, since both mean no tags.
    EXPECT_EQ(tagsOnDisk(notePath).value_or(QByteArray()), QByteArray()) << "clearing the field removes every tag";
}

TEST_F(FilePopoverTest, RenamingMovesTheFileAndTheWindowFollows)
{
    showStrip();
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    // The outer spaces are trimmed and the missing .md is added, which gives renamed.md.
    retype(popover->nameField(), QStringLiteral("  renamed  "));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    const QString renamed = host.path(QStringLiteral("notes/renamed.md"));
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_FALSE(QFile::exists(notePath));
    EXPECT_EQ(editor->path(), renamed);
    EXPECT_EQ(strip->title(), QStringLiteral("renamed.md"));
}

TEST_F(FilePopoverTest, BlankOrUnchangedNamesCloseWithoutTouchingTheFile)
{
    showStrip();
    // The third name lacks the extension; completed to note.md it equals the current name and so
    // counts as unchanged.
    for (const QString &name : {QStringLiteral("   "), QStringLiteral("note.md"), QStringLiteral("note")}) {
        FilePopover *popover = openFromTitle();
        ASSERT_NE(popover, nullptr);
        retype(popover->nameField(), name);
        QTest::keyClick(popover->nameField(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; })) << name.toStdString();
        EXPECT_EQ(editor->path(), notePath);
        // Compares the whole listing, which would also reveal a copy or a stray file next to the
        // note.
        EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{QStringLiteral("note.md")});
    }
}

TEST_F(FilePopoverTest, AFailedRenameStaysOpenUntilASecondClickOutside)
{
    // The name has to be in use before the rename is tried, as that is what makes it fail.
    host.write(QStringLiteral("notes/taken.md"));
    showStrip();
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    retype(popover->nameField(), QStringLiteral("taken.md"));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popover->error().has_value(); }));
    EXPECT_EQ(errorText(popover), QStringLiteral("“taken.md” already exists in this folder."));
    EXPECT_TRUE(popover->findChild<QLabel *>(QStringLiteral("file-popover-error"))->isVisible());
    ASSERT_NE(openPopover(), nullptr);

    // The user may fix the name; here they give up with a click outside.
    clickAt(window.get(), content->geometry().center());
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    EXPECT_EQ(editor->path(), notePath);
    EXPECT_TRUE(QFile::exists(notePath));
}

TEST_F(FilePopoverTest, AClickOutsideSavesAndEscapeDoesNot)
{
    if (!diskHoldsTags())
        GTEST_SKIP() << "the temporary folder's disk holds no extended attributes";
    showStrip();
    FilePopover *popover = openFromTitle();
    retype(popover->tagsField(), QStringLiteral("kept"));
    // The click lands on the window's content, outside the popover, and must save just as Return
    // does.
    clickAt(window.get(), content->geometry().center());
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    EXPECT_EQ(tagsOnDisk(notePath), QByteArray("kept"));

    popover = openFromTitle();
    retype(popover->tagsField(), QStringLiteral("dropped"));
    retype(popover->nameField(), QStringLiteral("dropped"));
    QTest::keyClick(popover->nameField(), Qt::Key_Escape);
    // Checked without waiting: Escape has nothing to save and closes at once.
    EXPECT_EQ(openPopover(), nullptr);
    // Gives a save that should not have started the time to reach the disk, where the next checks
    // would see it.
    QTest::qWait(50);
    EXPECT_EQ(tagsOnDisk(notePath), QByteArray("kept"));
    EXPECT_EQ(editor->path(), notePath);
}

TEST_F(FilePopoverTest, ClosesWhenTheWindowOpensAnotherFile)
{
    const QString other = host.write(QStringLiteral("notes/other.md"), "other");
    showStrip();
    ASSERT_NE(openFromTitle(), nullptr);
    run(editor->openFile(other));
    EXPECT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
}

/// A host whose tag service fails as the system's does on some disks.
struct FailingTagsHost
{
    FailingTagsHost()
    {
        host.services.readTags = [](const QString &, QStringList *) -> nobrel::runner::ServiceError {
            return QStringLiteral("unreadable");
        };
        host.services.writeTags = [](const QString &, const QStringList &) -> nobrel::runner::ServiceError {
            return QStringLiteral("The tags of “note.md” couldn’t be saved.");
        };
        // Comes after both handlers are replaced.
        host.attach();
    }
    nobrel::testing::InProcessHost host;
};

TEST_F(FilePopoverTest, UnreadableTagsDisableTheFieldAndRenamingStillWorks)
{
    // The finder talks to this host, while the note stays in the fixture's own folder. Tag calls
    // therefore fail and the rename can still succeed.
    FailingTagsHost failing;
    TopStripInputs inputs;
    inputs.finder = std::make_shared<nobrel::native::NativeFinder>(failing.host.messenger());
    showStrip(inputs);
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    // Loaded and available are separate states: openFromTitle() has seen the load end, but it
    // ended in an error.
    EXPECT_FALSE(popover->tagsAvailable());
    EXPECT_FALSE(popover->tagsField()->isEnabled());
    EXPECT_EQ(popover->tagsField()->placeholderText(), QStringLiteral("Tags unavailable"));
    retype(popover->nameField(), QStringLiteral("still.md"));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    EXPECT_TRUE(QFile::exists(host.path(QStringLiteral("notes/still.md"))));
}

TEST_F(FilePopoverTest, UnwritableTagsShowTheErrorAndKeepTheName)
{
    FailingTagsHost failing;
    // Reading now succeeds, so the field is enabled and a new tag can be typed; writing still
    // fails. An empty ServiceError means success.
    failing.host.services.readTags = [](const QString &, QStringList *tags) -> nobrel::runner::ServiceError {
        *tags = QStringList{QStringLiteral("old")};
        return std::nullopt;
    };
    // The handlers are attached again because readTags was replaced after the constructor had
    // attached the first set.
    failing.host.attach();
    TopStripInputs inputs;
    inputs.finder = std::make_shared<nobrel::native::NativeFinder>(failing.host.messenger());
    showStrip(inputs);
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    retype(popover->tagsField(), QStringLiteral("new"));
    // Both fields are changed, so the unchanged path checked at the end proves that a failed tag
    // write also holds back the rename.
    retype(popover->nameField(), QStringLiteral("other name"));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popover->error().has_value(); }));
    EXPECT_EQ(errorText(popover), QStringLiteral("The tags of “note.md” couldn’t be saved."));
    // The field goes back to the tags that are stored, not the ones that could not be saved.
    EXPECT_EQ(popover->tagsField()->text(), QStringLiteral("old"));
    EXPECT_TRUE(QFile::exists(notePath));
    EXPECT_EQ(editor->path(), notePath);
}

/// A disk that cannot hold extended attributes at all: a ramfs, mounted
/// for the test where the test may mount (it runs as root in CI).
class NoAttributesDiskTest : public StripFixture
{
protected:
    NoAttributesDiskTest() : StripFixture(false)
    {
        mountPoint = host.mkdir(QStringLiteral("ramfs"));
        // Mounting needs privileges, so a refusal is only remembered here and the test then skips
        // itself.
        mounted = ::mount("none", QFile::encodeName(mountPoint).constData(), "ramfs", 0, nullptr) == 0;
    }
    ~NoAttributesDiskTest() override
    {
        // The window goes first and the file is closed next, because a disk with files still in
        // use cannot be unmounted.
        window.reset();
        run(editor->closeFile());
        if (mounted)
            ::umount(QFile::encodeName(mountPoint).constData());
    }
    QString mountPoint;
    bool mounted = false;
};

TEST_F(NoAttributesDiskTest, ShowsTagsUnavailable)
{
    if (!mounted)
        GTEST_SKIP() << "cannot mount a ramfs here";
    // The path lies below the mount point, so the note is created on the ramfs and not on the disk
    // underneath.
    const QString note = host.write(QStringLiteral("ramfs/plain.md"), "# Plain");
    run(editor->openFile(note));
    showStrip();
    click(strip->titleWidget());
    ASSERT_NE(openPopover(), nullptr);
    auto *popover = qobject_cast<FilePopover *>(openPopover()->content());
    ASSERT_TRUE(waitFor([&] { return popover->tagsLoaded(); }));
    EXPECT_FALSE(popover->tagsField()->isEnabled());
    EXPECT_EQ(popover->tagsField()->placeholderText(), QStringLiteral("Tags unavailable"));
}

} // namespace

TEST_F(FilePopoverTest, ASecondReturnStaysWithTheClosedPopoverAndNeverReachesTheWindow)
{
    showStrip();
    // Focus is placed in the content before the popover opens, so that there is a known place for
    // it to return to.
    content->setFocus();
    const QString before = content->toPlainText();
    FilePopover *popover = openFromTitle();
    ASSERT_NE(popover, nullptr);
    // The name is unchanged, so this Return just closes the popover.
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return openPopover() == nullptr; }));
    // The focus is back where it was, but the same key pressed again at
    // once (the person pressed Return twice) does not act there.
    EXPECT_EQ(QApplication::focusWidget(), content);
    // Sent to the content itself, which already has the focus; the text must stay the same because
    // the key is held off for a short time after closing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(content->toPlainText(), before);
    // A moment later Return is the window's again.
    QTest::qWait(500);
    QTest::keyClick(content, Qt::Key_Return);
    // The second half matters as much: if the key stayed blocked, the user could no longer start a
    // new line.
    EXPECT_NE(content->toPlainText(), before);
}
