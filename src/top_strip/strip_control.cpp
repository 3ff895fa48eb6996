// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/strip_control.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace nobrel::top_strip {

namespace TopStripScope {
// Gives the strip's controls their fading opacity, their click action and their drawn icons. Hover
// events and enabled changes lead to `refreshHover`, which takes a target from the enabled state,
// the pointer and the strip's `topStripHovered` property and starts a fade; each step of the fade
// stores the opacity and repaints. An icon button draws itself at that opacity and is enabled or
// disabled by whether it is given an action. Whoever changes the property must then call
// `refreshHover` on the controls, since the property alone starts no fade.
bool hoveredOf(const QWidget *widget)
{
    // The strip marks itself with a dynamic property, so that the scope
    // needs no knowledge of the strip's class.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant flag = w->property("topStripHovered");
        if (flag.isValid())
            return flag.toBool();
    }
    return false;
}
} // namespace TopStripScope

StripControl::StripControl(QWidget *parent) : QAbstractButton(parent)
{
    // Makes Qt send the hover events that `event` listens for.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_fade.setDuration(fadeMs);
    m_fade.setStartValue(m_opacity);
    // `refreshHover` compares against the end value, so it has to be set before the first fade.
    m_fade.setEndValue(m_opacity);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
}

double StripControl::targetOpacity() const
{
    if (!isEnabled())
        return disabledOpacity;
    return underMouse() || TopStripScope::hoveredOf(this) ? hoveredOpacity : restingOpacity;
}

void StripControl::refreshHover()
{
    const double target = targetOpacity();
    // Compared with where the fade is heading, not with the opacity now: one pointer move can
    // bring both Enter and HoverEnter, and the second must not restart the fade.
    if (qFuzzyCompare(m_fade.endValue().toDouble(), target))
        return;
    m_fade.stop();
    // Starts from what is drawn now, so turning back midway does not jump: a control that has
    // reached 0.8 when the pointer leaves fades from 0.8 to 0.7.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(target);
    m_fade.start();
}

bool StripControl::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave: refreshHover(); break;
    default: break;
    }
    return handled;
}

void StripControl::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        refreshHover();
    }
}

StripIconButton::StripIconButton(StripIcon icon, const QString &label, QWidget *parent)
    : StripControl(parent), m_icon(icon)
{
    setLabel(label);
    setEnabled(false);
    // Reads `m_action` at the time of the click, so `setAction` can replace it without connecting
    // again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void StripIconButton::setLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
}

void StripIconButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    // Tests the member, because the parameter has been moved from.
    setEnabled(bool(m_action));
}

QSize StripIconButton::sizeHint() const
{
    // 26 by 24 pixels, which leaves room for the focus ring around the icon.
    return {iconSize + 8, iconSize + 6};
}

void StripIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QRectF box((width() - iconSize) / 2.0, (height() - iconSize) / 2.0, iconSize, iconSize);
    paintStripIcon(painter, m_icon, box, palette().color(QPalette::WindowText));
    if (hasFocus()) {
        // The ring ignores the fade, so keyboard focus stays clear on a resting button.
        painter.setOpacity(1);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void paintStripIcon(QPainter &painter, StripIcon icon, const QRectF &r, const QColor &color)
{
    painter.save();
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double w = r.width();
    const double h = r.height();
    // Maps fractions of the box to points, so the icons scale with it: in an 18 pixel box at the
    // origin, (0.5, 0.5) is (9, 9).
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };
    switch (icon) {
    case StripIcon::code: {
        // "</>"
        painter.drawPolyline(QPolygonF({at(0.32, 0.25), at(0.08, 0.5), at(0.32, 0.75)}));
        painter.drawPolyline(QPolygonF({at(0.68, 0.25), at(0.92, 0.5), at(0.68, 0.75)}));
        painter.drawLine(at(0.58, 0.18), at(0.42, 0.82));
        break;
    }
    case StripIcon::sidebar: {
        // A window with its left pane marked.
        const QRectF frame(at(0.08, 0.17), at(0.92, 0.83));
        painter.drawRoundedRect(frame, 2, 2);
        painter.drawLine(at(0.38, 0.17), at(0.38, 0.83));
        painter.drawLine(at(0.16, 0.32), at(0.29, 0.32));
        painter.drawLine(at(0.16, 0.45), at(0.29, 0.45));
        break;
    }
    case StripIcon::outline: {
        // A bulleted list.
        for (double y : {0.27, 0.5, 0.73}) {
            // The bullet is filled and has no outline; restoring brings back the pen that draws
            // the line beside it.
            painter.save();
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(at(0.15, y), w * 0.06, h * 0.06);
            painter.restore();
            painter.drawLine(at(0.32, y), at(0.9, y));
        }
        break;
    }
    }
    painter.restore();
}

} // namespace nobrel::top_strip
