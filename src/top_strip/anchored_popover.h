// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nobrel::top_strip {

/// Closes the popover that was built with it; only the first call counts.
using PopoverClose = std::function<void()>;
/// Builds the popover's content; the popover takes ownership of it.
using PopoverBuilder = std::function<QWidget *(PopoverClose close)>;

struct PopoverOptions
{
    /// Right edge under the anchor's right edge, instead of centred under it.
    bool alignEnd = false;
    /// What a click outside the popover does; closing it when absent.
    std::function<void()> onOutsideTap;
};

/// A small floating panel attached under a control, in a layer above the
/// window's content. The layer covers the whole window and takes every
/// click outside the panel, so such a click never reaches the content
/// below. The panel's content is a focus scope of its own: it takes the
/// keyboard focus once shown, Tab cycles inside it, and Escape closes it.
/// Closing removes the layer and gives the focus back to where it was.
///
/// View state of one window; it lives until it is closed or the window goes.
class AnchoredPopover : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gap = 6;
    static constexpr int cornerRadius = 10;

    AnchoredPopover(QWidget *anchor, PopoverBuilder builder, PopoverOptions options);
    ~AnchoredPopover() override;

    /// Removes the layer and emits `closed`; later calls do nothing.
    void close();
    bool isClosed() const { return m_closed; }
    QWidget *anchor() const { return m_anchor; }
    /// The panel around the content (its geometry is the popover's place).
    QWidget *panel() const { return m_panel; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
    PopoverOptions m_options;
    QFrame *m_panel = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_focusBefore;
    /// When Return was last pressed in the popover's fields.
    QElapsedTimer m_returnPressed;
    bool m_closed = false;
};

/// Shows `builder`'s content in an anchored popover under `anchor`, in the
/// anchor's window. The popover closes itself; hold it in a `QPointer`.
AnchoredPopover *showAnchoredPopover(QWidget *anchor, PopoverBuilder builder, PopoverOptions options = {});

} // namespace nobrel::top_strip
