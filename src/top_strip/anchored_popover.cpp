// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/anchored_popover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace nobrel::top_strip {

namespace {

/// The panel: a raised, rounded surface whose Tab order never leaves it.
class PopoverPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // Keep the focus in the popover: walk the focus chain and wrap at
        // the panel's ends instead of moving on to the window behind.
        QWidget *current = QApplication::focusWidget();
        QWidget *candidate = current ? current : this;
        for (int guard = 0; guard < 1000; ++guard) {
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
            if (!candidate || candidate == current)
                return true;
            if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled()
                && (candidate->focusPolicy() & Qt::TabFocus)) {
                candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return true;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AnchoredPopover::cornerRadius,
                                AnchoredPopover::cornerRadius);
    }
};

/// How long after Return closed a popover another Return is held back: a
/// second press meant for the popover must not act where the focus went
/// back to (a sidebar row would open).
constexpr int kReturnHoldMs = 400;

/// Eats Return and Enter sent to `target` (and its children) for a
/// moment, then goes.
class ReturnHold : public QObject
{
public:
    /// Lives with `target`: it goes when the hold ends or the target does.
    explicit ReturnHold(QWidget *target) : QObject(target), m_target(target)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(kReturnHoldMs, this, &QObject::deleteLater);
    }
    ~ReturnHold() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
            && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
        if (!m_target || !widget || (widget != m_target && !m_target->isAncestorOf(widget)))
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

private:
    QPointer<QWidget> m_target;
};

} // namespace

AnchoredPopover::AnchoredPopover(QWidget *anchor, PopoverBuilder builder, PopoverOptions options)
    : QWidget(anchor->window()), m_anchor(anchor), m_options(std::move(options))
{
    setObjectName(QStringLiteral("anchored-popover-layer"));
    m_focusBefore = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());

    m_panel = new PopoverPanel(this);
    m_panel->setObjectName(QStringLiteral("anchored-popover"));
    m_panel->setAutoFillBackground(false);
    // Elevation 8: a soft shadow below the panel.
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    m_panel->setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, cornerRadius / 2, 0, cornerRadius / 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_content = builder([self = QPointer<AnchoredPopover>(this)] {
        if (self)
            self->close();
    });
    if (m_content)
        layout->addWidget(m_content);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_panel);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &AnchoredPopover::close);

    parentWidget()->installEventFilter(this);
    if (m_anchor)
        m_anchor->installEventFilter(this);
    // Sees Return in the popover's fields, which close it (see `close`).
    qApp->installEventFilter(this);
    raise();
    show();
    place();
    // The content takes the focus once it is on screen: a widget that is
    // not shown yet cannot hold it.
    QTimer::singleShot(0, this, [this] {
        if (m_closed || !m_panel->isVisible())
            return;
        if (!m_panel->isAncestorOf(QApplication::focusWidget())) {
            for (QWidget *w = m_panel->nextInFocusChain(); w && w != m_panel; w = w->nextInFocusChain()) {
                if (m_panel->isAncestorOf(w) && w->isVisibleTo(m_panel) && w->isEnabled()
                    && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::PopupFocusReason);
                    return;
                }
            }
            m_panel->setFocus(Qt::PopupFocusReason);
        }
    });
}

AnchoredPopover::~AnchoredPopover()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void AnchoredPopover::close()
{
    if (m_closed)
        return;
    m_closed = true;
    qApp->removeEventFilter(this);
    // Closed by Return in one of its fields: the same key pressed again
    // at once, or held, stays with the popover that is going.
    if (m_returnPressed.isValid() && m_returnPressed.elapsed() < 2000 && m_focusBefore)
        new ReturnHold(m_focusBefore);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    hide();
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::PopupFocusReason);
    deleteLater();
    Q_EMIT closed();
}

bool AnchoredPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && m_panel->isAncestorOf(static_cast<QWidget *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_returnPressed.start();
    }
    // The application-wide filter only watches for Return.
    if (watched != parentWidget() && watched != m_anchor.data())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
        place();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest: place(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void AnchoredPopover::place()
{
    if (m_closed)
        return;
    // An anchor that is gone or hidden has no place to show the panel at.
    if (!m_anchor || !m_anchor->isVisible()) {
        m_panel->hide();
        return;
    }
    m_panel->adjustSize();
    const QRect anchorRect(m_anchor->mapTo(parentWidget(), QPoint(0, 0)), m_anchor->size());
    const QSize size = m_panel->sizeHint().expandedTo(m_panel->minimumSize());
    const int x =
        m_options.alignEnd ? anchorRect.right() + 1 - size.width() : anchorRect.center().x() + 1 - size.width() / 2;
    // Keep the panel inside the window when the anchor sits near its edge.
    const int maxX = std::max(0, width() - size.width());
    m_panel->setGeometry(std::clamp(x, 0, maxX), anchorRect.bottom() + 1 + gap, size.width(), size.height());
    m_panel->show();
}

void AnchoredPopover::mousePressEvent(QMouseEvent *event)
{
    // The layer only receives what falls outside the panel.
    event->accept();
    if (m_options.onOutsideTap)
        m_options.onOutsideTap();
    else
        close();
}

void AnchoredPopover::paintEvent(QPaintEvent *)
{
    // Transparent: the window's content stays visible under the layer.
}

AnchoredPopover *showAnchoredPopover(QWidget *anchor, PopoverBuilder builder, PopoverOptions options)
{
    return new AnchoredPopover(anchor, std::move(builder), std::move(options));
}

} // namespace nobrel::top_strip
