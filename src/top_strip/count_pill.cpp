// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/count_pill.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace nobrel::top_strip {

namespace {

/// One row of the count menu: a check mark column, then the mode's label.
class CountMenuRow : public QAbstractButton
{
public:
    static constexpr int checkColumn = 26;

    // The row starts without text; its label first appears with `setCounts`, which runs again each
    // time new counts arrive while the menu is open.
    CountMenuRow(CountMode mode, bool current, QWidget *parent)
        : QAbstractButton(parent), m_mode(mode), m_current(current)
    {
        setObjectName(QStringLiteral("count-menu-") + countModeName(mode));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setCheckable(false);
        setAccessibleDescription(current ? QStringLiteral("Shown") : QString());
    }

    CountMode mode() const { return m_mode; }
    bool isCurrent() const { return m_current; }
    void setCounts(const DocumentCounts &counts)
    {
        setText(label(m_mode, counts));
        // A new count can change the label's width, so the layout has to ask for `sizeHint` again
        // before the repaint.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // For a label 100 wide in a font 16 high: 26 + 100 + 16 = 142 wide and 16 + 10 = 26 high.
        return {checkColumn + metrics.horizontalAdvance(text()) + 16, metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor textColor = palette().color(QPalette::WindowText);
        if (hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 5, 5);
            textColor = palette().color(QPalette::HighlightedText);
        }
        // Set after the focus branch, which leaves the painter without a pen and may have switched
        // the text colour; the check mark and the label both draw with this pen.
        painter.setPen(QPen(textColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (m_current) {
            const double cy = height() / 2.0;
            // In a row 26 high `cy` is 13, so the stroke runs (10, 13), (13.5, 16.5), (19, 9),
            // inside the 26 wide check column.
            painter.drawPolyline(QPolygonF({QPointF(10, cy), QPointF(13.5, cy + 3.5), QPointF(19, cy - 4)}));
        }
        painter.drawText(QRect(checkColumn, 0, width() - checkColumn, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

    bool event(QEvent *event) override
    {
        // As in a menu, the pointer moves the active row.
        if (event->type() == QEvent::HoverEnter)
            setFocus(Qt::MouseFocusReason);
        return QAbstractButton::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Up and Down move between the rows as in a menu; Return chooses.
        switch (event->key()) {
        // The request passes up the parents to the popover's panel, whose focus walk wraps: Down
        // on the last row goes to the first.
        case Qt::Key_Down: focusNextChild(); return;
        case Qt::Key_Up: focusPreviousChild(); return;
        case Qt::Key_Return:
        // `click` takes the same path as the mouse, through the `clicked` handler made in
        // `buildMenu`.
        case Qt::Key_Enter: click(); return;
        default: QAbstractButton::keyPressEvent(event);
        }
    }

private:
    CountMode m_mode;
    bool m_current;
};

} // namespace

CountPill::CountPill(CountedTextSource source, CountModePreference mode, QWidget *parent)
    : StripControl(parent), m_mode(std::move(mode)), m_counter(new DocumentCounter(std::move(source), this))
{
    setObjectName(QStringLiteral("count-pill"));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    connect(m_counter, &DocumentCounter::countsChanged, this, &CountPill::relabel);
    connect(this, &QAbstractButton::clicked, this, &CountPill::openMenu);
    relabel();
}

CountPill::~CountPill()
{
    // The menu is a child of the window, not of the pill, so it would outlive the pill unless
    // closed here.
    m_counter->cancel();
    if (m_menu)
        m_menu->close();
}

// Hides `QAbstractButton::text`, which is not virtual: a call through a base pointer gives the
// button's own stored text instead. The mode is read afresh on each call, and words stand in when
// the preference has no getter.
QString CountPill::text() const
{
    const CountMode mode = m_mode.get ? m_mode.get() : CountMode::words;
    return label(mode, m_counter->counts());
}

void CountPill::relabel()
{
    setAccessibleName(text());
    updateGeometry();
    update();
}

void CountPill::scheduleRecount()
{
    m_counter->scheduleRecount();
}

void CountPill::refreshMode()
{
    // No recount is needed, since one set of counts serves every mode.
    relabel();
}

// Qt sends this on every show; the two checks keep later shows from counting again.
void CountPill::showEvent(QShowEvent *event)
{
    StripControl::showEvent(event);
    // The first count waits until the pill is shown.
    if (!m_counter->hasCounted() && !m_counter->isRecountPending())
        m_counter->recountNow();
}

QSize CountPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
}

void CountPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        // The focus ring is drawn at full strength even while the label is faded.
        painter.setOpacity(1);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void CountPill::openMenu()
{
    // A closed popover lives on until its deferred deletion, so the pointer alone does not tell
    // whether a menu is open.
    if (m_menu && !m_menu->isClosed())
        return;
    // `buildMenu` runs inside this call, before `m_menu` is assigned. The options align the right
    // edges and leave a click outside to close the menu.
    m_menu = showAnchoredPopover(
        this, [this](PopoverClose close) { return buildMenu(std::move(close)); }, PopoverOptions{true, {}});
    connect(m_menu, &AnchoredPopover::closed, this, [this] { m_menu = nullptr; });
}

QWidget *CountPill::buildMenu(PopoverClose close)
{
    auto *menu = new QWidget;
    menu->setObjectName(QStringLiteral("count-menu"));
    menu->setMinimumWidth(menuMinimumWidth);
    auto *layout = new QVBoxLayout(menu);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const CountMode current = m_mode.get ? m_mode.get() : CountMode::words;
    QList<CountMenuRow *> rows;
    for (CountMode mode : allCountModes) {
        auto *row = new CountMenuRow(mode, mode == current, menu);
        row->setCounts(m_counter->counts());
        connect(row, &QAbstractButton::clicked, this, [this, mode, close] {
            // The mode is stored before `relabel`, which reads it back through the getter. Without
            // a setter the menu just closes.
            if (m_mode.set)
                m_mode.set(mode);
            relabel();
            // Closing deletes the popover later, not at once, so the row survives its own signal.
            close();
        });
        layout->addWidget(row);
        rows.append(row);
        // Start on the row of the mode shown, once the menu is on screen.
        if (mode == current)
            QTimer::singleShot(0, row, [row] { row->setFocus(Qt::PopupFocusReason); });
    }
    // The menu shows the counts of this moment: recount at once, off the UI
    // thread, and fill the rows in when the counts arrive.
    connect(m_counter, &DocumentCounter::countsChanged, menu, [this, rows] {
        // The connection's context is the menu, which also owns the rows, so it ends with them and
        // these plain pointers are not used afterwards.
        for (CountMenuRow *row : rows)
            row->setCounts(m_counter->counts());
    });
    // Started after the connection is made, so that the rows cannot miss the result.
    m_counter->recountNow();
    return menu;
}

} // namespace nobrel::top_strip
