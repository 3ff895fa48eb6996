// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "top_strip/anchored_popover.h"
#include "top_strip/document_counter.h"
#include "top_strip/strip_control.h"

#include <QPointer>

#include <functional>

namespace nobrel::top_strip {

/// The count mode preference, shared by every window; the application's
/// preference controller stands behind it and stores each change.
struct CountModePreference
{
    std::function<CountMode()> get;
    std::function<void(CountMode)> set;
};

/// The pill of the top strip that shows one count of the window's counted
/// text, in the mode the preference names. A click opens the count menu,
/// which shows all four counts and sets the mode.
///
/// View state of one window: the last counts and the pending recount (in its
/// `DocumentCounter`) and the open menu. The mode is the application's.
class CountPill : public StripControl
{
    Q_OBJECT
public:
    static constexpr int menuMinimumWidth = 190;

    CountPill(CountedTextSource source, CountModePreference mode, QWidget *parent = nullptr);
    ~CountPill() override;

    DocumentCounter &counter() { return *m_counter; }
    /// The text shown now.
    QString text() const;
    /// The open count menu, or null.
    AnchoredPopover *menu() const { return m_menu; }
    /// Opens the count menu, as a click does.
    void openMenu();

    QSize sizeHint() const override;

public Q_SLOTS:
    /// The counted text may have changed: recount 300 ms from now.
    void scheduleRecount();
    /// The mode was changed elsewhere (another window's menu): redraw now
    /// with the counts at hand.
    void refreshMode();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildMenu(PopoverClose close);
    void relabel();

    CountModePreference m_mode;
    DocumentCounter *m_counter;
    QPointer<AnchoredPopover> m_menu;
};

} // namespace nobrel::top_strip
