// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The program as a user runs it: `nobrel NOTE.md` on a real X server, real
// key events from the X test extension, and the file on disk afterwards.
#include "../support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <unistd.h>

namespace {

/// Runs a program to its end; its standard output.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes `bytes` to `path` as another program would; false when it cannot.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs them)";
        // Xvfb picks a free display itself and names it on its standard
        // output: a number guessed here could be one a parallel test's
        // server holds, and this test would then draw on that server. It
        // listens on the abstract socket only: a server of the same number
        // that is just ending would remove a socket file from under this
        // one, and the program would find no server. It never resets: a
        // reset when the readiness check disconnects could refuse the
        // program connecting just then.
        for (int attempt = 0; attempt < 3 && !serverUp; ++attempt) {
            server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("unix"),
                                QStringLiteral("-noreset")});
            if (!server.waitForStarted(5000))
                break;
            QByteArray number;
            QElapsedTimer timer;
            timer.start();
            while (!number.contains('\n') && server.state() == QProcess::Running && timer.elapsed() < 10000) {
                server.waitForReadyRead(200);
                number += server.readAllStandardOutput();
            }
            if (!number.contains('\n')) {
                server.kill();
                server.waitForFinished();
                continue;
            }
            display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
            environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), display);
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            environment.insert(QStringLiteral("NOBREL_INSTANCE_SOCKET"),
                               dir.filePath(QStringLiteral("instance.socket")));
            environment.insert(QStringLiteral("HOME"), dir.path());
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
            serverUp = !runTool(xdotool, {QStringLiteral("getdisplaygeometry")}, environment).isEmpty();
            if (!serverUp) {
                server.kill();
                server.waitForFinished();
            }
        }
        if (!serverUp)
            GTEST_SKIP() << "Xvfb could not start";
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) {
                app.kill();
                app.waitForFinished();
            }
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000)) {
                server.kill();
                server.waitForFinished();
            }
        }
    }

    void xdo(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(xdotool, arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// Starts the program on `path` and focuses its window, found by its title.
    void openFocused(const QString &path, const QString &title)
    {
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(NOBREL_HOST_BINARY), {path});
        ASSERT_TRUE(app.waitForStarted(5000));
        QString window;
        QElapsedTimer timer;
        timer.start();
        while (window.isEmpty() && timer.elapsed() < 30000 && app.state() == QProcess::Running) {
            window = runTool(xdotool, {QStringLiteral("search"), QStringLiteral("--name"), title}, environment)
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                QTest::qWait(200);
        }
        ASSERT_FALSE(window.isEmpty()) << "no window titled " << title.toStdString();
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
    }

    /// The file once it holds `expected`, or what it held after 10 s.
    QString savedOnceItHolds(const QString &path, const QString &expected)
    {
        QByteArray saved;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            saved = readAll(path);
            if (QString::fromUtf8(saved).contains(expected))
                break;
            QTest::qWait(200);
        }
        return QString::fromUtf8(saved);
    }

    /// Starts the program on `arguments` (a note, or nothing).
    void launch(const QStringList &arguments)
    {
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(NOBREL_HOST_BINARY), arguments);
        ASSERT_TRUE(app.waitForStarted(5000));
    }

    /// The first visible window whose title matches `pattern`; empty when
    /// none appears in time.
    QString findWindow(const QString &pattern, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && app.state() == QProcess::Running) {
            const QString found =
                runTool(xdotool,
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern},
                        environment)
                    .section(QLatin1Char('\n'), 0, 0);
            if (!found.isEmpty())
                return found;
            QTest::qWait(100);
        }
        return {};
    }

    void focus(const QString &window)
    {
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
    }
    void type(const QString &text)
    {
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
    }
    void key(const QString &name)
    {
        QTest::qWait(100);
        xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), name});
    }
    /// The first launch opens the welcome note; most tests start after it.
    void skipWelcomeNote()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("config/Nobrel")));
        QFile settings(dir.filePath(QStringLiteral("config/Nobrel/Nobrel.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\nwelcome_note_offered=true\n");
    }
    /// Waits until the file at `path` holds all of `parts`.
    QByteArray waitForFile(const QString &path, const QList<QByteArray> &parts, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray text;
        while (timer.elapsed() < timeoutMs) {
            text = readAll(path);
            if (std::all_of(parts.begin(), parts.end(), [&](const QByteArray &part) { return text.contains(part); }))
                break;
            QTest::qWait(100);
        }
        return text;
    }

    QTemporaryDir dir;
    QString xvfb, xdotool, display;
    QProcess server, app;
    QProcessEnvironment environment;
    bool serverUp = false;
};

} // namespace

TEST_F(EndToEnd, TypedHeadingListAndTableReachTheFile)
{
    const QString path = dir.filePath(QStringLiteral("typed.md"));
    QFile::remove(path);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(NOBREL_HOST_BINARY), {path});
    ASSERT_TRUE(app.waitForStarted(5000));

    // The window, found by its title: the file's name.
    QString window;
    QElapsedTimer timer;
    timer.start();
    while (window.isEmpty() && timer.elapsed() < 30000 && app.state() == QProcess::Running) {
        window =
            runTool(xdotool,
                    {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^typed\\.md\\*? — Nobrel$")},
                    environment)
                .section(QLatin1Char('\n'), 0, 0);
        if (window.isEmpty())
            QTest::qWait(200);
    }
    ASSERT_FALSE(window.isEmpty()) << "no window titled typed.md";
    ASSERT_TRUE(QFile::exists(path)) << "a new note is created at once";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(300);

    const auto type = [&](const QString &text) {
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text});
    };
    const auto key = [&](const QString &name) {
        xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), name});
    };

    type(QStringLiteral("# Shopping"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("- apples"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("pears"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("| Item | Price |"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("milk"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("2"));

    // Autosave writes half a second after the last key.
    QByteArray saved;
    timer.restart();
    while (timer.elapsed() < 10000) {
        saved = readAll(path);
        if (saved.contains("milk") && saved.contains("| 2"))
            break;
        QTest::qWait(200);
    }
    const QString text = QString::fromUtf8(saved);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Shopping\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[*-] apples\\n\\s*[*-] pears\\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("| Item | Price |"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("| milk | 2 |"))) << text.toStdString();
}

TEST_F(EndToEnd, TypedRuleAndDashesInCodeReachTheFileAsTyped)
{
    const QString path = dir.filePath(QStringLiteral("rule.md"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(openFocused(path, QStringLiteral("^rule\\.md\\*? — Nobrel$")));
    const auto type = [&](const QString &text) {
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
        QTest::qWait(200);
    };
    const auto key = [&](const QString &name) {
        xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), name});
    };

    type(QStringLiteral("---"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("`ls --all`"));
    const QString text = savedOnceItHolds(path, QStringLiteral("`ls --all`"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("---\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("`ls --all`"))) << text.toStdString();
}

TEST_F(EndToEnd, CopiedFormattingIsPastedIntoTheFileThroughTheKeys)
{
    const QString path = dir.filePath(QStringLiteral("copy.md"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Hello **bold** world\n\nEnd");
    }
    ASSERT_NO_FATAL_FAILURE(openFocused(path, QStringLiteral("^copy\\.md\\*? — Nobrel$")));
    const auto key = [&](const QString &name) {
        xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), name});
        QTest::qWait(200);
    };
    // The first paragraph, copied; a new paragraph after the last; pasted.
    key(QStringLiteral("ctrl+Home"));
    key(QStringLiteral("shift+End"));
    key(QStringLiteral("ctrl+c"));
    key(QStringLiteral("ctrl+End"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+v"));
    EXPECT_EQ(waitForFile(path, {"End\n\nHello **bold** world"}),
              QByteArray("Hello **bold** world\n\nEnd\n\nHello **bold** world"));
}

TEST_F(EndToEnd, FirstLaunchOpensTheWelcomeNoteFromTheDocumentsFolderOnce)
{
    launch({});
    const QString window = findWindow(QStringLiteral("^Welcome to Nobrel\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty()) << "the welcome note is offered on the very first launch";
    const QString path = dir.filePath(QStringLiteral("Documents/Welcome to Nobrel.md"));
    EXPECT_TRUE(readAll(path).startsWith("# Welcome to Nobrel")) << "written from the shipped text";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));

    // The second launch does not offer it again: with windows not reopened
    // it starts untitled.
    QSettings settings(dir.filePath(QStringLiteral("config/Nobrel/Nobrel.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("restoreWindows"), false);
    settings.sync();
    launch({});
    EXPECT_FALSE(findWindow(QStringLiteral("^Untitled\\*? — Nobrel$")).isEmpty());
    EXPECT_TRUE(findWindow(QStringLiteral("^Welcome to Nobrel\\.md\\*? — Nobrel$"), 1000).isEmpty());
}

TEST_F(EndToEnd, TypingIntoAnUntitledWindowAndQuittingAsksToSave)
{
    skipWelcomeNote();
    launch({});
    const QString window = findWindow(QStringLiteral("^Untitled\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty()) << "no file given: an untitled window";
    focus(window);
    type(QStringLiteral("A first thought"));
    key(QStringLiteral("ctrl+q"));
    const QString question = findWindow(QStringLiteral("^Save changes to this Untitled document\\?$"), 10000);
    ASSERT_FALSE(question.isEmpty()) << "quitting with untitled text asks first";
    focus(question);
    key(QStringLiteral("Escape")); // "Cancel": nothing closes
    QTest::qWait(500);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_FALSE(findWindow(QStringLiteral("^Untitled\\*? — Nobrel$"), 2000).isEmpty());
}

TEST_F(EndToEnd, SidebarRenamesTheOpenNoteAndTrashesTheNextOneItOpens)
{
    const QDir notes(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(notes.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(writeAll(notes.filePath(QStringLiteral("a.md")), "# A\n\nalpha\n"));
    ASSERT_TRUE(writeAll(notes.filePath(QStringLiteral("b.md")), "bee\n"));
    skipWelcomeNote();
    {
        QFile settings(dir.filePath(QStringLiteral("config/Nobrel/Nobrel.conf")));
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("sidebarVisible=true\nsidebarFolderPath=" + notes.path().toUtf8() + "\n");
    }
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    launch({notes.filePath(QStringLiteral("a.md"))});
    const QString window = findWindow(QStringLiteral("^a\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);

    // The open note’s row (the first, under the menu bar and the toolbar),
    // F2, a new name.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("60"), QStringLiteral("67"),
         QStringLiteral("click"), QStringLiteral("1")});
    key(QStringLiteral("F2"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("renamed"));
    key(QStringLiteral("Return"));
    EXPECT_FALSE(findWindow(QStringLiteral("^renamed\\.md\\*? — Nobrel$"), 10000).isEmpty())
        << "the title follows the new name";
    EXPECT_EQ(waitForFile(notes.filePath(QStringLiteral("renamed.md")), {"alpha"}), QByteArray("# A\n\nalpha\n"));
    EXPECT_FALSE(notes.exists(QStringLiteral("a.md")));

    // b.md now sorts above the renamed note. A click on its row opens it;
    // Delete, and the confirmation's second button, trash it.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("60"), QStringLiteral("67"),
         QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_FALSE(findWindow(QStringLiteral("^b\\.md\\*? — Nobrel$"), 10000).isEmpty());
    key(QStringLiteral("Delete"));
    const QString question = findWindow(QStringLiteral("b\\.md.*to the Trash"), 10000);
    ASSERT_FALSE(question.isEmpty()) << "trashing asks first";
    focus(question);
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    const QString trashed = dir.filePath(QStringLiteral("data/Trash/files/b.md"));
    EXPECT_EQ(waitForFile(trashed, {"bee"}), QByteArray("bee\n"));
    EXPECT_FALSE(notes.exists(QStringLiteral("b.md")));
    // The trashed note was closed first; the renamed one is as it was.
    EXPECT_FALSE(findWindow(QStringLiteral("^Untitled\\*? — Nobrel$"), 10000).isEmpty());
    EXPECT_EQ(readAll(notes.filePath(QStringLiteral("renamed.md"))), QByteArray("# A\n\nalpha\n"));
}

TEST_F(EndToEnd, TagsSetInTheFilePopoverAreTheFilesOwn)
{
    skipWelcomeNote();
    const QString path = dir.filePath(QStringLiteral("tagged.md"));
    ASSERT_TRUE(writeAll(path, "Tagged note\n"));
    if (::setxattr(QFile::encodeName(path).constData(), "user.nobrel-probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the test folder's file system holds no extended attributes";
    launch({path});
    const QString window = findWindow(QStringLiteral("^tagged\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);
    // The title in the middle of the strip (under the menu bar) opens the
    // popover on the name field; the tags field comes next.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("450"), QStringLiteral("38"),
         QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(500);
    key(QStringLiteral("Tab"));
    type(QStringLiteral("work, ideas"));
    key(QStringLiteral("Return"));

    // Read from outside the application, as a file manager would.
    QByteArray tags;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        char value[256];
        const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), "user.xdg.tags", value, sizeof value);
        if (size > 0) {
            tags = QByteArray(value, int(size));
            break;
        }
        QTest::qWait(100);
    }
    EXPECT_EQ(tags, QByteArray("work,ideas"));
    EXPECT_EQ(readAll(path), QByteArray("Tagged note\n")) << "tags never touch the text";
}

// A person's day with a folder of notes, through real keys and clicks, with
// the files on disk checked after each step.
TEST_F(EndToEnd, APersonsDayWithAFolderOfNotes)
{
    const QDir notes(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(notes.mkpath(QStringLiteral(".")));
    const QString second = notes.filePath(QStringLiteral("second.md"));
    ASSERT_TRUE(writeAll(second, "Second note\n"));
    skipWelcomeNote();
    {
        QFile settings(dir.filePath(QStringLiteral("config/Nobrel/Nobrel.conf")));
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("sidebarVisible=true\nsidebarFolderPath=" + notes.path().toUtf8() + "\n");
    }
    const auto click = [&](const QString &window, int x, int y) {
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
    };
    // Under the menu bar: the strip's title in the middle of the text's
    // column (right of the 240 px sidebar), the sidebar's rows under its
    // toolbar.
    const int titleX = 570, titleY = 38, rowX = 60, firstRowY = 67;

    // A new note, made by opening a name that is not there yet.
    const QString day = notes.filePath(QStringLiteral("day.md"));
    launch({day});
    QString window = findWindow(QStringLiteral("^day\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);

    // A heading, a list, code and a table, as typed.
    type(QStringLiteral("# Day plan"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("- buy milk"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("call Sam"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("```sh"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("echo hi"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("| Task | When |"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("milk"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("9am"));
    QByteArray text = waitForFile(day, {"9am"});
    // Lists are written with two spaces and "*" per level.
    for (const char *part :
         {"# Day plan\n", "  * buy milk\n  * call Sam\n", "```sh\necho hi\n```\n", "| Task | When |", "| milk | 9am |"})
        EXPECT_TRUE(text.contains(part)) << part << " in\n" << text.toStdString();

    // Find and replace: both matches, one after the other.
    key(QStringLiteral("ctrl+h"));
    type(QStringLiteral("milk"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("juice"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Escape"));
    text = waitForFile(day, {"buy juice", "| juice |"});
    EXPECT_FALSE(text.contains("milk")) << text.toStdString();
    EXPECT_TRUE(text.contains("  * buy juice\n") && text.contains("| juice | 9am |")) << text.toStdString();

    // Renamed from the file popover under the title.
    click(window, titleX, titleY);
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("today.md"));
    key(QStringLiteral("Return"));
    EXPECT_FALSE(findWindow(QStringLiteral("^today\\.md\\*? — Nobrel$"), 10000).isEmpty())
        << "the title follows the new name";
    const QString today = notes.filePath(QStringLiteral("today.md"));
    EXPECT_EQ(waitForFile(today, {"buy juice"}), text);
    EXPECT_FALSE(QFile::exists(day));

    // The other note, opened from the sidebar (it sorts first).
    click(window, rowX, firstRowY);
    ASSERT_FALSE(findWindow(QStringLiteral("^second\\.md\\*? — Nobrel$"), 10000).isEmpty());
    click(window, 600, 300);
    type(QStringLiteral(" X"));
    // Another program rewrites it before the edit is saved; the next click
    // asks, and keeping this window's version keeps every keystroke.
    ASSERT_TRUE(writeAll(second, "Changed elsewhere\n"));
    QTest::qWait(2100); // clicks look at the disk at most every 2 s
    click(window, 600, 300);
    const QString prompt = findWindow(QStringLiteral("^This note changed on another device or app$"), 10000);
    ASSERT_FALSE(prompt.isEmpty());
    focus(prompt);
    QTest::qWait(700); // no keys in its first moments
    key(QStringLiteral("shift+Tab")); // from "Keep Both" to "Keep this window’s version"
    key(QStringLiteral("space"));
    focus(window);
    type(QStringLiteral(" Y"));
    text = waitForFile(second, {"X", "Y"});
    EXPECT_TRUE(text.startsWith("Second note X") && text.contains('Y')) << text.toStdString();
    EXPECT_FALSE(text.contains("elsewhere")) << text.toStdString();
    EXPECT_EQ(readAll(today).contains("buy juice"), true);

    // A new window for a quick thought; quitting asks about it first.
    key(QStringLiteral("ctrl+shift+n"));
    const QString untitled = findWindow(QStringLiteral("^Untitled\\*? — Nobrel$"));
    ASSERT_FALSE(untitled.isEmpty());
    focus(untitled);
    type(QStringLiteral("A quick thought"));
    key(QStringLiteral("ctrl+q"));
    const QString question = findWindow(QStringLiteral("^Save changes to this Untitled document\\?$"), 10000);
    ASSERT_FALSE(question.isEmpty()) << "quitting with untitled text asks first";
    focus(question);
    key(QStringLiteral("Escape"));
    QTest::qWait(500);
    EXPECT_EQ(app.state(), QProcess::Running) << "Cancel keeps everything open";
    EXPECT_EQ(QDir(notes).entryList(QDir::Files),
              QStringList({QStringLiteral("second.md"), QStringLiteral("today.md")}));
}

class ConflictEndToEnd : public EndToEnd, public ::testing::WithParamInterface<bool>
{};

TEST_P(ConflictEndToEnd, ChangedOnDiskUnderTypingAsksAndTheChoiceReachesTheDisk)
{
    const bool keepMine = GetParam();
    skipWelcomeNote();
    const QString path = dir.filePath(QStringLiteral("note.md"));
    ASSERT_TRUE(writeAll(path, "Hello"));
    launch({path});
    const QString window = findWindow(QStringLiteral("^note\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);
    type(QStringLiteral("Z"));
    // Another program rewrites the note before the edit is saved.
    ASSERT_TRUE(writeAll(path, "Theirs"));
    // A click into the text, right of the folder sidebar.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("560"), QStringLiteral("200"),
         QStringLiteral("click"), QStringLiteral("1")});
    const QString prompt = findWindow(QStringLiteral("^This note changed on another device or app$"), 10000);
    ASSERT_FALSE(prompt.isEmpty()) << "the conflict is asked about at once";
    focus(prompt);
    // The dialog takes no keys in its first moments, which may be typing.
    QTest::qWait(700);
    // The focus starts on "Keep Both", the last button.
    key(QStringLiteral("shift+Tab"));
    if (keepMine) {
        key(QStringLiteral("space")); // "Keep this window’s version"
    } else {
        key(QStringLiteral("shift+Tab"));
        key(QStringLiteral("space")); // "Use the version on disk"
    }
    QTest::qWait(500);
    focus(window);
    type(QStringLiteral("Y"));
    // The caret may sit anywhere in the text, so the letters are looked for
    // one by one.
    const QByteArray disk = keepMine ? waitForFile(path, {"Z", "Hell", "Y"}) : waitForFile(path, {"Theirs", "Y"});
    if (keepMine) {
        EXPECT_TRUE(disk.contains("Hell") && disk.contains('Z') && disk.contains('Y')) << disk.toStdString();
        EXPECT_FALSE(disk.contains("Theirs")) << disk.toStdString();
    } else {
        EXPECT_TRUE(disk.contains("Theirs") && disk.contains('Y')) << disk.toStdString();
        EXPECT_FALSE(disk.contains('Z')) << disk.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, ConflictEndToEnd, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "KeepMine" : "UseDisk"; });

TEST_F(EndToEnd, ClosingWhenTheSaveFailsKeepsTheWindowAndSaysWhy)
{
    skipWelcomeNote();
    const QString folder = dir.filePath(QStringLiteral("notes"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/kept.md");
    ASSERT_TRUE(writeAll(path, "Kept"));
    launch({path});
    const QString window = findWindow(QStringLiteral("^kept\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);
    // Permissions do not stop root, so the folder goes away instead.
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(QStringLiteral("moved"))));
    type(QStringLiteral("Q"));
    key(QStringLiteral("ctrl+w"));
    const QString message = findWindow(QStringLiteral("^Couldn.*t save before closing$"), 10000);
    EXPECT_FALSE(message.isEmpty()) << "the failed save is shown";
    EXPECT_FALSE(findWindow(QStringLiteral("^kept\\.md\\*? — Nobrel$"), 2000).isEmpty()) << "the window stays open";
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(EndToEnd, TerminatingRightAfterTypingKeepsTheKeystrokes)
{
    skipWelcomeNote();
    const QString path = dir.filePath(QStringLiteral("term.md"));
    ASSERT_TRUE(writeAll(path, "Start"));
    launch({path});
    const QString window = findWindow(QStringLiteral("^term\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);
    type(QStringLiteral("xyz"));
    QTest::qWait(100);
    app.terminate(); // SIGTERM, well before autosave's half second
    ASSERT_TRUE(app.waitForFinished(10000));
    const QByteArray disk = readAll(path);
    EXPECT_TRUE(disk.contains("xyz") && disk.contains("Start")) << disk.toStdString();
}

// A file that is no note is refused with its reason, at start-up and when
// handed to the running program, and nothing opens in its place.
TEST_F(EndToEnd, FilesThatAreNotUtf8AreRefusedAndNothingOpensInTheirPlace)
{
    const QString utf16 = dir.filePath(QStringLiteral("wide.md"));
    const QByteArray wide("\xFF\xFE#\0 \0N\0o\0t\0e\0s\0", 16);
    ASSERT_TRUE(writeAll(utf16, wide));
    launch({utf16}); // the very first launch: the welcome note is not offered instead
    EXPECT_FALSE(findWindow(QStringLiteral("^Couldn.*t open")).isEmpty()) << "the refusal is shown";
    EXPECT_FALSE(findWindow(QStringLiteral("^Untitled\\*? — Nobrel$"), 5000).isEmpty());
    EXPECT_TRUE(findWindow(QStringLiteral("^Welcome to Nobrel\\.md\\*? — Nobrel$"), 1000).isEmpty());

    const QString latin1 = dir.filePath(QStringLiteral("latin.md"));
    ASSERT_TRUE(writeAll(latin1, "caf\xe9"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(NOBREL_HOST_BINARY), {latin1});
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second process hands the file over and ends";
    EXPECT_TRUE(findWindow(QStringLiteral("^latin\\.md\\*? — Nobrel$"), 3000).isEmpty());
    EXPECT_EQ(readAll(utf16), wide);
    EXPECT_EQ(readAll(latin1), QByteArray("caf\xe9"));
    EXPECT_EQ(app.state(), QProcess::Running);
}

/// The states in which typing cannot reach its note when the process is
/// told to end (a read-only note and a full disk need a file system this
/// test cannot make; the registry's test covers them with the system's
/// answers).
enum class Unsavable {
    conflictPending,
    folderGone,
    noteNowAFolder
};

class TerminateEndToEnd : public EndToEnd, public ::testing::WithParamInterface<Unsavable>
{};

TEST_P(TerminateEndToEnd, TerminatingWhenTheNoteCannotBeWrittenKeepsARescueCopyTheNextStartShows)
{
    skipWelcomeNote();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const QString folder = dir.filePath(QStringLiteral("notes"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/term.md");
    ASSERT_TRUE(writeAll(path, "Start"));
    launch({path});
    const QString window = findWindow(QStringLiteral("^term\\.md\\*? — Nobrel$"));
    ASSERT_FALSE(window.isEmpty());
    focus(window);
    switch (GetParam()) {
    case Unsavable::conflictPending: ASSERT_TRUE(writeAll(path, "Theirs")); break;
    case Unsavable::folderGone: ASSERT_TRUE(QDir(folder).removeRecursively()); break;
    case Unsavable::noteNowAFolder:
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    }
    type(QStringLiteral("xyz"));
    QTest::qWait(100);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));

    const QString rescued = dir.filePath(QStringLiteral("data/Nobrel/rescued"));
    const QStringList copies = QDir(rescued).entryList({QStringLiteral("term (rescued *).md")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << "no rescue copy in " << rescued.toStdString();
    const QByteArray text = readAll(rescued + QLatin1Char('/') + copies.first());
    EXPECT_TRUE(text.contains("xyz") && text.contains("Start")) << text.toStdString();

    // The next start lists it.
    launch({});
    EXPECT_FALSE(findWindow(QStringLiteral("^Nobrel kept text it couldn.*t save$"), 20000).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, TerminateEndToEnd,
                         ::testing::Values(Unsavable::conflictPending, Unsavable::folderGone,
                                           Unsavable::noteNowAFolder),
                         [](const auto &info) {
                             switch (info.param) {
                             case Unsavable::conflictPending: return "ConflictPending";
                             case Unsavable::folderGone: return "FolderGone";
                             case Unsavable::noteNowAFolder: return "NoteNowAFolder";
                             }
                             return "";
                         });

/// The same program under a real window manager, which decides what comes
/// forward and what stays minimised, as on a user's desktop.
class WindowManagerEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (IsSkipped())
            return;
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
        manager.setProcessEnvironment(environment);
        manager.start(openbox, {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(manager.waitForStarted(5000));
        QTest::qWait(500);
        skipWelcomeNote();
    }
    void TearDown() override
    {
        EndToEnd::TearDown();
        if (manager.state() != QProcess::NotRunning) {
            manager.kill();
            manager.waitForFinished();
        }
    }
    /// Runs a second `nobrel` to its end.
    void runSecond(const QStringList &arguments)
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(NOBREL_HOST_BINARY), arguments);
        ASSERT_TRUE(second.waitForFinished(15000)) << "the second nobrel hands over and ends";
    }
    bool isVisible(const QString &window)
    {
        return runTool(xdotool,
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral(".")},
                       environment)
            .split(QLatin1Char('\n'))
            .contains(window);
    }

    QProcess manager;
};

TEST_F(WindowManagerEndToEnd, ThreeFilesAtOnceAMinimisedWindowComesBackAndTheSessionReturnsAfterAKill)
{
    QStringList files;
    for (const char *name : {"one.md", "two.md", "three.md"}) {
        files << dir.filePath(QString::fromLatin1(name));
        writeAll(files.last(), QByteArray("# ") + name);
    }
    launch(files);
    QStringList windows;
    for (const char *pattern : {"^one\\.md\\*? — Nobrel$", "^two\\.md\\*? — Nobrel$", "^three\\.md\\*? — Nobrel$"}) {
        windows << findWindow(QString::fromUtf8(pattern), 30000);
        EXPECT_FALSE(windows.last().isEmpty()) << pattern << ": every file of the start has a window";
    }
    ASSERT_EQ(windows.size(), 3);
    ASSERT_FALSE(windows[0].isEmpty());

    // Minimised, then asked for again from outside: it comes back.
    xdo({QStringLiteral("windowminimize"), QStringLiteral("--sync"), windows[0]});
    QTest::qWait(500);
    ASSERT_FALSE(isVisible(windows[0]));
    runSecond({files[0]});
    QElapsedTimer timer;
    timer.start();
    while (!isVisible(windows[0]) && timer.elapsed() < 10000)
        QTest::qWait(200);
    EXPECT_TRUE(isVisible(windows[0])) << "the minimised window is brought back";

    // With every window minimised, a plain second start brings the one that
    // was active last forward.
    for (const QString &window : windows)
        xdo({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    QTest::qWait(500);
    const auto anyVisible = [&] {
        return std::any_of(windows.cbegin(), windows.cend(), [&](const QString &w) { return isVisible(w); });
    };
    ASSERT_FALSE(anyVisible());
    runSecond({});
    timer.restart();
    while (!anyVisible() && timer.elapsed() < 10000)
        QTest::qWait(200);
    EXPECT_TRUE(anyVisible()) << "a plain nobrel shows the running one";

    // A kill loses no window: the next plain start reopens all three.
    QTest::qWait(1500); // the record follows a second after the last change
    app.kill();
    app.waitForFinished();
    launch({});
    for (const char *pattern : {"^one\\.md\\*? — Nobrel$", "^two\\.md\\*? — Nobrel$", "^three\\.md\\*? — Nobrel$"})
        EXPECT_FALSE(findWindow(QString::fromUtf8(pattern), 30000).isEmpty()) << pattern << " after the kill";
}
