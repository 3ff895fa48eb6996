// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/app_menus.h"

#include "controller/editor_controller.h"
#include "recent_files/recent_files_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace nobrel::commands {

namespace {

// Describes the application's commands as a tree of plain menu values, then turns that tree into
// Qt menus and actions on each registered menu bar. buildAppMenus makes the tree from small item
// helpers, and fillMenuBar and addItems walk it to create the widgets. AppMenus keeps the last
// tree and the list of bars, so that a bar added later gets the same menus. Titles, check marks
// and the recent list are fixed when the tree is built, while enabledWhen predicates are asked
// later, as a menu opens. Triggers call back into the one AppCommands object, which must therefore
// outlive the menus. A rebuild deletes the old menus, which is why it is put off to the event
// loop.
Q_LOGGING_CATEGORY(lcMenus, "nobrel.commands")

/// A menu runs asynchronous commands without waiting for them. Their
/// failures reach the user through the window (a save notice, an open
/// failure message); anything left over is logged rather than lost.
QCoro::Task<> runDetached(QCoro::Task<> task)
{
    // Callers drop the returned task, which QCoro permits: the coroutine has already started and
    // runs on without it. Nobody awaits the result, so an exception that got past these handlers
    // would reach no one.
    try {
        co_await task;
    } catch (const std::exception &error) {
        qCWarning(lcMenus) << "Menu command failed:" << error.what();
    } catch (...) {
        qCWarning(lcMenus) << "Menu command failed";
    }
}

// The keys and the trigger are moved in, while enabled, checkable and the other fields keep their
// defaults for callers to change on the result. An empty trigger is allowed: addItems then
// connects nothing.
MenuItem item(const QString &title, const QString &id, QList<QKeySequence> keys, std::function<void()> trigger)
{
    MenuItem result;
    result.title = title;
    result.id = id;
    result.shortcuts = std::move(keys);
    result.trigger = std::move(trigger);
    return result;
}

MenuItem separator()
{
    // A default item has an empty title and isSubmenu false, which is just what isSeparator tests.
    // It follows that a command must have a title, or it would be drawn as a separator.
    return {};
}

// The isSubmenu flag, not the presence of children, marks the entry, so an empty list still makes
// a submenu. Of such an entry addItems reads only the title, the id and the children; keys,
// trigger and enabled state have no effect on it.
MenuItem submenu(const QString &title, const QString &id, QList<MenuItem> items)
{
    MenuItem result;
    result.title = title;
    result.id = id;
    result.isSubmenu = true;
    result.submenu = std::move(items);
    return result;
}

QKeySequence keys(Qt::KeyboardModifiers modifiers, int key)
{
    // Qt packs a key and its modifiers into one integer with separate bits: Ctrl is 0x04000000 and
    // Key_1 is 0x31, so Ctrl+1 becomes 0x04000031.
    return QKeySequence(int(modifiers) | key);
}

QKeySequence keys(int key)
{
    return QKeySequence(key);
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;

/// Ampersands in file names must not turn into mnemonics.
QString literalTitle(QString text)
{
    // The text is taken by value, so the replacement leaves the caller's string alone. "R&D.md"
    // becomes "R&&D.md", which Qt draws as "R&D.md" again. It must run before a prefix such as "&1
    // " is joined on, or the wanted mnemonic would be doubled too.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QList<MenuItem> openRecentItems(AppCommands &commands)
{
    QList<MenuItem> items;
    // The controller may be null. The entries are then empty, and the submenu shows only its
    // disabled placeholder, the separator and a disabled Clear Menu.
    recent_files::RecentFilesController *recent = commands.collaborators().recentFiles;
    const QList<recent_files::RecentNote> entries = recent ? recent->entries() : QList<recent_files::RecentNote>();
    const QStringList labels =
        recent ? recent_files::RecentFilesController::recentMenuLabels(entries, recent->unavailableIds())
               : QStringList();
    // The prefix follows from the index: 0 gives "&1 ", 8 gives "&9 ", and 9 gives "1&0 ", shown
    // as 10 with 0 as its mnemonic. From index 10 on there is no prefix.
    for (int i = 0; i < entries.size(); ++i) {
        // Copied out of the entry because the trigger runs long after this list is gone. Opening
        // by id rather than by index also keeps the click on the note that was shown, even if the
        // recent list has changed order since.
        const QString id = entries[i].id;
        // Numbered, as desktop programs number their recent files: Alt+1
        // to Alt+9 and Alt+0 open the first ten.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : i == 9 ? QStringLiteral("1&0 ") : QString();
        // Labels are paired with entries by position. Should the label list be shorter, value()
        // falls back to the entry's own name instead of reading past the end. The object name
        // carries the position, so it names a slot in the menu and not a particular note.
        items << item(number + literalTitle(labels.value(i, entries[i].name)),
                      QStringLiteral("menu-open-recent-%1").arg(i), {},
                      [&commands, id] { runDetached(commands.openRecent(id)); });
    }
    if (entries.isEmpty()) {
        MenuItem none =
            item(QStringLiteral("&No Recent Documents"), QStringLiteral("menu-no-recent-documents"), {}, {});
        // Disabled for good: addItems leaves items built with enabled false out of the set that is
        // enabled again when the menu closes.
        none.enabled = false;
        items << none;
    }
    items << separator();
    MenuItem clear = item(QStringLiteral("&Clear Menu"), QStringLiteral("menu-clear-recent"), {},
                          [&commands] { runDetached(commands.clearRecent()); });
    // Decided from the same entries as the list above. It stays right because a change of the
    // recent list builds the whole tree again.
    clear.enabled = !entries.isEmpty();
    items << clear;
    return items;
}

// The mode to set is captured in the trigger, while the current one is only compared here for the
// check mark. The items keep exclusive at its default of true, so in their submenu checking one
// unchecks the others.
MenuItem appearanceItem(AppCommands &commands, const QString &title, const QString &id, AppearanceMode mode,
                        AppearanceMode current)
{
    MenuItem result = item(title, id, {}, [&commands, mode] { commands.setAppearance(mode); });
    result.checkable = true;
    result.checked = mode == current;
    return result;
}

// Binds the same action to both the trigger and the predicate, so an item is greyed out by the
// very command it would run. A key press can still call edit while canEdit would say no, because
// the predicate is applied only while the menu shows.
MenuItem editItem(AppCommands &commands, const QString &title, const QString &id, QList<QKeySequence> shortcuts,
                  EditAction action)
{
    MenuItem result = item(title, id, std::move(shortcuts), [&commands, action] { commands.edit(action); });
    result.enabledWhen = [&commands, action] { return commands.canEdit(action); };
    return result;
}

// Takes the item by value and returns the changed copy, so it can wrap an item() call in the
// middle of a << chain.
MenuItem whenever(MenuItem entry, std::function<bool()> enabled)
{
    entry.enabledWhen = std::move(enabled);
    return entry;
}

/// Greys out the items that cannot act while `menu` shows, and gives them
/// back their keys when it closes.
void followEnabledState(QMenu *menu, QList<QPair<QAction *, std::function<bool()>>> dynamic)
{
    // Menus whose items are all fixed need no connections at all.
    if (dynamic.isEmpty())
        return;
    // The list is copied into the lambda, as the caller's one ends with addItems. The raw action
    // pointers stay valid because the actions belong to this menu, which is also the sender and
    // the context of the connection: they go away together.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [dynamic] {
        for (const auto &[action, enabled] : dynamic)
            action->setEnabled(enabled());
    });
    // Qt ignores the shortcuts of a disabled action. Without this step an item greyed out once,
    // such as Copy with nothing to copy, would keep its key dead until the menu was opened again.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [dynamic] {
        for (const auto &[action, enabled] : dynamic)
            action->setEnabled(true);
    });
}

/// Ctrl+0 makes a paragraph and Ctrl+1 to Ctrl+6 the headings, as the
/// editors writers come from bind them.
QList<MenuItem> headingItems(AppCommands &commands)
{
    QList<MenuItem> items{editItem(commands, QStringLiteral("&Paragraph"), QStringLiteral("menu-paragraph"),
                                   {keys(kCtrl, Qt::Key_0)}, EditAction::paragraph)};
    const EditAction levels[] = {EditAction::heading1, EditAction::heading2, EditAction::heading3,
                                 EditAction::heading4, EditAction::heading5, EditAction::heading6};
    for (int level = 1; level <= 6; ++level) {
        // Key codes for digits are consecutive, so the level can be added to Key_0. Level 3 gives
        // Ctrl+3, "Heading &3", the id menu-heading-3 and levels[2], which is heading3.
        items << editItem(commands, QStringLiteral("Heading &%1").arg(level),
                          QStringLiteral("menu-heading-%1").arg(level), {keys(kCtrl, Qt::Key_0 + level)},
                          levels[level - 1]);
    }
    return items;
}

/// "Check Spelling While Typing" and the installed dictionaries, the one
/// in use checked; without a dictionary the switch says so and is off.
QList<MenuItem> spellingItems(AppCommands &commands)
{
    // The triggers below capture this by reference, so the collaborators must live as long as the
    // menus do. In return, a click uses the functions as they are at that moment.
    const SpellingCollaborators &spelling = commands.collaborators().spelling;
    // Each collaborator function may be unset, and calling an empty std::function throws, so every
    // one is tested before it is called.
    const bool available = spelling.hasDictionary && spelling.hasDictionary();
    // The trigger asks for the present state and sets the opposite, rather than trusting the
    // item's check mark, which may be older. It needs both functions and does nothing if either is
    // unset.
    MenuItem whileTyping = item(available ? QStringLiteral("Check Spelling While &Typing")
                                          : QStringLiteral("Check Spelling While &Typing (No Dictionary Installed)"),
                                QStringLiteral("menu-check-spelling"), {}, [&spelling] {
                                    if (spelling.setEnabled && spelling.enabled)
                                        spelling.setEnabled(!spelling.enabled());
                                });
    whileTyping.enabled = available;
    whileTyping.checkable = true;
    // Without a dictionary the item is shown unchecked even if the setting itself is on.
    whileTyping.checked = available && spelling.enabled && spelling.enabled();
    // A switch of its own: the languages below are one exclusive choice.
    whileTyping.exclusive = false;
    QList<MenuItem> items{whileTyping, separator()};
    const QString current = spelling.language ? spelling.language() : QString();
    // The map goes from the shown name to the language code. It stays empty without a dictionary,
    // so no language items follow the separator.
    const QMap<QString, QString> languages =
        available && spelling.languages ? spelling.languages() : QMap<QString, QString>();
    // QMap iterates in key order, so the languages come out sorted by shown name.
    for (auto it = languages.begin(); it != languages.end(); ++it) {
        const QString code = it.value();
        MenuItem language =
            item(literalTitle(it.key()), QStringLiteral("menu-spelling-language-") + code, {}, [&spelling, code] {
                if (spelling.setLanguage)
                    spelling.setLanguage(code);
            });
        language.checkable = true;
        // If no language function is set, the current code is an empty string, which is compared
        // like any other.
        language.checked = code == current;
        items << language;
    }
    return items;
}

// Creates the Qt objects for one level of the tree and calls itself for submenus. The group is
// null for a menu of the bar, so checkable items there are independent switches; a submenu passes
// a group that makes its checkable items one choice.
void addItems(QMenu *menu, const QList<MenuItem> &items, QActionGroup *group = nullptr)
{
    QList<QPair<QAction *, std::function<bool()>>> dynamic;
    for (const MenuItem &entry : items) {
        // Tested first, because a separator is an otherwise empty item and would become a blank
        // action further down.
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (entry.isSubmenu) {
            QMenu *sub = menu->addMenu(entry.title);
            sub->setObjectName(entry.id);
            // The menu and the action that opens it are two objects. The suffix keeps their names
            // apart, so a search for the plain id finds the menu itself.
            sub->menuAction()->setObjectName(entry.id + QStringLiteral("-submenu"));
            // Owned by the submenu, so it is deleted along with it. A QActionGroup is exclusive by
            // default.
            auto *exclusive = new QActionGroup(sub);
            addItems(sub, entry.submenu, exclusive);
            // Only the recursive call shows whether the submenu has exclusive items. Submenus such
            // as Export have none, and their unused group is removed here.
            if (exclusive->actions().isEmpty())
                delete exclusive;
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setObjectName(entry.id);
        action->setShortcuts(entry.shortcuts);
        // The keys work wherever the focus is in the window, also when the
        // menu bar is hidden.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(entry.enabled);
        if (entry.checkable) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
            // Items that opt out, such as the spelling switch, stay outside the group. Inside it,
            // checking a language would uncheck the switch.
            if (group && entry.exclusive)
                group->addAction(action);
        }
        // The trigger is copied into the connection, because the entry belongs to a tree that the
        // next rebuild replaces. With the action as context, the connection ends when the action
        // is deleted.
        if (entry.trigger)
            QObject::connect(action, &QAction::triggered, action, [trigger = entry.trigger] { trigger(); });
        // Items built disabled are left out, since closing the menu enables everything in this
        // list.
        if (entry.enabled && entry.enabledWhen)
            dynamic.append({action, entry.enabledWhen});
    }
    // Covers only the direct items of this menu. Each submenu has set up its own list in the
    // recursive call, so its predicates are asked when that submenu opens.
    followEnabledState(menu, dynamic);
}

} // namespace

// The order matters, because the menu shows the first key. The extra keys go last and only add to
// what the desktop binds.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, QList<QKeySequence> extra)
{
    // The desktop's own keys first, then those every Linux user expects even
    // where the desktop's table leaves them out (Ctrl+Y for Redo under GNOME).
    QList<QKeySequence> result = QKeySequence::keyBindings(key);
    // Skipping keys already present keeps a sequence from being listed twice. If the desktop binds
    // only Ctrl+Shift+Z to Redo, the extras Ctrl+Shift+Z and Ctrl+Y add just Ctrl+Y.
    for (const QKeySequence &sequence : extra) {
        if (!result.contains(sequence))
            result << sequence;
    }
    return result;
}

// The result is a snapshot: check marks, the recent list and the dictionary state are read now and
// change only with another call. Nothing here touches a widget, so one result can fill several
// bars.
QList<Menu> buildAppMenus(AppCommands &commands, AppearanceMode mode)
{
    // The lambdas below copy this pointer. Capturing the local by reference would leave them
    // dangling once the function returns.
    AppCommands *c = &commands;
    // Turns a command without arguments that returns a task into a plain trigger. Each click calls
    // the member function anew and hands its task to runDetached; the click itself does not wait
    // for the command.
    const auto async = [c](QCoro::Task<> (AppCommands::*command)()) {
        return [c, command] { runDetached((c->*command)()); };
    };

    // Predicates rather than values: they are called whenever a menu opens, so they follow the
    // window that is active at that time.
    const auto hasWindow = [c] { return bool(c->activeWindow()); };
    const auto hasFile = [c] { return c->activeHasFile(); };

    Menu file{QStringLiteral("&File"), {}};
    // Items appear in the order they are appended. The letter after & is used once per menu; if
    // two items shared one, Qt would only move between them instead of running either. Keep this
    // in mind when adding items.
    file.items << item(QStringLiteral("&New"), QStringLiteral("menu-new"),
                       standardKeys(QKeySequence::New, {keys(kCtrl, Qt::Key_N)}), async(&AppCommands::newFile))
               << item(QStringLiteral("New &Window"), QStringLiteral("menu-new-window"), {keys(kCtrlShift, Qt::Key_N)},
                       async(&AppCommands::newWindow))
               << item(QStringLiteral("&Open…"), QStringLiteral("menu-open"),
                       standardKeys(QKeySequence::Open, {keys(kCtrl, Qt::Key_O)}), async(&AppCommands::openFile))
               << submenu(QStringLiteral("Open &Recent"), QStringLiteral("menu-open-recent"), openRecentItems(commands))
               << item(QStringLiteral("Open &Folder…"), QStringLiteral("menu-open-folder"), {},
                       async(&AppCommands::openFolder));
    // Outside a sandbox every folder the user can read is open to Nobrel:
    // there is nothing to grant.
    if (commands.collaborators().sandboxed)
        file.items << item(QStringLiteral("&Grant File Access…"), QStringLiteral("menu-grant-file-access"), {},
                           async(&AppCommands::grantFileAccess));
    // Appended separately so that the sandbox item can stand between Open Folder and this one.
    // Show in File Manager asks for a file, while export, print and close ask only for a window.
    file.items << item(QStringLiteral("Welcome No&te"), QStringLiteral("menu-welcome-note"), {},
                       async(&AppCommands::welcomeNote))
               << separator()
               << item(QStringLiteral("Toggle Side&bar"), QStringLiteral("menu-toggle-sidebar"), {},
                       [c] { c->toggleSidebar(); })
               << item(QStringLiteral("Toggle Raw Sour&ce"), QStringLiteral("menu-toggle-raw-source"),
                       {keys(kCtrlShift, Qt::Key_M)}, [c] { c->toggleRawSource(); })
               << separator()
               << item(QStringLiteral("&Save"), QStringLiteral("menu-save"),
                       standardKeys(QKeySequence::Save, {keys(kCtrl, Qt::Key_S)}), async(&AppCommands::save))
               << item(QStringLiteral("Save &As…"), QStringLiteral("menu-save-as"), {keys(kCtrlShift, Qt::Key_S)},
                       async(&AppCommands::saveAs))
               << whenever(item(QStringLiteral("Show in File &Manager"), QStringLiteral("menu-show-in-file-manager"),
                                {}, async(&AppCommands::showInFileManager)),
                           hasFile)
               << separator()
               << submenu(QStringLiteral("&Export"), QStringLiteral("menu-export"),
                          {whenever(item(QStringLiteral("&HTML…"), QStringLiteral("menu-export-html"), {},
                                         async(&AppCommands::exportHtml)),
                                    hasWindow),
                           whenever(item(QStringLiteral("&PDF…"), QStringLiteral("menu-export-pdf"), {},
                                         async(&AppCommands::exportPdf)),
                                    hasWindow)})
               << whenever(item(QStringLiteral("&Print…"), QStringLiteral("menu-print"),
                                standardKeys(QKeySequence::Print, {keys(kCtrl, Qt::Key_P)}),
                                async(&AppCommands::print)),
                           hasWindow)
               << separator()
               << whenever(item(QStringLiteral("C&lose Window"), QStringLiteral("menu-close-window"),
                                {keys(kCtrl, Qt::Key_W)}, async(&AppCommands::closeWindow)),
                           hasWindow)
               << item(QStringLiteral("&Quit"), QStringLiteral("menu-quit"),
                       standardKeys(QKeySequence::Quit, {keys(kCtrl, Qt::Key_Q)}), [c] { c->quit(); });

    Menu edit{QStringLiteral("&Edit"), {}};
    // Commands that act on the text go through editItem and so ask canEdit. Find and Replace are
    // plain items and stay enabled whenever the menu shows. Use Selection for Find has no edit
    // action of its own and borrows the answer for copy.
    edit.items << editItem(commands, QStringLiteral("&Undo"), QStringLiteral("menu-undo"),
                           standardKeys(QKeySequence::Undo, {keys(kCtrl, Qt::Key_Z)}), EditAction::undo)
               << editItem(commands, QStringLiteral("&Redo"), QStringLiteral("menu-redo"),
                           standardKeys(QKeySequence::Redo, {keys(kCtrlShift, Qt::Key_Z), keys(kCtrl, Qt::Key_Y)}),
                           EditAction::redo)
               << separator()
               << editItem(commands, QStringLiteral("Cu&t"), QStringLiteral("menu-cut"),
                           standardKeys(QKeySequence::Cut, {keys(kCtrl, Qt::Key_X)}), EditAction::cut)
               << editItem(commands, QStringLiteral("&Copy"), QStringLiteral("menu-copy"),
                           standardKeys(QKeySequence::Copy, {keys(kCtrl, Qt::Key_C)}), EditAction::copy)
               << editItem(commands, QStringLiteral("&Paste"), QStringLiteral("menu-paste"),
                           standardKeys(QKeySequence::Paste, {keys(kCtrl, Qt::Key_V)}), EditAction::paste)
               << editItem(commands, QStringLiteral("Paste as Plain Te&xt"), QStringLiteral("menu-paste-plain-text"),
                           {keys(kCtrlShift, Qt::Key_V)}, EditAction::pastePlainText)
               << editItem(commands, QStringLiteral("Select &All"), QStringLiteral("menu-select-all"),
                           standardKeys(QKeySequence::SelectAll, {keys(kCtrl, Qt::Key_A)}), EditAction::selectAll)
               << separator()
               << item(QStringLiteral("&Find…"), QStringLiteral("menu-find"),
                       standardKeys(QKeySequence::Find, {keys(kCtrl, Qt::Key_F)}), [c] { c->find(); })
               << item(QStringLiteral("Find &Next"), QStringLiteral("menu-find-next"),
                       standardKeys(QKeySequence::FindNext, {keys(kCtrl, Qt::Key_G), keys(Qt::Key_F3)}),
                       [c] { c->findNext(); })
               << item(QStringLiteral("Find Pre&vious"), QStringLiteral("menu-find-previous"),
                       standardKeys(QKeySequence::FindPrevious,
                                    {keys(kCtrlShift, Qt::Key_G), keys(Qt::ShiftModifier, Qt::Key_F3)}),
                       [c] { c->findPrevious(); })
               << whenever(item(QStringLiteral("Use Selection for Fin&d"),
                                QStringLiteral("menu-use-selection-for-find"), {keys(kCtrl, Qt::Key_E)},
                                [c] { c->useSelectionForFind(); }),
                           [c] { return c->canEdit(EditAction::copy); })
               << item(QStringLiteral("R&eplace…"), QStringLiteral("menu-replace"),
                       standardKeys(QKeySequence::Replace, {keys(kCtrl, Qt::Key_H)}), [c] { c->replace(); })
               << separator()
               << editItem(commands, QStringLiteral("&Bold"), QStringLiteral("menu-bold"),
                           standardKeys(QKeySequence::Bold, {keys(kCtrl, Qt::Key_B)}), EditAction::bold)
               << editItem(commands, QStringLiteral("&Italic"), QStringLiteral("menu-italic"),
                           standardKeys(QKeySequence::Italic, {keys(kCtrl, Qt::Key_I)}), EditAction::italic)
               << editItem(commands, QStringLiteral("Stri&kethrough"), QStringLiteral("menu-strikethrough"),
                           {keys(kCtrlShift, Qt::Key_X)}, EditAction::strikethrough)
               << editItem(commands, QStringLiteral("Task &List (Checkbox)"), QStringLiteral("menu-task-list"),
                           {keys(kCtrlShift, Qt::Key_T)}, EditAction::taskList)
               << editItem(commands, QStringLiteral("Inline C&ode"), QStringLiteral("menu-inline-code"),
                           {keys(kCtrlShift, Qt::Key_C)}, EditAction::inlineCode)
               << item(QStringLiteral("Insert H&yperlink…"), QStringLiteral("menu-insert-link"),
                       {keys(kCtrl, Qt::Key_K)}, async(&AppCommands::editLink))
               << submenu(QStringLiteral("&Heading"), QStringLiteral("menu-heading"), headingItems(commands))
               << separator();
    // Built apart from the chain because a check mark needs fields that item() does not set.
    MenuItem keepAsWritten =
        item(QStringLiteral("Keep Untouched &Markdown as Written"), QStringLiteral("menu-keep-untouched-markdown"), {},
             [c] { c->toggleKeepUntouchedMarkdown(); });
    keepAsWritten.checkable = true;
    // Read once, at build time. On a click Qt flips the mark of the action itself, and the next
    // rebuild reads the state from the commands again.
    keepAsWritten.checked = commands.keepsUntouchedMarkdown();
    edit.items << submenu(QStringLiteral("Spellin&g"), QStringLiteral("menu-spelling"), spellingItems(commands))
               << keepAsWritten
               << item(QStringLiteral("Preference&s…"), QStringLiteral("menu-preferences"),
                       standardKeys(QKeySequence::Preferences, {keys(kCtrl, Qt::Key_Comma)}),
                       [c] { c->showPreferences(); });

    Menu view{QStringLiteral("&View"), {}};
    // All three items compare themselves with the same mode, so at most one starts out checked.
    // The zoom items share one function: 1 enlarges, -1 reduces and 0 resets. Zoom In also takes
    // Ctrl+Equal, because on many keyboards plus is the shifted equals key.
    view.items << submenu(QStringLiteral("&Appearance"), QStringLiteral("menu-appearance"),
                          {appearanceItem(commands, QStringLiteral("&Light"), QStringLiteral("menu-appearance-light"),
                                          AppearanceMode::light, mode),
                           appearanceItem(commands, QStringLiteral("&Dark"), QStringLiteral("menu-appearance-dark"),
                                          AppearanceMode::dark, mode),
                           appearanceItem(commands, QStringLiteral("&System"), QStringLiteral("menu-appearance-system"),
                                          AppearanceMode::system, mode)})
               << separator()
               << item(QStringLiteral("Zoom &In"), QStringLiteral("menu-zoom-in"),
                       standardKeys(QKeySequence::ZoomIn, {keys(kCtrl, Qt::Key_Plus), keys(kCtrl, Qt::Key_Equal)}),
                       [c] { c->zoomText(1); })
               << item(QStringLiteral("Zoom &Out"), QStringLiteral("menu-zoom-out"),
                       standardKeys(QKeySequence::ZoomOut, {keys(kCtrl, Qt::Key_Minus)}), [c] { c->zoomText(-1); })
               // Ctrl+0 makes a paragraph, as Ctrl+1 to Ctrl+6 make headings.
               << item(QStringLiteral("Act&ual Size"), QStringLiteral("menu-zoom-reset"), {}, [c] { c->zoomText(0); })
               << separator();
    MenuItem sourceLineBreaks =
        item(QStringLiteral("Show Source &Line Breaks"), QStringLiteral("menu-show-source-line-breaks"), {},
             [c] { c->toggleSourceLineBreaks(); });
    sourceLineBreaks.checkable = true;
    sourceLineBreaks.checked = commands.showsSourceLineBreaks();
    MenuItem focusMode =
        item(QStringLiteral("&Focus Mode"), QStringLiteral("menu-focus-mode"), {}, [c] { c->toggleFocusMode(); });
    focusMode.checkable = true;
    focusMode.checked = commands.focusMode();
    // Both switches sit directly in a menu of the bar, where addItems gets no group, so either can
    // be on without turning the other off.
    view.items << sourceLineBreaks << focusMode;

    // Ctrl+Alt+T opens a terminal and Ctrl+Alt+arrows switch workspaces on
    // common desktops, and openbox and LXDE send windows to other desktops
    // with Alt+Shift+arrows: rows are also added with Ctrl+Enter and
    // Ctrl+Shift+Enter, which the editor lets through only inside a table.
    Menu table{QStringLiteral("&Table"), {}};
    // Qt has separate codes for the main Return key and the keypad Enter, so both are listed for
    // the row commands. The Alt+Shift key comes first and is the one the menu shows.
    table.items << item(QStringLiteral("Insert &Table…"), QStringLiteral("menu-insert-table"),
                        {keys(kAltShift, Qt::Key_T)}, async(&AppCommands::insertTable))
                << separator()
                << editItem(
                       commands, QStringLiteral("Insert Row &Above"), QStringLiteral("menu-insert-row-above"),
                       {keys(kAltShift, Qt::Key_Up), keys(kCtrlShift, Qt::Key_Return), keys(kCtrlShift, Qt::Key_Enter)},
                       EditAction::insertRowAbove)
                << editItem(commands, QStringLiteral("Insert Row &Below"), QStringLiteral("menu-insert-row-below"),
                            {keys(kAltShift, Qt::Key_Down), keys(kCtrl, Qt::Key_Return), keys(kCtrl, Qt::Key_Enter)},
                            EditAction::insertRowBelow)
                << editItem(commands, QStringLiteral("Insert Column &Left"), QStringLiteral("menu-insert-column-left"),
                            {keys(kAltShift, Qt::Key_Left)}, EditAction::insertColumnLeft)
                << editItem(commands, QStringLiteral("Insert Column &Right"),
                            QStringLiteral("menu-insert-column-right"), {keys(kAltShift, Qt::Key_Right)},
                            EditAction::insertColumnRight)
                << separator()
                << editItem(commands, QStringLiteral("&Delete Row"), QStringLiteral("menu-delete-row"),
                            {keys(kCtrlShift, Qt::Key_Backspace)}, EditAction::deleteRow)
                << editItem(commands, QStringLiteral("Delete &Column"), QStringLiteral("menu-delete-column"),
                            {keys(kCtrlShift, Qt::Key_Delete)}, EditAction::deleteColumn)
                << editItem(commands, QStringLiteral("Delete Tabl&e"), QStringLiteral("menu-delete-table"), {},
                            EditAction::deleteTable)
                << separator()
                << editItem(commands, QStringLiteral("Align Column Le&ft"), QStringLiteral("menu-align-column-left"),
                            {}, EditAction::alignColumnLeft)
                << editItem(commands, QStringLiteral("Align Column Ce&nter"),
                            QStringLiteral("menu-align-column-center"), {}, EditAction::alignColumnCenter)
                << editItem(commands, QStringLiteral("Align Column Ri&ght"), QStringLiteral("menu-align-column-right"),
                            {}, EditAction::alignColumnRight);

    Menu window{QStringLiteral("&Window"), {}};
    // Ids are independent of titles: Maximize is menu-zoom here. Anything that looks an action up
    // by object name depends on the id, so a title can be reworded without changing it.
    window.items << whenever(item(QStringLiteral("&Minimize"), QStringLiteral("menu-minimise"),
                                  {keys(kCtrl, Qt::Key_M)}, [c] { c->minimize(); }),
                             hasWindow)
                 << whenever(item(QStringLiteral("Ma&ximize"), QStringLiteral("menu-zoom"), {}, [c] { c->zoom(); }),
                             hasWindow)
                 << whenever(item(QStringLiteral("&Full Screen"), QStringLiteral("menu-full-screen"),
                                  {keys(Qt::Key_F11)}, [c] { c->toggleFullScreen(); }),
                             hasWindow);

    Menu help{QStringLiteral("&Help"), {}};
    help.items << item(QStringLiteral("Nobrel &Support"), QStringLiteral("menu-support"), {},
                       [c] { c->openSupportPage(); })
               << item(QStringLiteral("Show &Data Folder"), QStringLiteral("menu-show-application-support-folder"), {},
                       [c] { c->showApplicationSupportFolder(); })
               << separator()
               << item(QStringLiteral("&About Nobrel"), QStringLiteral("menu-about"), {}, [c] { c->about(); });

    // The order of this list is the order of the menus on the bar.
    return {file, edit, view, table, window, help};
}

// Works on an empty bar as well as a filled one. The old menus are deleted at once and not later,
// so it must not run from within one of their own actions; AppMenus::rebuild sees to that for
// changes of the recent list.
void fillMenuBar(QMenuBar *bar, const QList<Menu> &menus)
{
    // The menus belong to the bar, not to their actions: clearing the bar
    // alone would leave them behind.
    const QList<QAction *> old = bar->actions();
    // The actions have to be copied before this call, as afterwards the bar no longer knows them
    // and their menus could not be found.
    bar->clear();
    for (QAction *action : old) {
        // Deleting a menu also deletes its actions, its submenus and the connections made on them,
        // so no old shortcut stays behind to compete with the new one.
        if (action)
            delete action->menu();
    }
    for (const Menu &menu : menus) {
        QMenu *added = bar->addMenu(menu.title);
        QString name = menu.title;
        // Works on a copy of the title, because remove() changes the string in place: "&File"
        // gives the name "menu-file".
        added->setObjectName(QStringLiteral("menu-") + name.remove(QLatin1Char('&')).toLower());
        addItems(added, menu.items);
    }
}

// The commands are only pointed to, not owned, and must outlive this object. No menu is built
// until attach.
AppMenus::AppMenus(AppCommands *commands, QObject *parent) : QObject(parent), m_commands(commands) {}

AppMenus::~AppMenus() = default;

void AppMenus::attach()
{
    // Builds the tree before listening for changes. A bar added before this has been filled from
    // an empty tree and gets its menus here; one added afterwards gets them straight away.
    install();
    // Without a recent files controller there is nothing to listen to, and only direct calls to
    // rebuild renew the tree. The connection is kept so that dispose can cut it.
    if (recent_files::RecentFilesController *recent = m_commands->collaborators().recentFiles)
        m_recentConnection = connect(recent, &recent_files::RecentFilesController::changed, this, &AppMenus::rebuild);
}

void AppMenus::addMenuBar(QMenuBar *bar)
{
    // A QPointer becomes null when its bar is destroyed with its window. Dropping those here keeps
    // the list from growing as windows come and go.
    m_bars.removeAll(nullptr);
    m_bars << bar;
    // Uses the tree already built, so a new window shows the same menus as the others without
    // building them again.
    fillMenuBar(bar, m_menus);
}

void AppMenus::rebuild()
{
    // Joins several requests into one. The first sets the flag and starts the timer; two more
    // before it fires find the flag set and return, so three changes lead to one install. After
    // dispose the request is ignored and the flag is left as it is.
    if (m_disposed || std::exchange(m_rebuildPending, true))
        return;
    // With this object as context, Qt drops the call if the object is deleted before the timer
    // fires.
    QTimer::singleShot(0, this, [this] {
        // Cleared before install, so that a request arriving while the menus are being built
        // schedules another round instead of being swallowed.
        m_rebuildPending = false;
        // Asked again because dispose may have been called between the request and the timer.
        if (!m_disposed)
            install();
    });
}

void AppMenus::install()
{
    // The appearance is read afresh each time, so whoever calls rebuild has to have changed it by
    // the time the timer fires. The tree is built once and shared by all bars.
    m_menus = buildAppMenus(*m_commands, m_commands->appearance());
    // Must come before the loop, since fillMenuBar uses the bar without testing it for null.
    m_bars.removeAll(nullptr);
    // as_const keeps the range loop from detaching the list, which would copy it if its data were
    // shared.
    for (const QPointer<QMenuBar> &bar : std::as_const(m_bars))
        fillMenuBar(bar, m_menus);
}

void AppMenus::dispose()
{
    // Nothing sets this back. It stops later rebuild calls as well as one already waiting on its
    // timer, which cutting the connection alone would not do. The bars keep the menus they have.
    m_disposed = true;
    disconnect(m_recentConnection);
}

} // namespace nobrel::commands
