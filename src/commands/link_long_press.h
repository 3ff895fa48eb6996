// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// A long press with a finger or a pen: the touch and pen way to the menu a
// mouse opens with its right button. Qt hands a widget either the touch and
// tablet events themselves or, when nobody takes those, mouse events it made
// from them (which say so through `source()`); both kinds are watched, real
// mouse events never.

#include <QBasicTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace nobrel::commands {

/// Watches one widget for a touch or pen press held still for `holdMs()`
/// (`kLongPressMs` unless changed); never consumes an event. View state only.
class LinkLongPressListener : public QObject
{
    Q_OBJECT
public:
    /// How long a press is held before it counts.
    static constexpr int kLongPressMs = 500;
    /// Moving this far, in points, from where it went down cancels a press.
    static constexpr qreal kSlop = 18;

    /// `onLongPress` gets the position the press went down at, in the
    /// watched widget's coordinates and on the screen.
    using Handler = std::function<void(const QPointF &local, const QPoint &global)>;

    explicit LinkLongPressListener(Handler onLongPress, QObject *parent = nullptr);

    /// How long a press is held before it counts, for every listener.
    static int holdMs();
    /// Changes `holdMs()` for presses that go down from now on; tests shorten
    /// it so that they need not wait the real time.
    static void setHoldMs(int ms);

    /// Watches `widget` from now on (null: nothing); a press in progress is dropped.
    void watch(QWidget *widget);
    bool isTracking() const { return m_down.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void press(const QPointF &local);
    void move(const QPointF &local);
    void release();

    Handler m_onLongPress;
    QPointer<QWidget> m_widget;
    std::optional<QPointF> m_down;
    QBasicTimer m_timer;
};

} // namespace nobrel::commands
