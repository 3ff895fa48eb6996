// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_long_press.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QWidget>

#include <cmath>

namespace nobrel::commands {

namespace {
int s_holdMs = LinkLongPressListener::kLongPressMs;
} // namespace

int LinkLongPressListener::holdMs()
{
    return s_holdMs;
}

void LinkLongPressListener::setHoldMs(int ms)
{
    s_holdMs = ms;
}

LinkLongPressListener::LinkLongPressListener(Handler onLongPress, QObject *parent)
    : QObject(parent), m_onLongPress(std::move(onLongPress))
{}

void LinkLongPressListener::watch(QWidget *widget)
{
    if (widget == m_widget)
        return;
    if (m_widget)
        m_widget->removeEventFilter(this);
    release();
    m_widget = widget;
    if (widget)
        widget->installEventFilter(this);
}

bool LinkLongPressListener::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().size() != 1) {
            // A second finger makes it a pinch or a scroll.
            release();
            break;
        }
        const QPointF at = touch->touchPoints().constFirst().pos();
        if (event->type() == QEvent::TouchBegin)
            press(at);
        else if (event->type() == QEvent::TouchUpdate)
            move(at);
        else
            release();
        break;
    }
    case QEvent::TouchCancel: release(); break;
    case QEvent::TabletPress: press(static_cast<QTabletEvent *>(event)->posF()); break;
    case QEvent::TabletMove: move(static_cast<QTabletEvent *>(event)->posF()); break;
    case QEvent::TabletRelease: release(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Made from a touch or a pen by Qt or by the system; a real mouse
        // or trackpad has the right button for the menu.
        if (mouse->source() == Qt::MouseEventNotSynthesized)
            break;
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            press(mouse->localPos());
        else if (event->type() == QEvent::MouseMove)
            move(mouse->localPos());
        else if (event->type() == QEvent::MouseButtonRelease)
            release();
        break;
    }
    case QEvent::Hide: release(); break;
    default: break;
    }
    return false;
}

void LinkLongPressListener::press(const QPointF &local)
{
    // The same press may come as a touch and then as the mouse press made
    // from it: the first one counts.
    if (m_down)
        return;
    m_down = local;
    m_timer.start(s_holdMs, this);
}

void LinkLongPressListener::move(const QPointF &local)
{
    if (!m_down)
        return;
    const QPointF moved = local - *m_down;
    if (std::hypot(moved.x(), moved.y()) > kSlop)
        release();
}

void LinkLongPressListener::release()
{
    m_down.reset();
    m_timer.stop();
}

void LinkLongPressListener::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const std::optional<QPointF> down = m_down;
    release();
    if (down && m_widget && m_onLongPress)
        m_onLongPress(*down, m_widget->mapToGlobal(down->toPoint()));
}

} // namespace nobrel::commands
