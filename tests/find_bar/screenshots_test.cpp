// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Not a check: pictures of the find bar with matches in text and in a table,
// and of the sidebar on a nested folder, in the light and the dark
// appearance, laid out as the document window lays them out. Run on request:
//   NOBREL_SCREENSHOT_DIR=/some/dir nobrel_find_bar_tests
//     --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
#include "find_bar/document_overlay.h"
#include "find_bar/find_bar.h"
#include "find_bar/find_reveal.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "folder_sidebar/folder_sidebar_view.h"

#include "../app/screen_fixture.h"
#include "../images/in_process_host.h"
#include "find/find_controller.h"

#include <QDir>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nobrel::app::screentest;

namespace {

// setColor() without a colour group sets the active, inactive and disabled groups alike, so
// disabled text gets the same colour as enabled text here.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return p;
}

} // namespace

TEST(Screenshots, DISABLED_FindBarAndSidebarInLightAndDark)
{
    const QString out = qEnvironmentVariable("NOBREL_SCREENSHOT_DIR");
    // Without a target folder the test stops here; an empty path would put the pictures in the
    // root directory.
    ASSERT_FALSE(out.isEmpty());
    QDir().mkpath(out);
    // Set before standardPalette() is read, so that the light palette is Fusion's and not that of
    // the desktop's style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = QApplication::style()->standardPalette();

    // Each pass builds its own host, document, sidebar and window after the application palette is
    // set, so nothing carries over from the light picture to the dark one.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        nobrel::testing::InProcessHost host;
        host.attach();
        const QString notes = host.mkdir(QStringLiteral("Notes"));
        host.write(QStringLiteral("Notes/Ideas.md"));
        host.write(QStringLiteral("Notes/Shopping list.md"));
        host.write(QStringLiteral("Notes/Projects/Garden plan.md"));
        const QString open = host.write(QStringLiteral("Notes/Projects/Kitchen.md"));
        host.write(QStringLiteral("Notes/Projects/Archive/2025 review.md"));
        host.write(QStringLiteral("Notes/Travel/Lisbon.md"));

        // The later query "table" has five matches here: two in the first paragraph, two in table
        // cells and one in the last paragraph.
        Fixture screen("# Kitchen\n\nThe new kitchen needs a table, two chairs and a lamp over the table.\n\n"
                       "| Item | Price |\n| --- | ---: |\n| table | 240 |\n| chairs | 120 |\n| table lamp | 45 |\n\n"
                       "Order the table first: it takes six weeks.\n");
        // The document's brightness is set apart from the application palette, so both have to
        // change for a picture in one appearance.
        screen.screen->setBrightnessOverride(dark ? Brightness::dark : Brightness::light);
        const EditorPalette &palette = EditorPalette::forBrightness(dark ? Brightness::dark : Brightness::light);

        nobrel::folder_sidebar::FolderSidebarCollaborators collaborators;
        collaborators.messenger = host.messenger();
        collaborators.settings = &host.settings;
        collaborators.editor = screen.controller;
        collaborators.otherEditors = [] { return QList<std::shared_ptr<EditorController>>(); };
        collaborators.onFileCreated = [](const QString &) {};
        nobrel::folder_sidebar::FolderSidebarController sidebar(collaborators);
        awaitTask(sidebar.ready());
        awaitTask(sidebar.openFolder(notes));
        // Only the top level is searched. Expanding Projects brings Kitchen.md, the path marked as
        // current below, into view.
        for (const auto &child : *sidebar.root()->children) {
            if (auto *folder = dynamic_cast<nobrel::folder_sidebar::FolderTreeNode *>(child.get());
                folder && folder->name == QStringLiteral("Projects"))
                sidebar.toggleExpanded(*folder);
        }

        FindController find(*screen.controller);
        nobrel::find_bar::DocumentOverlayStylePhase overlay;
        overlay.updatePalette(palette);
        overlay.attachFind(&find);
        overlay.attach(*screen.view());

        // Declared after the controllers and the overlay, so it is destroyed before them, and its
        // child widgets go while the objects they were built over still exist.
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *sidebarView = new nobrel::folder_sidebar::FolderSidebarView(sidebar, &window);
        sidebarView->setCurrentPath(open);
        row->addWidget(sidebarView);
        auto *column = new QVBoxLayout;
        auto *bar = new nobrel::find_bar::FindBar(find, *screen.controller, &window);
        column->addWidget(bar);
        // Reparenting puts the document screen in this window although the fixture's smart pointer
        // still owns it. It has to be taken out again before the window is destroyed.
        screen.screen->setParent(&window);
        column->addWidget(screen.screen.get(), 1);
        row->addLayout(column, 1);
        window.resize(1100, 560);
        window.show();
        // Opened with the window already showing, and with the replace row so that it is in the
        // picture too.
        find.open(QStringLiteral("table"), true);
        QTest::qWait(50);
        // The frame is reported as drawn by hand. The wait before it lets the window lay out and
        // paint, and the one after gives follow-up work time to finish before the grab.
        screen.controller->frameScheduler().frameDrawn();
        QTest::qWait(300);
        const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // One file per pass, find-and-sidebar-light.png and find-and-sidebar-dark.png. save()
        // returns false when it cannot write, which fails the test.
        EXPECT_TRUE(window.grab().save(out + QStringLiteral("/find-and-sidebar-") + name + QStringLiteral(".png")));

        find.close();
        // Without this the window would delete the screen as its child and the fixture would
        // delete it a second time.
        screen.screen->setParent(nullptr);
        // The overlay holds a pointer to find and was attached to the view, so it lets go before
        // find is disposed.
        overlay.detach();
        find.dispose();
        sidebar.dispose();
    }
}
