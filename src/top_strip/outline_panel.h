// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "top_strip/anchored_popover.h"
#include "top_strip/outline.h"
#include "top_strip/strip_control.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QListView;

namespace nobrel::top_strip {

/// The list of a note's headings, indented by level from the shallowest one
/// present; the heading whose section holds the caret is marked and
/// scrolled to. Choosing an entry (click, or Return) runs the action.
class OutlinePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int maxHeight = 420;
    static constexpr int indentStep = 16;

    OutlinePanel(QVector<OutlineEntry> entries, int current, std::function<void(const OutlineEntry &)> action,
                 QWidget *parent = nullptr);

    /// The list, or null when there are no headings.
    QListView *list() const { return m_list; }
    /// The left indent of an entry, in pixels.
    int indentOf(int row) const;

private:
    QVector<OutlineEntry> m_entries;
    int m_minLevel = 1;
    QListView *m_list = nullptr;
};

/// The outline button of the top strip: opens the outline panel under
/// itself. It keeps the window's outline up to date as the note changes.
class OutlineButton : public StripIconButton
{
    Q_OBJECT
public:
    explicit OutlineButton(std::shared_ptr<editor::EditorController> editor, QWidget *parent = nullptr);
    ~OutlineButton() override;

    /// Dimmed and inert while the window shows raw source.
    void setOutlineEnabled(bool enabled);
    OutlineIndex &index() { return *m_index; }
    /// Opens the panel, as a click does; the open popover, or null.
    AnchoredPopover *openPanel();
    AnchoredPopover *panel() const { return m_panel; }
    /// Brings a chosen heading to the top of the note's view after the
    /// caret went there (which only scrolls it into view, at the bottom
    /// edge when it lies below). Without it the caret's scrolling holds.
    void setRevealAtTop(std::function<void(const QString &blockId)> reveal) { m_reveal = std::move(reveal); }

private:
    std::weak_ptr<editor::EditorController> m_editor;
    OutlineIndex *m_index;
    QPointer<AnchoredPopover> m_panel;
    std::function<void(const QString &)> m_reveal;
};

} // namespace nobrel::top_strip
