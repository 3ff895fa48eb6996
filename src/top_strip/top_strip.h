// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "top_strip/count_pill.h"
#include "top_strip/outline_panel.h"
#include "top_strip/strip_control.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace nobrel::editor {
class EditorController;
class RawSourceController;
} // namespace nobrel::editor
namespace nobrel::folder_sidebar {
class FolderSidebarController;
}
namespace nobrel::native {
class NativeFinder;
class NativeWindowChrome;
} // namespace nobrel::native

namespace nobrel::top_strip {

class TitleButton;

/// What a title bar does to its window: follow the pointer, and zoom.
struct WindowGestures
{
    std::function<void()> startDrag;
    std::function<void()> zoom;
};

/// The gestures through the host's window chrome channel, which acts on the
/// focused window.
WindowGestures hostWindowGestures(std::shared_ptr<native::NativeWindowChrome> chrome);

/// What a window hands its strip. The controllers belong to the window's
/// session and must outlive the strip.
struct TopStripInputs
{
    std::shared_ptr<editor::EditorController> editor;
    folder_sidebar::FolderSidebarController *sidebar = nullptr;
    /// Raw mode and the raw text being edited; may be null (never raw).
    editor::RawSourceController *rawSource = nullptr;
    CountModePreference countMode;
    std::function<void()> toggleRawSource;
    std::function<void()> toggleSidebar;
    /// Brings a heading chosen in the outline to the top of the note's view
    /// and gives the note the keyboard; may be empty.
    std::function<void(const QString &blockId)> revealAtTop;
    /// Tags of the file popover; without it the tags show as unavailable.
    std::shared_ptr<native::NativeFinder> finder;
    /// Moving and zooming; by default the strip's own window is moved with
    /// `startSystemMove` and maximised or restored.
    WindowGestures gestures;
    /// Empty room at the left edge, for window buttons drawn over the content.
    int leadingInset = 0;
};

/// The strip at the top of a document window, under the desktop's own
/// title bar: the note's title in the middle (with a chevron that opens the
/// file popover when the note has a file), then at the right the count
/// pill, the outline button, and the raw source and sidebar buttons.
/// Dragging the strip moves the window and a double click zooms it, as the
/// title bar would. Its controls brighten together while the pointer is
/// over the strip.
///
/// View state of one window: the hover flag and the open popovers. Title,
/// labels and enabled states follow the controllers it is given.
class TopStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stripHeight = 28;
    static constexpr int trailingGap = 6;
    /// The title takes at most this share of the strip's width.
    static constexpr double titleWidthShare = 0.4;

    explicit TopStrip(TopStripInputs inputs, QWidget *parent = nullptr);
    ~TopStrip() override;

    /// The window's title: the file's name, or "Untitled".
    QString title() const;
    bool isHovered() const { return m_hovered; }
    void setLeadingInset(int inset);

    QWidget *titleWidget() const;
    CountPill *countPill() const { return m_countPill; }
    OutlineButton *outlineButton() const { return m_outlineButton; }
    StripIconButton *rawSourceButton() const { return m_rawSourceButton; }
    StripIconButton *sidebarButton() const { return m_sidebarButton; }
    /// Opens the file popover, as a click on the title does; null for an
    /// untitled note.
    AnchoredPopover *openFilePopover();
    AnchoredPopover *filePopover() const { return m_filePopover; }

    QSize sizeHint() const override;

public Q_SLOTS:
    /// Reads the controllers again: title, labels, enabled states.
    void refresh();
    /// The counted text may have changed (the raw source field reports
    /// each edit here): recount 300 ms from now.
    void scheduleRecount();
    /// The count mode preference changed: redraw the pill.
    void countModeChanged();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    void placeTitle();
    bool rawSourceOn() const;

    TopStripInputs m_in;
    bool m_hovered = false;
    std::optional<QPoint> m_pressAt;
    QWidget *m_leftInset = nullptr;
    TitleButton *m_title = nullptr;
    CountPill *m_countPill = nullptr;
    OutlineButton *m_outlineButton = nullptr;
    StripIconButton *m_rawSourceButton = nullptr;
    StripIconButton *m_sidebarButton = nullptr;
    QPointer<AnchoredPopover> m_filePopover;
};

} // namespace nobrel::top_strip
