// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/outline_panel.h"

#include "controller/editor_controller.h"
#include "theme/editor_palette.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace nobrel::top_strip {

namespace {

// Builds the content of the outline popover and the strip button that opens it. The button takes
// the headings and the caret's heading from its index and hands copies of both to a panel made
// inside an anchored popover. The panel wraps them in a list model, and the delegate reads title,
// current mark and indent back through the model's roles as it paints. A click and Return both end
// in the list's `clicked` signal, which runs the panel's action: move the caret, close the
// popover, then reveal the heading. An open panel keeps the entries it was given, so the action
// looks the block up again by its id.
constexpr int CurrentRole = Qt::UserRole + 1;
constexpr int IndentRole = Qt::UserRole + 2;

/// The entries as a list model: a view over the panel's vector, so that a
/// long outline costs no item objects.
class OutlineModel : public QAbstractListModel
{
public:
    OutlineModel(QVector<OutlineEntry> entries, int current, int minLevel, QObject *parent)
        : QAbstractListModel(parent), m_entries(std::move(entries)), m_current(current), m_minLevel(minLevel)
    {}

    // The list is flat: a valid parent is itself a row, and rows have no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_entries.size(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return m_entries.at(index.row()).title;
        case CurrentRole: return index.row() == m_current;
        case IndentRole:
            // Relative to the shallowest level present: with levels 2, 3 and 4 and a minimum of 2,
            // the indents are 16, 32 and 48, so a note without level 1 wastes no width.
            return OutlinePanel::indentStep + OutlinePanel::indentStep * (m_entries.at(index.row()).level - m_minLevel);
        default: return {};
        }
    }

private:
    // Its own copy (shared, not duplicated): the model may outlive the
    // panel's members while the panel is being destroyed.
    const QVector<OutlineEntry> m_entries;
    // A row, or -1 for none; -1 equals no row, so nothing is marked.
    int m_current;
    int m_minLevel;
};

/// One line per entry, indented, cut with an ellipsis; the current heading
/// in bold with a bar at its left.
class OutlineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with one painter, so pen, brush, font and render hint must be
        // put back for the next row.
        painter->save();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        QColor text = option.palette.color(QPalette::WindowText);
        if (selected || hovered) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            QColor fill = option.palette.color(QPalette::Highlight);
            // Hover shows a faint tint of the highlight colour; the text changes colour only over
            // the solid fill of a selected row.
            if (!selected)
                fill.setAlphaF(0.18);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(r).adjusted(6, 0, -6, 0), 5, 5);
            if (selected)
                text = option.palette.color(QPalette::HighlightedText);
        }
        QFont font = option.font;
        if (index.data(CurrentRole).toBool()) {
            font.setBold(true);
            painter->setPen(Qt::NoPen);
            // On a selected row the fill already has the highlight colour, so the bar takes the
            // text colour to stay visible.
            painter->setBrush(selected ? text : option.palette.color(QPalette::Highlight));
            // The bar covers x 8 to 10 and so stays clear of the text, whose smallest indent is
            // 16.
            painter->drawRect(QRect(r.left() + 8, r.top() + 5, 2, r.height() - 10));
        }
        const int indent = index.data(IndentRole).toInt();
        const QRect textRect = r.adjusted(indent, 0, -12, 0);
        painter->setFont(font);
        painter->setPen(text);
        // Measured with the font set above: a bold title is usually wider, and the plain metrics
        // could let it run past its space.
        const QString title = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The panel computes its row height with the same formula; change both together, or the
        // list's fixed height no longer fits its rows.
        return {OutlinePanel::panelWidth, QFontMetrics(option.font).height() + 8};
    }
};

/// Return chooses the entry under the cursor, as a click does.
class OutlineList : public QListView
{
public:
    using QListView::QListView;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Without a current row, Return goes on to the base class like any other key.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            Q_EMIT clicked(currentIndex());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

OutlinePanel::OutlinePanel(QVector<OutlineEntry> entries, int current, std::function<void(const OutlineEntry &)> action,
                           QWidget *parent)
    : QWidget(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("outline-panel"));
    setFixedWidth(panelWidth);
    setMaximumHeight(maxHeight);
    // Starts at the deepest level, so that the loop can only lower it to the shallowest heading
    // present.
    m_minLevel = 6;
    for (const OutlineEntry &entry : m_entries)
        m_minLevel = std::min(m_minLevel, entry.level);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto *header = new QLabel(QStringLiteral("Outline"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setContentsMargins(indentStep, 0, indentStep, 0);
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(divider);

    // Returning here leaves `m_list` null, which is how `list()` and `indentOf` know that there
    // are no headings.
    if (m_entries.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No headings"), this);
        empty->setObjectName(QStringLiteral("outline-empty"));
        QPalette hint = empty->palette();
        hint.setColor(QPalette::WindowText, editor::hintTextColor(palette().color(QPalette::PlaceholderText),
                                                                  palette().color(QPalette::Window)));
        empty->setPalette(hint);
        empty->setContentsMargins(indentStep, 4, indentStep, 8);
        layout->addWidget(empty);
        return;
    }

    m_list = new OutlineList(this);
    m_list->setObjectName(QStringLiteral("outline-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Holds because the delegate's size depends on the font alone, not on the row; it spares the
    // view from measuring every entry.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The list owns both the model and the delegate, so they go when it goes.
    m_list->setModel(new OutlineModel(m_entries, current, m_minLevel, m_list));
    m_list->setItemDelegate(new OutlineDelegate(m_list));
    const int rowHeight = QFontMetrics(font()).height() + 8;
    const int chrome = QFontMetrics(bold).height() + 24;
    // Short outlines get just their own height, longer ones scroll. With both fonts 16 pixels
    // high, a row takes 24 and the chrome 40: 3 entries give 76, while 20 would give 484 and are
    // held to 380.
    m_list->setFixedHeight(std::min(int(m_entries.size()) * rowHeight + 4, maxHeight - chrome));
    layout->addWidget(m_list);
    if (current >= 0) {
        const QModelIndex index = m_list->model()->index(current, 0);
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
    } else {
        // With no heading at the caret the first row still becomes current, so that the arrow keys
        // and Return have a place to start; it gets no bold mark.
        m_list->setCurrentIndex(m_list->model()->index(0, 0));
    }
    connect(m_list, &QListView::clicked, this, [this, action = std::move(action)](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_entries.size() && action)
            action(m_entries.at(index.row()));
    });
}

// Asks the model, so the answer is the value the delegate paints with. A row out of range gives an
// invalid index and therefore 0.
int OutlinePanel::indentOf(int row) const
{
    return m_list ? m_list->model()->index(row, 0).data(IndentRole).toInt() : 0;
}

OutlineButton::OutlineButton(std::shared_ptr<editor::EditorController> editor, QWidget *parent)
    : StripIconButton(StripIcon::outline, QStringLiteral("Show Outline"), parent), m_editor(editor),
      m_index(new OutlineIndex(editor, this))
{
    setObjectName(QStringLiteral("outline-button"));
    // The base class starts disabled; setting the action is what enables the button.
    setOutlineEnabled(true);
}

OutlineButton::~OutlineButton()
{
    if (m_panel)
        m_panel->close();
}

void OutlineButton::setOutlineEnabled(bool enabled)
{
    if (enabled)
        setAction([this] { openPanel(); });
    else
        setAction({});
}

AnchoredPopover *OutlineButton::openPanel()
{
    // Asking again while the panel is open returns the same popover instead of stacking a second
    // one.
    if (m_panel && !m_panel->isClosed())
        return m_panel;
    // Callers can come here without a click, so the disabled state is checked here too.
    if (!isEnabled())
        return nullptr;
    const QVector<OutlineEntry> entries = m_index->entries();
    const int current = m_index->currentEntry();
    std::weak_ptr<editor::EditorController> weak = m_editor;
    // Copied, so that the action needs nothing from the button once the popover is open.
    const std::function<void(const QString &)> reveal = m_reveal;
    m_panel = showAnchoredPopover(
        this,
        [entries, current, weak, reveal](PopoverClose close) -> QWidget * {
            return new OutlinePanel(entries, current, [weak, close, reveal](const OutlineEntry &entry) {
                // A heading deleted since the panel opened is simply not
                // found: the caret stays where it is.
                const auto editor = weak.lock();
                // Tested in this order because each step relies on the one before: the editor
                // still exists, is not disposed, and still has the block.
                const bool found = editor && !editor->isDisposed() && editor->document().blockById(entry.blockId);
                if (found)
                    editor->goToNode(entry.blockId);
                close();
                // After the popover went: the note has the focus again, and
                // the heading is read from the top like a page turned to.
                if (found && reveal)
                    reveal(entry.blockId);
            });
        },
        PopoverOptions{true, {}});
    return m_panel;
}

} // namespace nobrel::top_strip
