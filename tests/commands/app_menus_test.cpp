// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The menu tree: every key bound once, the Appearance check marks and the
// Open Recent submenu as the list changes.
#include "commands/app_menus.h"
#include "recent_files/recent_files_controller.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::commands;
using nobrel::testing::awaitTask;

namespace {

// Walks depth first, so a submenu's own entry comes before the items inside it. It takes a QWidget
// because both the bar and the menus hold their actions as widget actions, which lets one function
// serve for the root and for the recursion. Separators are in the result too.
QList<QAction *> allActions(const QWidget *root)
{
    QList<QAction *> result;
    for (QAction *action : root->actions()) {
        result << action;
        if (action->menu())
            result << allActions(action->menu());
    }
    return result;
}

// Walks the whole tree on each call and returns the first match, or null when nothing has that
// object name. Most callers use the result at once, so the name they pass must exist in the menus
// they built. Looking up by name again after a rebuild avoids holding on to an action from before
// it.
QAction *actionNamed(const QMenuBar &bar, const QString &name)
{
    for (QAction *action : allActions(&bar)) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

/// The titles as read, without their mnemonic marks.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions()) {
        QString title = action->text();
        // A separator becomes "-", so its place shows in the expected lists. For the rest the
        // pattern drops one ampersand and keeps the character after it: "&File" reads "File", and
        // "a && b" reads "a & b".
        titles << (action->isSeparator()
                       ? QStringLiteral("-")
                       : title.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1")));
    }
    return titles;
}

/// The Alt+letter of a title ("Save &As…" → 'a'); none without one, or with
/// more than one.
std::optional<QChar> mnemonicOf(const QString &title)
{
    std::optional<QChar> found;
    // Looks at pairs, so it stops one short of the end; an ampersand that is the last character
    // marks nothing.
    for (int i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != QLatin1Char('&'))
            continue;
        // Both characters are passed over, one here and one by the loop's own step. Otherwise the
        // second ampersand of "&&x" would be read as marking the x.
        if (title[i + 1] == QLatin1Char('&')) {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        // A second mark gives the same answer as no mark, so callers reject both cases with one
        // check.
        if (found)
            return std::nullopt;
        // Lower case makes "&Save" and "&sort" clash, as they would on the keyboard.
        found = title[i + 1].toLower();
    }
    return found;
}

/// Every item of `menu` and its submenus has one Alt+letter of its own in
/// its menu.
void expectMnemonics(const QMenu *menu, const QString &path)
{
    // A fresh table for each menu: a letter used in a menu may be used again in its submenu, but
    // not twice side by side.
    QHash<QChar, QString> taken;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The ampersands stay in the path, so a failure message shows which letters were marked on
        // the way down.
        const QString where = path + QStringLiteral(" > ") + action->text();
        const std::optional<QChar> mnemonic = mnemonicOf(action->text());
        if (!mnemonic) {
            // A failure that doesn't stop the test, so one run names all the titles without a
            // letter. The rest of the loop is skipped because it reads the mnemonic's value.
            ADD_FAILURE() << where.toStdString() << " has no single mnemonic";
            continue;
        }
        EXPECT_FALSE(taken.contains(*mnemonic))
            << where.toStdString() << " and " << taken.value(*mnemonic).toStdString() << " share Alt+"
            << QString(*mnemonic).toStdString();
        // Inserting replaces an earlier owner of the letter, so with three titles on one letter
        // the third is reported against the second.
        taken.insert(*mnemonic, action->text());
        if (action->menu())
            expectMnemonics(action->menu(), where);
    }
}

} // namespace

// Flattens all menus into one table from key to item name. A key that is already in the table has
// a second owner, and the checks after the loop then read single keys back from it. A key with no
// owner reads as an empty name, which fails those checks as well.
TEST(AppMenusTest, EveryKeySequenceRunsExactlyOneItem)
{
    AppCommands commands({});
    QMenuBar bar;
    fillMenuBar(&bar, buildAppMenus(commands, AppearanceMode::system));
    QHash<QKeySequence, QString> owners;
    for (QAction *action : allActions(&bar)) {
        // An item may carry several keys, as Redo does, so the whole list is read and not just the
        // primary shortcut.
        for (const QKeySequence &key : action->shortcuts()) {
            EXPECT_FALSE(owners.contains(key))
                << key.toString().toStdString() << " is bound to " << owners.value(key).toStdString() << " and "
                << action->objectName().toStdString();
            owners.insert(key, action->objectName());
        }
    }
    // Redo has both of the keys Linux users reach for; the desktop's own
    // combinations stay free.
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL | Qt::SHIFT) | Qt::Key_Z)), QStringLiteral("menu-redo"));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_Y)), QStringLiteral("menu-redo"));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_Q)), QStringLiteral("menu-quit"));
    for (int key : {Qt::Key_T, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        EXPECT_FALSE(owners.contains(QKeySequence(int(Qt::CTRL | Qt::ALT) | key)));
    // Rows also come from keys that no common window manager takes.
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_Return)), QStringLiteral("menu-insert-row-below"));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL | Qt::SHIFT) | Qt::Key_Return)),
              QStringLiteral("menu-insert-row-above"));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_Comma)), QStringLiteral("menu-preferences"));
    // The keys writers bring from other editors.
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_0)), QStringLiteral("menu-paragraph"));
    // The digit keys have consecutive codes, so level 3 gives Ctrl+3 and the name
    // "menu-heading-3". Zero is left out of the loop because it belongs to the plain paragraph.
    for (int level = 1; level <= 6; ++level)
        EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | (Qt::Key_0 + level))),
                  QStringLiteral("menu-heading-%1").arg(level));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_K)), QStringLiteral("menu-insert-link"));
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL | Qt::SHIFT) | Qt::Key_C)), QStringLiteral("menu-inline-code"));
    EXPECT_EQ(owners.value(QKeySequence(Qt::Key_F11)), QStringLiteral("menu-full-screen"));
}

// Letters are compared in two separate steps: the titles on the bar with one another, in a table
// of their own, and then the items of each menu through the recursion in expectMnemonics.
TEST(AppMenusTest, EveryMenuAndItemHasItsOwnAltLetter)
{
    AppCommands commands({});
    commands.collaborators().sandboxed = true; // with every optional item
    QMenuBar bar;
    fillMenuBar(&bar, buildAppMenus(commands, AppearanceMode::system));
    QHash<QChar, QString> menus;
    for (QAction *action : bar.actions()) {
        const std::optional<QChar> mnemonic = mnemonicOf(action->text());
        // Fatal, because the value is read on the next line.
        ASSERT_TRUE(mnemonic) << action->text().toStdString();
        EXPECT_FALSE(menus.contains(*mnemonic)) << action->text().toStdString();
        menus.insert(*mnemonic, action->text());
        // The menu is passed on without a null check, so an entry placed directly on the bar must
        // have a menu behind it.
        expectMnemonics(action->menu(), action->text());
    }
}

// Compares complete lists, separators included, so an item that is added, dropped or moved in one
// of the menus compared here has to be changed here as well.
TEST(AppMenusTest, TheMenusHoldTheDesktopsItemsInOrder)
{
    AppCommands commands({});
    QMenuBar bar;
    fillMenuBar(&bar, buildAppMenus(commands, AppearanceMode::system));
    QStringList menus;
    for (QAction *action : bar.actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Table", "&Window", "&Help"}));
    // Indexes follow the order compared just above: 0 is File, 3 is Table and 5 is Help.
    const auto menu = [&](int i) { return bar.actions()[i]->menu(); };
    // Outside a sandbox there are no folders to grant.
    EXPECT_EQ(titlesOf(menu(0)),
              (QStringList{"New", "New Window", "Open…", "Open Recent", "Open Folder…", "Welcome Note", "-",
                           "Toggle Sidebar", "Toggle Raw Source", "-", "Save", "Save As…", "Show in File Manager", "-",
                           "Export", "Print…", "-", "Close Window", "Quit"}));
    // A submenu shows up here by its title alone, since titlesOf doesn't go down into it;
    // "Heading" and "Spelling" are single entries in this list.
    EXPECT_EQ(titlesOf(menu(1)), (QStringList{"Undo",
                                              "Redo",
                                              "-",
                                              "Cut",
                                              "Copy",
                                              "Paste",
                                              "Paste as Plain Text",
                                              "Select All",
                                              "-",
                                              "Find…",
                                              "Find Next",
                                              "Find Previous",
                                              "Use Selection for Find",
                                              "Replace…",
                                              "-",
                                              "Bold",
                                              "Italic",
                                              "Strikethrough",
                                              "Task List (Checkbox)",
                                              "Inline Code",
                                              "Insert Hyperlink…",
                                              "Heading",
                                              "-",
                                              "Spelling",
                                              "Keep Untouched Markdown as Written",
                                              "Preferences…"}));
    // The search goes through all descendants of the bar, so the submenu is found by its object
    // name without going through the Edit menu first.
    EXPECT_EQ(titlesOf(bar.findChild<QMenu *>(QStringLiteral("menu-heading"))),
              (QStringList{"Paragraph", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6"}));
    EXPECT_EQ(titlesOf(menu(3)),
              (QStringList{"Insert Table…", "-", "Insert Row Above", "Insert Row Below", "Insert Column Left",
                           "Insert Column Right", "-", "Delete Row", "Delete Column", "Delete Table", "-",
                           "Align Column Left", "Align Column Center", "Align Column Right"}));
    // Linux words: no "Zoom", no "Bring All to Front".
    EXPECT_EQ(titlesOf(menu(4)), (QStringList{"Minimize", "Maximize", "Full Screen"}));
    EXPECT_EQ(titlesOf(menu(5)), (QStringList{"Nobrel Support", "Show Data Folder", "-", "About Nobrel"}));
}

TEST(AppMenusTest, AppearanceChecksExactlyTheStoredMode)
{
    // Declared ahead of the commands and the menus because the closures refer to it; being
    // destroyed last, it outlives them.
    AppearanceMode stored = AppearanceMode::system;
    AppCommandsCollaborators c;
    c.appearance = [&] { return stored; };
    c.setAppearance = [&](AppearanceMode mode) { stored = mode; };
    AppCommands commands(std::move(c));
    AppMenus menus(&commands);
    QMenuBar bar;
    menus.addMenuBar(&bar);
    // The checks below read the bar without waiting, so it must be filled by the time this
    // returns.
    menus.attach();
    const QStringList names{"menu-appearance-light", "menu-appearance-dark", "menu-appearance-system"};
    // Collects the names of all checked modes instead of testing one, so two marks at once, or
    // none, fail the comparison too.
    const auto checked = [&] {
        QStringList result;
        for (const QString &name : names) {
            if (actionNamed(bar, name)->isChecked())
                result << name;
        }
        return result;
    };
    EXPECT_EQ(checked(), QStringList{"menu-appearance-system"});
    actionNamed(bar, QStringLiteral("menu-appearance-dark"))->trigger();
    EXPECT_EQ(stored, AppearanceMode::dark);
    menus.rebuild();
    // Polls with the event loop running, so the check holds whether the rebuild happens at once or
    // a little later. The items are looked up by name on each try.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checked() == QStringList{"menu-appearance-dark"}; }));
}

// The switches of the Edit and View menus: checked items that flip their
// preference and show its new state once the menus are rebuilt.
TEST(AppMenusTest, PreferenceSwitchesAreCheckedItemsThatFlipThePreference)
{
    // Everything is made anew for each id, so each switch starts from off and no menu of the
    // previous round is left.
    for (const char *id : {"menu-keep-untouched-markdown", "menu-show-source-line-breaks", "menu-focus-mode"}) {
        bool on = false;
        AppCommandsCollaborators c;
        c.keepsUntouchedMarkdown = [&] { return on; };
        c.setKeepsUntouchedMarkdown = [&](bool value) { on = value; };
        // Copies of the same two closures stand behind all three preferences, so they share the
        // one flag. That lets a single test body serve every id: whichever item is triggered, it
        // is `on` that changes.
        c.showsSourceLineBreaks = c.keepsUntouchedMarkdown;
        c.setShowsSourceLineBreaks = c.setKeepsUntouchedMarkdown;
        c.focusMode = c.keepsUntouchedMarkdown;
        c.setFocusMode = c.setKeepsUntouchedMarkdown;
        AppCommands commands(std::move(c));
        AppMenus menus(&commands);
        QMenuBar bar;
        menus.addMenuBar(&bar);
        menus.attach();
        const QString name = QString::fromLatin1(id);
        QAction *item = actionNamed(bar, name);
        // Fatal, since the item is used right below. It ends the whole test, so ids later in the
        // list aren't tried after a failure here; the id in the message tells which one it was.
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->isCheckable()) << id;
        EXPECT_FALSE(item->isChecked()) << id;
        // Triggering a checkable action toggles it first, so an item that was off asks for the
        // preference to be on.
        item->trigger();
        EXPECT_TRUE(on) << id;
        menus.rebuild();
        // Finds the item again rather than reading `item`, so nothing depends on the old action
        // surviving the rebuild.
        EXPECT_TRUE(QTest::qWaitFor([&] { return actionNamed(bar, name)->isChecked(); })) << id;
    }
}

// Follows the submenu from empty to two entries and back to empty. The titles are fetched through
// the bar each time, because the list of actions changes in between.
TEST(AppMenusTest, OpenRecentListsTheEntriesAndClearsThem)
{
    // The host comes first because the controller works on its messenger and settings, and the
    // controller comes before the commands that point to it. Destruction runs the other way round.
    nobrel::testing::InProcessHost host;
    host.attach();
    recent_files::RecentFilesController recent(host.messenger(), &host.settings);
    AppCommandsCollaborators c;
    c.recentFiles = &recent;
    AppCommands commands(std::move(c));
    AppMenus menus(&commands);
    QMenuBar bar;
    menus.addMenuBar(&bar);
    menus.attach();
    const auto recentTitles = [&] { return titlesOf(bar.findChild<QMenu *>(QStringLiteral("menu-open-recent"))); };

    // An empty list keeps a placeholder and the Clear item in the menu, both disabled, so there is
    // still something to show.
    EXPECT_EQ(recentTitles(), (QStringList{"No Recent Documents", "-", "Clear Menu"}));
    EXPECT_FALSE(actionNamed(bar, QStringLiteral("menu-no-recent-documents"))->isEnabled());
    EXPECT_FALSE(actionNamed(bar, QStringLiteral("menu-clear-recent"))->isEnabled());

    // Each recording is awaited before the next starts, which fixes the order: c.md is the later
    // one and is expected first. The ampersand in the first name is there for the title check
    // below.
    awaitTask(recent.recordOpened(host.write(QStringLiteral("notes/a & b.md"))));
    awaitTask(recent.recordOpened(host.write(QStringLiteral("notes/c.md"))));
    // Four titles are two entries, the separator and Clear Menu.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recentTitles().size() == 4; }));
    const QStringList titles = recentTitles();
    // Numbered for Alt+1, Alt+2; an ampersand in a name is no mnemonic.
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("1 c.md — "))) << titles[0].toStdString();
    EXPECT_TRUE(titles[1].startsWith(QStringLiteral("2 a & b.md — "))) << titles[1].toStdString();
    // Names count from 0 and titles from 1, so "menu-open-recent-1" is the entry numbered 2. As
    // mnemonicOf gives nothing for a title with two marks, getting '2' also shows that the
    // ampersand in the file name was doubled.
    EXPECT_EQ(mnemonicOf(actionNamed(bar, QStringLiteral("menu-open-recent-1"))->text()), QChar('2'));
    EXPECT_TRUE(actionNamed(bar, QStringLiteral("menu-clear-recent"))->isEnabled());

    actionNamed(bar, QStringLiteral("menu-clear-recent"))->trigger();
    // Back to three titles: the placeholder, the separator and Clear Menu. The check after it asks
    // the controller, so the list itself must be empty and not just the menu.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recentTitles().size() == 3; }));
    EXPECT_TRUE(recent.entries().isEmpty());
}

// Two rounds: commands without a spelling setup, then commands whose dictionaries, language and
// switch come from local variables.
TEST(AppMenusTest, SpellingOffersTheSwitchAndTheDictionariesOrSaysThereIsNone)
{
    {
        // A scope of its own lets the second round use the names `commands` and `bar` again.
        // Without a dictionary the title gives the reason, the switch is disabled and no language
        // follows the separator.
        AppCommands commands({});
        QMenuBar bar;
        fillMenuBar(&bar, buildAppMenus(commands, AppearanceMode::system));
        EXPECT_EQ(titlesOf(bar.findChild<QMenu *>(QStringLiteral("menu-spelling"))),
                  (QStringList{"Check Spelling While Typing (No Dictionary Installed)", "-"}));
        EXPECT_FALSE(actionNamed(bar, QStringLiteral("menu-check-spelling"))->isEnabled());
    }
    bool on = true;
    QString language = QStringLiteral("en_US");
    AppCommandsCollaborators c;
    c.spelling.hasDictionary = [] { return true; };
    c.spelling.enabled = [&] { return on; };
    c.spelling.setEnabled = [&](bool value) { on = value; };
    // Maps the title shown to the code stored. QMap iterates by key, so English comes ahead of
    // German whatever the order written here.
    c.spelling.languages = [] {
        return QMap<QString, QString>{{QStringLiteral("English (United States)"), QStringLiteral("en_US")},
                                      {QStringLiteral("German (Germany)"), QStringLiteral("de_DE")}};
    };
    c.spelling.language = [&] { return language; };
    c.spelling.setLanguage = [&](const QString &code) { language = code; };
    AppCommands commands(std::move(c));
    QMenuBar bar;
    fillMenuBar(&bar, buildAppMenus(commands, AppearanceMode::system));
    EXPECT_EQ(titlesOf(bar.findChild<QMenu *>(QStringLiteral("menu-spelling"))),
              (QStringList{"Check Spelling While Typing", "-", "English (United States)", "German (Germany)"}));
    // The pointer can be kept to the end because this bar is filled once and no rebuild happens in
    // this test.
    QAction *whileTyping = actionNamed(bar, QStringLiteral("menu-check-spelling"));
    EXPECT_TRUE(whileTyping->isChecked());
    EXPECT_TRUE(actionNamed(bar, QStringLiteral("menu-spelling-language-en_US"))->isChecked());
    // The switch is no choice among the languages: picking one leaves it on.
    actionNamed(bar, QStringLiteral("menu-spelling-language-de_DE"))->trigger();
    EXPECT_EQ(language, QStringLiteral("de_DE"));
    EXPECT_TRUE(whileTyping->isChecked());
    // The item was checked, so triggering it unchecks it and the setter receives false.
    whileTyping->trigger();
    EXPECT_FALSE(on);
}
