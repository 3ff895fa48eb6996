// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Opening links safely, and the link dialog.
#include "commands/link_edit_dialog.h"
#include "commands/link_opening.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"
#include "fake_command_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::commands;
using nobrel::commands::testing::FakeCommandWindow;
using nobrel::editor::testing::writeFile;
using nobrel::testing::awaitTask;

// Each row of the table is one click on a link. openLink gets a fake window and two openers that
// only write down what they are asked for, and the records are joined with "; " into one string
// that must equal the row's expected text. Because the whole string is compared, an extra action
// fails a row just as a missing one does.
TEST(LinksTest, EachKindOfAddressGoesToItsOwnPlaceAndNothingLocalIsRun)
{
    QTemporaryDir dir;
    // Creates the parent directory first, so that names such as "pictures/a.png" work, and returns
    // the full path for use in the expected strings.
    const auto file = [&](const QString &name, const QByteArray &text, bool executable = false) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, text);
        // Adds the owner's execute bit to the permissions the file already has; setting the bit
        // alone would take away read access.
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    };
    const QString note = file(QStringLiteral("note.md"), "[x](other.md)");
    const QString other = file(QStringLiteral("other note.md"), "# Other");
    const QString desktop =
        file(QStringLiteral("run.desktop"), "[Desktop Entry]\nType=Application\nExec=touch /tmp/nobrel-pwned\n");
    const QString script = file(QStringLiteral("run.sh"), "#!/bin/sh\ntouch /tmp/nobrel-pwned\n", true);
    const QString picture = file(QStringLiteral("pictures/a.png"), "png");
    // The literal is split because a hex escape swallows every hex digit after it: written in one
    // piece, the E of ELF would become part of the escape.
    const QString binary = file(QStringLiteral("tool"),
                                "\x7f"
                                "ELF\2\1\1",
                                true);
    // A FAT drive marks every file executable: a picture is still shown.
    const QString marked = file(QStringLiteral("pictures/marked.png"), "\x89PNG", true);
    const QString program = QStringLiteral(" is a program, and links never start programs.");

    struct Case
    {
        QString address;
        QString expected; // what happened, as the fake records it
        // The answer the fake window gives if it is asked to confirm. The script address rows set
        // it to true, which shows that agreeing does not get them opened.
        bool confirm = false;
    };
    // Several rows reach one target by different spellings: percent encoding, a leading "./" with
    // a fragment, and a file URL all end at "other note.md". The refused files differ in what
    // marks them as programs: run.desktop has no execute bit set here, while "tool" has no suffix
    // at all.
    const QList<Case> cases{
        {QStringLiteral("https://example.com/a?b=c"), QStringLiteral("url https://example.com/a?b=c")},
        {QStringLiteral(" http://example.com "), QStringLiteral("url http://example.com")},
        {QStringLiteral("mailto:someone@example.com"), QStringLiteral("url mailto:someone@example.com")},
        {QStringLiteral("other%20note.md"), QStringLiteral("open in new window ") + other},
        {QStringLiteral("./other%20note.md#part"), QStringLiteral("open in new window ") + other},
        {QUrl::fromLocalFile(other).toString(), QStringLiteral("open in new window ") + other},
        {QStringLiteral("run.desktop"), QStringLiteral("refused “run.desktop”") + program},
        {QUrl::fromLocalFile(script).toString(), QStringLiteral("refused “run.sh”") + program},
        {QUrl::fromLocalFile(desktop).toString(), QStringLiteral("refused “run.desktop”") + program},
        {QStringLiteral("tool"), QStringLiteral("refused “tool”") + program},
        {QStringLiteral("pictures/a.png"), QStringLiteral("reveal ") + picture},
        {QStringLiteral("pictures/marked.png"), QStringLiteral("reveal ") + marked},
        {QStringLiteral("pictures"), QStringLiteral("reveal ") + dir.filePath(QStringLiteral("pictures"))},
        {QStringLiteral("missing.md"), QStringLiteral("Can’t open this link")},
        {QStringLiteral("https://"), QStringLiteral("Can’t open this link")},
        {QStringLiteral("ssh://host"), QStringLiteral("asked “ssh://host” is a “ssh:” address")},
        {QStringLiteral("ssh://host"), QStringLiteral("asked “ssh://host” is a “ssh:” address; url ssh://host"), true},
        {QStringLiteral("javascript:alert(1)"),
         QStringLiteral("refused Links to “javascript:” addresses can run code, so they are never opened."), true},
        {QStringLiteral("  JavaScript:alert(1)"),
         QStringLiteral("refused Links to “javascript:” addresses can run code, so they are never opened."), true},
        {QStringLiteral("vbscript:msgbox"),
         QStringLiteral("refused Links to “vbscript:” addresses can run code, so they are never opened."), true},
        {QStringLiteral("data:text/html,<script>alert(1)</script>"),
         QStringLiteral("refused Links to “data:” addresses can run code, so they are never opened."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // A new window for each row keeps messages and calls from an earlier row out of this one's
        // record.
        auto window = std::make_shared<FakeCommandWindow>();
        // The note has to be open before the link is, since relative addresses are resolved
        // against its directory.
        awaitTask(window->editor()->openFile(note));
        window->confirmAnswer = c.confirm;
        QStringList happened;
        LinkOpeners openers;
        openers.openUrl = [&](const QUrl &url) {
            happened << QStringLiteral("url ") + url.toString();
            return true;
        };
        // The path is taken by value because a coroutine keeps its own copy of such a parameter,
        // while a reference could dangle once the coroutine is suspended.
        openers.revealInFileManager = [&](QString path) -> QCoro::Task<> {
            happened << QStringLiteral("reveal ") + path;
            co_return;
        };
        awaitTask(openLink(window, c.address, openers));
        for (const auto &[title, text] : window->messages) {
            if (title == refusedLinkTitle()) {
                happened.prepend(QStringLiteral("refused ") + text);
                continue;
            }
            EXPECT_EQ(title, otherApplicationTitle());
            EXPECT_TRUE(window->calls.contains(QStringLiteral("cautious"))) << "Cancel is the default";
            // Keeps the text before the first " address" and puts that word back, so the rows do
            // not depend on how the rest of the question is worded.
            happened.prepend(QStringLiteral("asked ") + text.section(QStringLiteral(" address"), 0, 0) + " address");
        }
        // The list also holds entries such as "cautious", so only the calls that open a new window
        // are copied.
        for (const QString &call : window->calls) {
            if (call.startsWith(QStringLiteral("open in new window")))
                happened << call;
        }
        happened << window->transient;
        EXPECT_EQ(happened.join(QStringLiteral("; ")), c.expected);
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/nobrel-pwned")));
}

// The question shows the address it would hand on, all of it when it fits,
// and never in a form that reorders or disguises its characters.
TEST(LinksTest, TheQuestionShowsTheWholeAddressElidedInTheMiddle)
{
    const QUrl shortUrl(QStringLiteral("zoommtg://zoom.us/join?confno=123"));
    EXPECT_TRUE(otherApplicationText(QStringLiteral("zoommtg"), shortUrl)
                    .startsWith(QStringLiteral("“zoommtg://zoom.us/join?confno=123”")));

    const QString tail = QStringLiteral("&then=the-part-that-matters");
    // With 400 letters in the middle the address is longer than shownAddressLength, so it has to
    // be shortened.
    const QUrl longUrl(QStringLiteral("steam://run/") + QString(400, QLatin1Char('a')) + tail);
    const QString text = otherApplicationText(QStringLiteral("steam"), longUrl);
    // The text opens with the quoted address: this cuts at the closing quote and then drops the
    // opening one.
    const QString shown = text.section(QStringLiteral("”"), 0, 0).mid(1);
    // The length includes the ellipsis, so the shortened form fills the limit exactly.
    EXPECT_EQ(shown.size(), shownAddressLength);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("steam://run/aaa")));
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_TRUE(shown.endsWith(tail)) << "the end of the address stays in view";

    // U+202E makes the characters after it display from right to left, so "gpj.exe" would look
    // like "exe.jpg".
    const QUrl tricky(QStringLiteral("x-app://host/\u202Egpj.exe"));
    EXPECT_FALSE(otherApplicationText(QStringLiteral("x-app"), tricky).contains(QChar(0x202E)))
        << "a right-to-left override is shown encoded";
}

// Calls linkDestination directly, with nullopt in place of a note's path. The second address is a
// complete file URL, but it names a server and is invalid too.
TEST(LinksTest, ARelativeLinkInAnUntitledNoteLeadsNowhere)
{
    EXPECT_EQ(linkDestination(QStringLiteral("other.md"), std::nullopt).kind, LinkDestination::Kind::invalid);
    EXPECT_EQ(linkDestination(QStringLiteral("file://server/share/a.md"), std::nullopt).kind,
              LinkDestination::Kind::invalid);
}

TEST(LinksTest, TheDialogSavesOnlyWithBothFieldsFilledAndTrimsThem)
{
    // Declared before the dialogs that are given its address, so it is destroyed after them.
    QWidget window;
    window.show();
    LinkEditDialog dialog(&window, QStringLiteral("Insert Link"), QString(), QString());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Insert Link"));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    QTest::keyClicks(dialog.urlField(), QStringLiteral("  https://example.com "));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    QTest::keyClicks(dialog.textField(), QStringLiteral("   "));
    EXPECT_FALSE(dialog.saveButton()->isEnabled()) << "white space is not text";
    // Typing appends, so the field now holds "   docs "; the result must come back without the
    // spaces on either side.
    QTest::keyClicks(dialog.textField(), QStringLiteral("docs "));
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    dialog.saveButton()->click();
    // Stops the test here if there is no result, because the next lines dereference it.
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->address, QStringLiteral("https://example.com"));
    EXPECT_EQ(dialog.result()->text, QStringLiteral("docs"));

    // Both fields start filled, so saving is possible without typing. Rejecting must still leave
    // the result empty.
    LinkEditDialog editing(&window, QStringLiteral("Edit Link"), QStringLiteral("old"), QStringLiteral("a.md"));
    EXPECT_TRUE(editing.saveButton()->isEnabled());
    editing.reject();
    EXPECT_FALSE(editing.result());
}
