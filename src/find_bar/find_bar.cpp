// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find_bar/find_bar.h"

#include "controller/editor_controller.h"
#include "find/find_controller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace nobrel::find_bar {

namespace {

// Builds the find and replace bar and ties its controls to a find controller. Input flows one way:
// edits, clicks and keys call the controller, whose signals run `keepInStep`, which copies the
// texts into the fields and then has `rebuild` refresh toggles, counter and buttons. The editor's
// signal goes straight to `rebuild`, which takes just the read-only state from it. The signal
// connections are kept in `m_connections`, and `stopListening` must drop them before either
// controller is exchanged. Layout is a separate matter: `relayout` moves the same widgets between
// one and two rows as the width changes.
enum Option {
    matchCase,
    wholeWord,
    regex
};

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so the split is in the middle: a window colour of lightness
    // 127 counts as dark, one of 128 as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    return QIcon::fromTheme(QLatin1String(name), style->standardIcon(fallback));
}

QToolButton *iconButton(QWidget *parent, const char *key, const QString &tip, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setToolTip(tip);
    // The button shows just an icon, so the tip doubles as the name that a screen reader
    // announces.
    button->setAccessibleName(tip);
    button->setIcon(icon);
    button->setAutoRaise(true);
    return button;
}

/// An option toggle: its label in semi-bold in a square of at least 36
/// pixels, filled with the highlight colour at a fifth of its strength while
/// the option is on. Checkable, so accessibility sees a toggle button with
/// its state.
QToolButton *optionToggle(QWidget *parent, const char *key, const QString &label, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setText(label);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumSize(36, 36);
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    const QColor on = parent->palette().color(QPalette::Highlight);
    // The highlight colour goes into the style sheet as numbers: red 50, green 130 and blue 230
    // give "rgba(50, 130, 230, 20%)" for the checked state.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; min-width: 36px; "
                                         "min-height: 36px; }"
                                         "QToolButton:checked { background: rgba(%1, %2, %3, 20%); }")
                              .arg(on.red())
                              .arg(on.green())
                              .arg(on.blue()));
    return button;
}

/// Removes every item from `layout` without deleting the widgets.
void empty(QBoxLayout *layout)
{
    // `takeAt` hands the layout item over to the caller, hence the delete. The widgets belong to
    // their parent widget and stay alive, so `relayout` can add them again.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

} // namespace

QColor findBarErrorColour(const QPalette &palette)
{
    // Light enough on the dark bar to read at 4.5:1, as every text does.
    return isDark(palette) ? QColor(0xff, 0x9e, 0x99) : QColor(0xc0, 0x1c, 0x28);
}

// Creates every widget before the first `relayout`, `listen` and `keepInStep`, because those use
// the widgets without checking for null.
FindBar::FindBar(editor::FindController &find, editor::EditorController &editor, QWidget *parent)
    : QWidget(parent), m_find(&find), m_editor(&editor)
{
    setObjectName(QStringLiteral("find-bar"));
    setAccessibleName(tr("Find"));

    m_findField = new QLineEdit(this);
    m_findField->setObjectName(QStringLiteral("find-field"));
    m_findField->setPlaceholderText(tr("Find"));
    m_findField->setAccessibleName(tr("Find"));
    m_findField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_findField->setClearButtonEnabled(false);
    // Keys and focus changes go to the line edits, not to the bar, so the bar has to filter the
    // events of both fields.
    m_findField->installEventFilter(this);

    m_replaceField = new QLineEdit(this);
    m_replaceField->setObjectName(QStringLiteral("replace-field"));
    m_replaceField->setPlaceholderText(tr("Replace with"));
    m_replaceField->setAccessibleName(tr("Replace with"));
    m_replaceField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_replaceField->installEventFilter(this);

    m_caseToggle = optionToggle(this, "find-case", QStringLiteral("Aa"), tr("Match case"));
    m_wordToggle = optionToggle(this, "find-word", QStringLiteral("W"), tr("Whole word"));
    m_regexToggle = optionToggle(this, "find-regex", QStringLiteral(".*"), tr("Regular expression"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("find-count"));
    m_count->setAlignment(Qt::AlignCenter);

    m_previous = iconButton(this, "find-prev", tr("Previous match"), themedIcon("go-up", QStyle::SP_ArrowUp, style()));
    m_next = iconButton(this, "find-next", tr("Next match"), themedIcon("go-down", QStyle::SP_ArrowDown, style()));
    m_replaceToggle = iconButton(this, "find-replace-toggle", tr("Replace"), {});
    m_close = iconButton(this, "find-close", tr("Close"),
                         themedIcon("window-close", QStyle::SP_TitleBarCloseButton, style()));

    m_replaceOne = new QPushButton(tr("Replace"), this);
    m_replaceOne->setObjectName(QStringLiteral("find-replace-one"));
    m_replaceAll = new QPushButton(tr("Replace All"), this);
    m_replaceAll->setObjectName(QStringLiteral("find-replace-all"));
    // Inside a dialog an auto-default button would react to Return pressed in a field, which
    // `eventFilter` uses for finding and replacing.
    for (QPushButton *button : {m_replaceOne, m_replaceAll})
        button->setAutoDefault(false);

    // Rows: the first always, the second only while narrow, the replace row
    // while replacing.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(2);
    m_firstRow = new QHBoxLayout;
    m_firstRow->setSpacing(4);
    rows->addLayout(m_firstRow);
    // The second row is a widget rather than a bare layout so that it can be hidden as a whole and
    // then takes no height.
    m_secondRowWidget = new QWidget(this);
    m_secondRow = new QHBoxLayout(m_secondRowWidget);
    m_secondRow->setContentsMargins(0, 0, 0, 0);
    m_secondRow->setSpacing(4);
    rows->addWidget(m_secondRowWidget);
    m_replaceRow = new QWidget(this);
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    replaceRow->addWidget(m_replaceField, 1);
    replaceRow->addWidget(m_replaceOne);
    replaceRow->addWidget(m_replaceAll);
    rows->addWidget(m_replaceRow);

    // Every control calls the controller; what it shows comes back through
    // `keepInStep`.
    connect(m_findField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_find)
            m_find->setQuery(text);
    });
    // Both fields use `textEdited`, which fires for the user's typing but not for `setText`. With
    // `textChanged`, the text that `keepInStep` writes would be sent back to the controller.
    connect(m_replaceField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_find)
            m_find->setReplacement(text);
    });
    // `clicked` is not emitted by `setChecked`, so the toggles can be updated in `rebuild` without
    // flipping the option again.
    connect(m_caseToggle, &QToolButton::clicked, this, [this] { flip(matchCase); });
    connect(m_wordToggle, &QToolButton::clicked, this, [this] { flip(wholeWord); });
    connect(m_regexToggle, &QToolButton::clicked, this, [this] { flip(regex); });
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_find)
            m_find->previous();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_find)
            m_find->next();
    });
    connect(m_replaceToggle, &QToolButton::clicked, this, [this] {
        if (m_find)
            m_find->toggleReplace();
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_find)
            m_find->close();
    });
    connect(m_replaceOne, &QPushButton::clicked, this, [this] {
        if (m_find)
            m_find->replaceCurrent();
    });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] {
        if (m_find)
            m_find->replaceAll();
    });

    // The signals report later changes only, so the current state is fetched once by hand after
    // connecting.
    relayout();
    listen();
    keepInStep();
}

FindBar::~FindBar()
{
    // Disconnected first, so that no controller signal reaches the bar while it is being taken
    // apart.
    stopListening();
    // The controller hears that no field is focused any more, but not from
    // inside the teardown that is destroying the bar.
    if (m_find && m_find->isFieldFocused()) {
        // The lambda holds its own guarded pointer and nothing of the bar, which is gone by the
        // time the timer fires.
        QPointer<editor::FindController> find = m_find;
        QTimer::singleShot(0, find.data(), [find] {
            if (find)
                find->setFieldFocused(false);
        });
    }
}

void FindBar::setController(editor::FindController &find, editor::EditorController &editor)
{
    // Setting the same pair again changes nothing; in particular a focus request already answered
    // is not answered twice.
    if (m_find == &find && m_editor == &editor)
        return;
    // Must come before the old controller is told about the focus: if it notifies in response, the
    // bar should no longer react to it.
    stopListening();
    if (m_find)
        m_find->setFieldFocused(false);
    m_find = &find;
    m_editor = &editor;
    listen();
    reportFocus();
    // Back to the initial value, so that the new controller's count is seen as unanswered. If old
    // and new both stood at 3, the new request would otherwise go unnoticed.
    m_seenFocusRequests = -1;
    keepInStep();
}

void FindBar::listen()
{
    if (m_find) {
        m_connections.append(connect(m_find, &editor::FindController::changed, this, &FindBar::keepInStep));
        m_connections.append(connect(m_find, &editor::FindController::visibleChanged, this, &FindBar::keepInStep));
    }
    if (m_editor)
        m_connections.append(connect(m_editor, &editor::EditorController::changed, this, &FindBar::rebuild));
}

void FindBar::stopListening()
{
    // Disconnecting by stored handle also works when the sender has been destroyed, so the guarded
    // pointers need no check here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void FindBar::keepInStep()
{
    if (!m_find)
        return;
    // While the user types, the field already equals the query and is left alone. Setting the text
    // on each notification would throw the cursor to the end and clear the undo history.
    if (m_findField->text() != m_find->query()) {
        m_findField->setText(m_find->query());
        m_findField->end(false);
    }
    if (m_replaceField->text() != m_find->replacement())
        m_replaceField->setText(m_find->replacement());
    if (m_find->focusRequests() != m_seenFocusRequests) {
        // Recorded now rather than in the timer, so that further notifications before it fires do
        // not queue the same request again.
        m_seenFocusRequests = m_find->focusRequests();
        // After the frame that shows the bar: a hidden field cannot take the
        // focus. A closed find keeps its hands off the focus, or a window
        // would open with its typing going into the hidden field.
        QPointer<FindBar> self(this);
        QTimer::singleShot(0, this, [self] {
            // Checked when the timer fires, because the find may have been closed or the
            // controller destroyed since the request.
            if (!self || !self->m_find || !self->m_find->isVisible())
                return;
            self->m_findField->setFocus(Qt::ShortcutFocusReason);
            self->m_findField->selectAll();
        });
    }
    rebuild();
}

void FindBar::rebuild()
{
    if (!m_find)
        return;
    const editor::FindController &find = *m_find;
    const bool readOnly = m_editor && m_editor->isReadOnly();

    // A click has already changed the button's own state; setting it from the options makes the
    // controller's answer the one that shows.
    m_caseToggle->setChecked(find.options().matchCase);
    m_wordToggle->setChecked(find.options().wholeWord);
    m_regexToggle->setChecked(find.options().regex);

    // Starts from the bar's own palette each time, so the error colour disappears once the pattern
    // is valid again.
    QPalette countColors = palette();
    // The order matters: a broken pattern is reported first, and an empty query clears the label
    // rather than showing "No results".
    if (find.error()) {
        m_count->setText(tr("Invalid pattern"));
        countColors.setColor(QPalette::WindowText, findBarErrorColour(palette()));
    } else if (find.query().isEmpty()) {
        m_count->clear();
    } else if (find.matches().isEmpty()) {
        m_count->setText(tr("No results"));
    } else {
        // The index counts from zero: index 2 of 17 matches reads "3 of 17". When the controller
        // reports too many, a plus follows, as in "3 of 500+".
        m_count->setText(tr("%1 of %2%3")
                             .arg(find.currentIndex() + 1)
                             .arg(find.matches().size())
                             .arg(find.tooMany() ? QStringLiteral("+") : QString()));
    }
    m_count->setPalette(countColors);
    m_findField->setStyleSheet(find.error() ? QStringLiteral("QLineEdit#find-field { border: 1px solid %1; "
                                                             "border-radius: 3px; padding: 2px; }")
                                                  .arg(findBarErrorColour(palette()).name())
                                            : QString());

    const bool hasMatches = !find.matches().isEmpty();
    m_previous->setEnabled(hasMatches);
    m_next->setEnabled(hasMatches);
    m_replaceToggle->setVisible(!readOnly);
    m_replaceToggle->setIcon(find.showReplace() ? themedIcon("go-up", QStyle::SP_ArrowUp, style())
                                                : themedIcon("edit-find-replace", QStyle::SP_BrowserReload, style()));
    // A read-only editor hides the row without touching the controller's `showReplace`, so the row
    // returns when editing is possible again.
    m_replaceRow->setVisible(find.showReplace() && !readOnly);
    m_replaceOne->setEnabled(find.canReplace());
    m_replaceAll->setEnabled(find.canReplace());
}

void FindBar::relayout()
{
    const bool twoRows = width() < twoRowWidth;
    // `m_twoRows` starts as false and would match a wide bar, so `m_laidOut` is what forces the
    // very first layout. The limit itself belongs to one row: a width of 559 gives two rows, 560
    // gives one.
    if (m_laidOut && twoRows == m_twoRows)
        return;
    m_laidOut = true;
    m_twoRows = twoRows;
    // Both rows are cleared before anything is added, since the controls move between them and
    // their order is rebuilt from scratch.
    empty(m_firstRow);
    empty(m_secondRow);
    m_firstRow->addWidget(m_findField, 1);
    // Adding a widget to a layout also reparents it, so controls in the second row become children
    // of `m_secondRowWidget` and are shown or hidden with it.
    QBoxLayout *controls = twoRows ? m_secondRow : m_firstRow;
    controls->addWidget(m_caseToggle);
    controls->addWidget(m_wordToggle);
    controls->addWidget(m_regexToggle);
    if (twoRows) {
        // Undoes the fixed width of the one-row layout, which had set both the minimum and the
        // maximum, so that the label can stretch here.
        m_count->setMinimumWidth(0);
        m_count->setMaximumWidth(QWIDGETSIZE_MAX);
        controls->addWidget(m_count, 1);
    } else {
        // Wide enough for the longest message in the label's own font (a
        // fixed 90 pixels cut "Invalid pattern" to "nvalid patterr").
        const QFontMetrics metrics(m_count->font());
        int widest = 0;
        for (const QString &text :
             {tr("Invalid pattern"), tr("No results"), tr("%1 of %2%3").arg(9999).arg(9999).arg(u'+')})
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // Two average characters serve as margin: a widest text of 120 with an average of 8 gives
        // 136, while one of 60 gives 76 and is raised to 90.
        m_count->setFixedWidth(std::max(90, widest + 2 * metrics.averageCharWidth()));
        controls->addWidget(m_count);
    }
    controls->addWidget(m_previous);
    controls->addWidget(m_next);
    controls->addWidget(m_replaceToggle);
    // In two rows the close button stays beside the find field; in one row it comes last.
    if (twoRows)
        m_firstRow->addWidget(m_close);
    else
        controls->addWidget(m_close);
    m_secondRowWidget->setVisible(twoRows);
}

void FindBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cheap on most resizes, as `relayout` returns at once unless the width crossed the limit.
    relayout();
}

void FindBar::flip(int option)
{
    if (!m_find)
        return;
    // The new value is derived from the controller's options and not from the button, which has
    // already toggled itself when `clicked` arrives.
    const editor::FindOptions &now = m_find->options();
    switch (option) {
    case matchCase: m_find->setOptions(now.copyWith(!now.matchCase)); break;
    case wholeWord: m_find->setOptions(now.copyWith({}, !now.wholeWord)); break;
    default: m_find->setOptions(now.copyWith({}, {}, !now.regex)); break;
    }
}

void FindBar::reportFocus()
{
    // Asks both fields, so moving from one to the other ends with the controller told that a field
    // is focused.
    if (m_find)
        m_find->setFieldFocused(m_findField->hasFocus() || m_replaceField->hasFocus());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_findField && watched != m_replaceField)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The focus has already moved when the event arrives, so both fields
        // answer for where it is now.
        reportFocus();
    } else if (event->type() == QEvent::KeyPress && m_find) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            m_find->close();
            // Returning true consumes the key, so neither the field nor the window around it
            // handles Escape as well.
            return true;
        }
        // `Key_Return` is the main key and `Key_Enter` the one on the keypad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // In the replace field Return replaces with or without Shift; Shift reverses the
            // direction in the find field alone.
            if (watched == m_replaceField)
                m_find->replaceCurrent();
            else if (key->modifiers() & Qt::ShiftModifier)
                m_find->previous();
            else
                m_find->next();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nobrel::find_bar
