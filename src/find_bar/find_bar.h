// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The find bar: the find and replace fields, the option toggles, the match
// counter and the buttons over one window's `FindController`.
//
// The bar keeps no find state: every control calls the controller, and the
// fields are brought back in line with the controller whenever it notifies.
// View state is only the widgets and the last focus request it answered.

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace nobrel::editor {
class EditorController;
class FindController;
} // namespace nobrel::editor

namespace nobrel::find_bar {

/// The colour of the bar's "Invalid pattern" and "No matches" on a surface
/// of `palette`.
QColor findBarErrorColour(const QPalette &palette);

/// The find bar of one window. The window shows it while the controller is
/// open (`FindController::visibleChanged`) and raw source is not shown; the
/// bar itself never hides. Matches are revealed by the view, which listens
/// to the controller's `revealRequested`.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    /// Below this width the bar takes two rows.
    static constexpr int twoRowWidth = 560;

    /// Both must outlive the bar, or be replaced with `setController` first.
    FindBar(editor::FindController &find, editor::EditorController &editor, QWidget *parent = nullptr);
    ~FindBar() override;

    /// Moves the bar to another window's controllers: the old find
    /// controller no longer counts a field of this bar as focused, and the
    /// new one's pending focus request puts the keyboard into the find field.
    void setController(editor::FindController &find, editor::EditorController &editor);

    QLineEdit *findField() const { return m_findField; }
    QLineEdit *replaceField() const { return m_replaceField; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void listen();
    void stopListening();
    void keepInStep();
    void rebuild();
    void relayout();
    void reportFocus();
    void flip(int option);

    QPointer<editor::FindController> m_find;
    QPointer<editor::EditorController> m_editor;
    int m_seenFocusRequests = -1;
    bool m_twoRows = false;
    bool m_laidOut = false;

    QBoxLayout *m_firstRow = nullptr;
    QBoxLayout *m_secondRow = nullptr;
    QWidget *m_secondRowWidget = nullptr;
    QWidget *m_replaceRow = nullptr;
    QLineEdit *m_findField = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QToolButton *m_caseToggle = nullptr;
    QToolButton *m_wordToggle = nullptr;
    QToolButton *m_regexToggle = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_replaceToggle = nullptr;
    QToolButton *m_close = nullptr;
    QPushButton *m_replaceOne = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace nobrel::find_bar
