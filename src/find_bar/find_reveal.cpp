// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find_bar/find_reveal.h"

#include "find/find_controller.h"
#include "framework/view/document_view.h"

#include <QPropertyAnimation>
#include <QScrollBar>

namespace nobrel::find_bar {

FindReveal::FindReveal(editor::FindController &find, framework::DocumentView &view, QObject *parent)
    : QObject(parent), m_find(&find), m_view(&view)
{
    connect(&find, &editor::FindController::revealRequested, this, &FindReveal::reveal);
}

FindReveal::~FindReveal()
{
    // Stops the scroll bar from being driven further once this object goes away.
    if (m_animation)
        m_animation->stop();
}

void FindReveal::reveal()
{
    // Either object may be gone by now, and a request without a position has nothing to scroll to.
    if (!m_find || !m_view || !m_find->revealPosition())
        return;
    const std::optional<QRectF> caret = m_view->caretRectFor(*m_find->revealPosition());
    if (!caret)
        return;
    const int height = m_view->viewport()->height();
    // Already on screen, with a line of room at either edge: leave it.
    const qreal margin = std::min<qreal>(caret->height(), height / 4.0);
    // With a viewport 600 high and a caret 20 high the margin is 20, so a caret between 20 and 580
    // causes no scrolling.
    if (caret->top() >= margin && caret->bottom() <= height - margin)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    // Puts the caret a third of the way down: value 1000, caret top 900 and height 600 give 1700,
    // limited to the bar's range.
    const int target = std::clamp(bar->value() + int(caret->top()) - height / 3, bar->minimum(), bar->maximum());
    // Two animations would fight over the bar; the new one starts from wherever the old one
    // stopped.
    if (m_animation)
        m_animation->stop();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace nobrel::find_bar
