// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/top_strip.h"

#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "native/native_clients.h"
#include "top_strip/file_popover.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace nobrel::top_strip {

/// The title in the middle of the strip, with a chevron when it opens the
/// file popover. Without that it lets the pointer through, so that the
/// window can be dragged and zoomed by its title.
class TitleButton : public QAbstractButton
{
public:
    static constexpr int chevronWidth = 14;

    explicit TitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("top-strip-title"));
        QFont semiBold = font();
        semiBold.setWeight(QFont::DemiBold);
        setFont(semiBold);
        setFocusPolicy(Qt::TabFocus);
    }

    // When not clickable, the title is also disabled and out of the tab order, so neither pointer
    // nor keyboard can trigger it. The size hint depends on the flag, hence the geometry update.
    void setClickable(bool clickable)
    {
        m_clickable = clickable;
        setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
        setEnabled(clickable);
        setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateGeometry();
        update();
    }
    bool isClickable() const { return m_clickable; }

    QSize sizeHint() const override
    {
        // Must reserve the same space as `paintEvent` takes off. A clickable name 100 pixels wide
        // asks for 100 + 18 + 8 = 126, and painting at 126 finds exactly 100 available, so the
        // name is shown whole.
        return {fontMetrics().horizontalAdvance(text()) + (m_clickable ? chevronWidth + 4 : 0) + 8,
                TopStrip::stripHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The active group is named outright, because a title that is not clickable is disabled
        // and would otherwise take the disabled text colour.
        const QColor color = palette().color(QPalette::Active, QPalette::WindowText);
        const int chevron = m_clickable ? chevronWidth + 4 : 0;
        const int available = std::max(0, width() - chevron - 8);
        // Measured whole first: eliding at exactly the text's own width cuts
        // a name that fits, since the two measures round differently.
        const QString shown = fontMetrics().horizontalAdvance(text()) <= available
                                  ? text()
                                  : fontMetrics().elidedText(text(), Qt::ElideRight, available);
        const int textWidth = fontMetrics().horizontalAdvance(shown);
        // Centres text and chevron as one piece: at a width of 126 with 100 of text and 18 of
        // chevron, the text starts at 4.
        const int left = (width() - textWidth - chevron) / 2;
        painter.setPen(color);
        painter.drawText(QRect(left, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
                         shown);
        if (m_clickable) {
            const double cx = left + textWidth + 4 + chevronWidth / 2.0;
            const double cy = height() / 2.0 + 1;
            QColor faint = color;
            faint.setAlphaF(underMouse() ? 0.9 : 0.55);
            painter.setPen(QPen(faint, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(
                QPolygonF({QPointF(cx - 3.5, cy - 2), QPointF(cx, cy + 1.5), QPointF(cx + 3.5, cy - 2)}));
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(left - 4, 3, textWidth + chevron + 8, height() - 6), 4, 4);
        }
    }

private:
    bool m_clickable = false;
};

// Each gesture holds the chrome, which therefore lives as long as either of them. A strip whose
// gestures are left empty uses Qt's own window calls instead.
WindowGestures hostWindowGestures(std::shared_ptr<native::NativeWindowChrome> chrome)
{
    return {[chrome] { chrome->startDrag(); }, [chrome] { chrome->zoom(); }};
}

TopStrip::TopStrip(TopStripInputs inputs, QWidget *parent) : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("top-strip"));
    setAttribute(Qt::WA_Hover);
    setFixedHeight(stripHeight);
    // Set before any control exists: `hoveredOf` stops at the nearest ancestor that has the
    // property, and false counts as an answer.
    setProperty("topStripHovered", false);
    setAutoFillBackground(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, trailingGap, 0);
    row->setSpacing(2);
    m_leftInset = new QWidget(this);
    m_leftInset->setObjectName(QStringLiteral("top-strip-left-inset"));
    // Presses on the empty leading space go through to the strip, so the window can be dragged
    // there as well.
    m_leftInset->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leftInset->setFixedSize(m_in.leadingInset, 1);
    row->addWidget(m_leftInset);
    row->addStretch(1);

    m_countPill = new CountPill(countedTextOf(m_in.editor, m_in.rawSource), m_in.countMode, this);
    // The title keeps clear of the count, which grows and shrinks with it.
    m_countPill->installEventFilter(this);
    row->addWidget(m_countPill);
    m_outlineButton = new OutlineButton(m_in.editor, this);
    m_outlineButton->setRevealAtTop(m_in.revealAtTop);
    row->addWidget(m_outlineButton);
    m_rawSourceButton = new StripIconButton(StripIcon::code, QString(), this);
    m_rawSourceButton->setObjectName(QStringLiteral("top-strip-raw-source"));
    row->addWidget(m_rawSourceButton);
    m_sidebarButton = new StripIconButton(StripIcon::sidebar, QString(), this);
    m_sidebarButton->setObjectName(QStringLiteral("top-strip-sidebar"));
    row->addWidget(m_sidebarButton);

    // Deliberately not added to the row: `placeTitle` positions it by hand, so that it centres on
    // the whole strip and not on the space the other items leave.
    m_title = new TitleButton(this);
    connect(m_title, &QAbstractButton::clicked, this, [this] { openFilePopover(); });

    // The editor is required, while the sidebar and the raw source controller may be null and are
    // checked at each use here. With `this` as the receiver, the connections end with the strip.
    editor::EditorController *editor = m_in.editor.get();
    connect(editor, &editor::EditorController::changed, this, &TopStrip::refresh);
    connect(editor, &editor::EditorController::changed, this, &TopStrip::scheduleRecount);
    connect(editor, &editor::EditorController::formattingStateChanges, this, &TopStrip::scheduleRecount);
    if (m_in.sidebar)
        connect(m_in.sidebar, &folder_sidebar::FolderSidebarController::changed, this, &TopStrip::refresh);
    if (m_in.rawSource) {
        connect(m_in.rawSource, &editor::RawSourceController::changed, this, &TopStrip::refresh);
        connect(m_in.rawSource, &editor::RawSourceController::changed, this, &TopStrip::scheduleRecount);
        connect(m_in.rawSource, &editor::RawSourceController::textStateChanged, this, &TopStrip::scheduleRecount);
    }
    // The buttons were made with empty labels and no actions; this first call fills them in.
    refresh();
}

TopStrip::~TopStrip()
{
    if (m_filePopover)
        m_filePopover->close();
}

QWidget *TopStrip::titleWidget() const
{
    return m_title;
}

// The file name without its folder, so `/notes/a.md` gives `a.md`; a note without a path is
// "Untitled".
QString TopStrip::title() const
{
    const auto &path = m_in.editor->path();
    return path ? QFileInfo(*path).fileName() : QStringLiteral("Untitled");
}

bool TopStrip::rawSourceOn() const
{
    return m_in.rawSource && m_in.rawSource->isActive();
}

// Derives everything from the current state and keeps nothing from the last call, so any of the
// connected signals may trigger it, in any order and any number of times.
void TopStrip::refresh()
{
    const bool raw = rawSourceOn();
    m_title->setText(title());
    m_title->setAccessibleName(title());
    m_title->setClickable(!m_in.editor->isDisposed() && m_in.editor->path().has_value());
    m_outlineButton->setOutlineEnabled(!raw);
    m_rawSourceButton->setLabel(raw ? QStringLiteral("Show Rendered") : QStringLiteral("Show Raw Source"));
    // An empty callback disables the button, so a host without this feature needs no special case.
    m_rawSourceButton->setAction(m_in.toggleRawSource);
    const bool sidebarVisible = m_in.sidebar && m_in.sidebar->isVisible();
    m_sidebarButton->setLabel(sidebarVisible ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
    m_sidebarButton->setAction(m_in.toggleSidebar);
    // Comes last, because the title's text and clickability both change the width it asks for.
    placeTitle();
}

void TopStrip::scheduleRecount()
{
    m_countPill->scheduleRecount();
}

void TopStrip::countModeChanged()
{
    m_countPill->refreshMode();
}

void TopStrip::setLeadingInset(int inset)
{
    m_in.leadingInset = inset;
    m_leftInset->setFixedSize(inset, 1);
}

AnchoredPopover *TopStrip::openFilePopover()
{
    if (m_filePopover && !m_filePopover->isClosed())
        return m_filePopover;
    // The same condition that makes the title clickable, repeated for callers that come without a
    // click.
    if (m_in.editor->isDisposed() || !m_in.editor->path())
        return nullptr;
    m_filePopover = showFilePopover(m_title, m_in.editor, m_in.sidebar, m_in.finder);
    return m_filePopover;
}

QSize TopStrip::sizeHint() const
{
    return {QWidget::sizeHint().width(), stripHeight};
}

void TopStrip::placeTitle()
{
    // Centred while it fits between the leading inset and the first trailing
    // item; in a narrow window it moves left and is cut short rather than
    // lying over the count.
    constexpr int margin = 6;
    // `QRect::right()` is the last pixel inside, hence the + 1: an inset of 80 pixels at x 0 ends
    // at 79, and the title may start at 86.
    const int left = m_leftInset->geometry().right() + 1 + margin;
    const int right = m_countPill->geometry().left() - margin;
    // When the items leave no room, the difference is negative and counts as 0.
    const int maxWidth = std::min(int(width() * titleWidthShare), std::max(0, right - left));
    const int titleWidth = std::min(m_title->sizeHint().width(), maxWidth);
    int x = (width() - titleWidth) / 2;
    // In a strip 600 wide, a title of 200 would be centred at 200; if the count starts at 400,
    // `right` is 394 and the title moves left to 194. The left limit is applied last and so wins
    // when both cannot be met.
    x = std::max(left, std::min(x, right - titleWidth));
    m_title->setGeometry(x, 0, titleWidth, height());
    // At 12 pixels or less nothing readable would fit, so the title is hidden.
    m_title->setVisible(titleWidth > 2 * margin);
    m_title->raise();
}

bool TopStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The count can change its width while the strip keeps its own, and then no resize of the
    // strip would move the title.
    if (watched == m_countPill && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeTitle();
    // The event is only observed; the count still has to receive it.
    return QWidget::eventFilter(watched, event);
}

void TopStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitle();
}

void TopStrip::setHovered(bool hovered)
{
    // Enter and HoverEnter can both arrive for one pointer move, and the second has nothing to do.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // Must come before the loop, because each control reads this property to find its new opacity.
    setProperty("topStripHovered", hovered);
    const QList<StripControl *> controls = findChildren<StripControl *>();
    for (StripControl *control : controls)
        control->refreshHover();
}

bool TopStrip::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: setHovered(true); break;
    case QEvent::Leave:
    case QEvent::HoverLeave: setHovered(false); break;
    default: break;
    }
    return QWidget::event(event);
}

void TopStrip::mousePressEvent(QMouseEvent *event)
{
    // Remembers where a possible drag began. Other buttons leave it alone, so they start no drag.
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->pos();
    event->accept();
}

void TopStrip::mouseMoveEvent(QMouseEvent *event)
{
    // The drag starts once the pointer really moves, so that a double click
    // still reaches the strip as one.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    // Counts horizontal and vertical distance together: with a drag distance of 10, a move by (6,
    // 3) still waits and one by (6, 4) starts the drag.
    if ((event->pos() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag begins, so that further moves of the same press do not start
    // another.
    m_pressAt.reset();
    if (m_in.gestures.startDrag) {
        m_in.gestures.startDrag();
    } else if (QWindow *handle = window()->windowHandle()) {
        handle->startSystemMove();
    }
}

void TopStrip::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    event->accept();
}

void TopStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Moving with the button still held after the double click must not turn into a drag of the
    // window just zoomed.
    m_pressAt.reset();
    if (m_in.gestures.zoom) {
        m_in.gestures.zoom();
        return;
    }
    // Without a zoom gesture from the host, a double click switches between maximized and normal.
    QWidget *w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

void TopStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Automatic background filling is off for the strip, so it paints its whole area itself, in
    // the palette's base colour.
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

} // namespace nobrel::top_strip
