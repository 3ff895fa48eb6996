// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "commands/app_commands.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QMenuBar;

namespace nobrel::commands {

/// One item of the menu tree: a command with its keys, a separator (empty
/// title) or a submenu.
struct MenuItem
{
    QString title;
    /// The action's object name, by which tests and tools find it.
    QString id;
    /// Every key that runs the item; the first is the one the menu shows.
    QList<QKeySequence> shortcuts;
    std::function<void()> trigger;
    bool enabled = true;
    /// Asked each time the menu opens: false greys the item out while the
    /// menu shows. Its keys keep working (the command then does nothing),
    /// so that the answer never goes stale between two openings.
    std::function<bool()> enabledWhen;
    bool checkable = false;
    bool checked = false;
    /// A checkable item of a submenu is one choice among its siblings,
    /// unless it is a switch of its own.
    bool exclusive = true;
    bool isSubmenu = false;
    QList<MenuItem> submenu;

    bool isSeparator() const { return title.isEmpty() && !isSubmenu; }
};

/// One menu of the menu bar.
struct Menu
{
    QString title;
    QList<MenuItem> items;
};

/// The menu tree for the commands as they stand now: the Appearance items
/// checked after `mode`, Open Recent listing the recent entries.
QList<Menu> buildAppMenus(AppCommands &commands, AppearanceMode mode);

/// The keys of each shortcut item, in one place so that the README's table
/// and the test that no key is bound twice read the same list.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, QList<QKeySequence> extra = {});

/// Replaces what `bar` holds by `menus`.
void fillMenuBar(QMenuBar *bar, const QList<Menu> &menus);

/// The application's menu bar: one per window on this desktop, all built from
/// the same tree. The tree is built again from scratch whenever the Open
/// Recent list or the appearance changes; a window's keys are those of its
/// menu bar, so each key sequence is bound exactly once per window.
class AppMenus : public QObject
{
    Q_OBJECT
public:
    explicit AppMenus(AppCommands *commands, QObject *parent = nullptr);
    ~AppMenus() override;

    /// Builds the tree now and again whenever the Open Recent list changes.
    /// (The application root also calls `rebuild` when the appearance
    /// changes.)
    void attach();
    /// Fills `bar` now and on every rebuild, until it is destroyed.
    void addMenuBar(QMenuBar *bar);
    /// Builds the tree again, after the current event: a menu item that
    /// changed the list must not see its own menu deleted under it.
    void rebuild();
    /// Stops listening and empties nothing.
    void dispose();

private:
    void install();

    AppCommands *m_commands;
    QList<QPointer<QMenuBar>> m_bars;
    QList<Menu> m_menus;
    QMetaObject::Connection m_recentConnection;
    bool m_rebuildPending = false;
    bool m_disposed = false;
};

} // namespace nobrel::commands
