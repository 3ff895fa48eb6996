// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Export from the menu's commands over a window of real controllers: the
// page and the PDF reach the chosen file, from the text as it is now.
#include "commands/app_commands.h"
#include "commands/app_menus.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"
#include "fake_command_window.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::commands;
using nobrel::commands::testing::FakeCommandWindow;
using nobrel::editor::testing::typeAtEnd;
using nobrel::editor::testing::writeFile;
using nobrel::testing::awaitTask;

namespace {

// Commands over one fake window with a saved note open in it. The picker shows nothing: it records
// what it was offered and answers with `target`, which the test sets before each export.
struct ExportFixture
{
    ExportFixture()
    {
        AppCommandsCollaborators c;
        // The closures hold a pointer to the fixture, so it has to stay where it was built and not
        // be copied or moved.
        c.activeWindow = [this]() -> std::shared_ptr<CommandWindow> { return active; };
        c.exportPicker = [this](QWidget *, QString suggested,
                                QStringList kinds) -> QCoro::Task<std::optional<ExportTarget>> {
            offered.append(suggested);
            offeredKinds = kinds;
            // An empty `target`, which is also how it starts, is the answer of a cancelled panel.
            co_return std::optional<ExportTarget>(target);
        };
        commands = std::make_unique<AppCommands>(std::move(c));
        const QString note = dir.filePath(QStringLiteral("Trip.md"));
        writeFile(note, "# Trip\n\nPack the *tent*.");
        awaitTask(active->editor()->openFile(note));
    }

    QString read(const QString &name) const
    {
        // A file that can't be opened reads as empty, so a missing export fails the checks on its
        // text.
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Members are destroyed from the last to the first, so the commands go before the window and
    // the folder they work with.
    QTemporaryDir dir;
    std::shared_ptr<FakeCommandWindow> active = std::make_shared<FakeCommandWindow>();
    std::optional<ExportTarget> target;
    QStringList offered;
    QStringList offeredKinds;
    std::unique_ptr<AppCommands> commands;
};

} // namespace

TEST(ExportCommandsTest, HtmlAndPdfGoWhereChosenFromTheTextAsItIsNow)
{
    ExportFixture f;
    // Typed but not saved: the file on disk still ends at "tent", so finding "Soon." in the page
    // shows that the export reads the open document.
    typeAtEnd(*f.active->editor(), QStringLiteral(" Soon."));

    f.target = ExportTarget{f.dir.filePath(QStringLiteral("Trip.html")), 0};
    awaitTask(f.commands->exportHtml());
    // Taking the first entry with value() gives an empty string if the picker was never asked, so
    // that fails the comparison instead of the program.
    EXPECT_EQ(f.offered.value(0), f.dir.filePath(QStringLiteral("Trip.html"))) << "beside the note, named after it";
    EXPECT_EQ(f.offeredKinds.size(), 2) << "images beside it or inside it";
    const QString page = f.read(QStringLiteral("Trip.html"));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Trip</title>"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QLatin1String("<em>tent</em>. Soon.</p>"))) << qPrintable(page);

    f.target = ExportTarget{f.dir.filePath(QStringLiteral("Trip.pdf")), 0};
    awaitTask(f.commands->exportPdf());
    EXPECT_TRUE(f.read(QStringLiteral("Trip.pdf")).startsWith(QLatin1String("%PDF")));
    // Still empty here, so the single message counted further down belongs to the exports that
    // follow.
    EXPECT_TRUE(f.active->messages.isEmpty());

    // Cancelled in the panel: nothing written. Unwritable: a message that
    // names the file.
    f.target.reset();
    awaitTask(f.commands->exportHtml());
    // The folder "gone" is never created, so the file can't be written.
    f.target = ExportTarget{f.dir.filePath(QStringLiteral("gone/Trip.html")), 0};
    awaitTask(f.commands->exportHtml());
    // Exactly one message for the two exports also shows that the cancelled one stayed silent.
    // Fatal because the entry is read next.
    ASSERT_EQ(f.active->messages.size(), 1);
    EXPECT_TRUE(f.active->messages[0].second.startsWith(QStringLiteral("“Trip.html” couldn’t be exported.")))
        << qPrintable(f.active->messages[0].second);
}

TEST(ExportCommandsTest, TheFileMenuOffersExportAndPrintOnCtrlP)
{
    ExportFixture f;
    QStringList titles;
    QList<QKeySequence> printKeys;
    // Reads the menu descriptions themselves, so no menu bar or widget is needed. If either item
    // were missing, its list would stay empty and the matching check would fail.
    for (const Menu &menu : buildAppMenus(*f.commands, AppearanceMode::light)) {
        for (const MenuItem &item : menu.items) {
            if (item.id == QLatin1String("menu-export")) {
                for (const MenuItem &sub : item.submenu)
                    titles.append(QString(sub.title).remove(u'&'));
            }
            if (item.id == QLatin1String("menu-print"))
                printKeys = item.shortcuts;
        }
    }
    EXPECT_EQ(titles, (QStringList{"HTML…", "PDF…"}));
    EXPECT_TRUE(printKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_P)));
}
