// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QSet>
#include <QVector>

#include <qcoro/qcorotask.h>

#include <optional>

class QFileDialog;
class QLabel;

namespace nobrel::app {

/// One button of a `ChoiceDialog`.
struct ChoiceButton
{
    QString text;
    /// The value the dialog answers with when it is pressed.
    int value = 0;
    /// The control's identifier, by which tests and tools find it.
    QString objectName = {};
};

/// A short question inside one window: a bold title, at most a sentence of
/// text and its buttons, left to right as given; the last is the default.
/// Escape answers `escapeValue`, or does nothing without one (a question the
/// user must answer).
class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ChoiceDialog(QWidget *parent, const QString &title, const QString &text, const QVector<ChoiceButton> &buttons,
                 std::optional<int> escapeValue);
    /// The answer; none until a button was pressed.
    std::optional<int> answer() const { return m_answer; }
    /// Key presses reach no button for `ms` after the dialog shows: a dialog
    /// that opens while the user types must not take keys meant for the text.
    void ignoreKeysAfterShowing(int ms) { m_ignoreKeysMs = ms; }
    /// How long a question that may open mid-typing ignores keys.
    static constexpr int typingGuardMs = 600;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<int> m_answer;
    std::optional<int> m_escapeValue;
    int m_ignoreKeysMs = 0;
    QElapsedTimer m_shown;
};

/// `text` with an Alt+letter that `taken` does not hold yet (which it then
/// does); text that already has one is left as it is.
QString withMnemonic(const QString &text, QSet<QChar> &taken);

/// Shows `dialog` window-modal over its parent window and completes when it
/// closes, with the dialog's result code; none when the dialog (or its
/// window) was destroyed first. The dialog is deleted afterwards.
QCoro::Task<std::optional<int>> showWindowDialog(QDialog *dialog);

/// A message with one "OK" button, not awaited.
void showMessageDialog(QWidget *window, const QString &title, const QString &text);

/// Tells that an earlier run kept the texts `notes` it could not save:
/// true for "Open", false for "Dismiss", none when the dialog went away.
QCoro::Task<std::optional<bool>> askAboutRescuedNotes(QWidget *window, QStringList notes);

/// Where a file dialog starts: the folder it shows and the name it offers.
struct PickerStart
{
    /// Empty: the user's Documents folder.
    QString folder;
    /// Offered by the save panel; empty: none.
    QString name;
};

/// Where the dialogs of `session`'s window start: the note's folder and
/// name, else the sidebar's folder and "Untitled.md".
PickerStart pickerStartFor(const WindowSession &session);

/// The native open panel for one Markdown file; none when cancelled.
QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget *window, PickerStart start = {});
/// The native save panel for a Markdown file; none when cancelled.
QCoro::Task<std::optional<QString>> pickSaveLocation(QWidget *window, PickerStart start = {});
/// The desktop's folder chooser, titled "Open Folder"; none when cancelled.
QCoro::Task<std::optional<QString>> pickFolderToOpen(QWidget *window, PickerStart start = {});
/// Shows a prepared file dialog window-modal; the first chosen path, or none
/// when it was cancelled or went away.
QCoro::Task<std::optional<QString>> pickWithFileDialog(QFileDialog *dialog);

/// The registry's questions as window-modal dialogs in the session's window.
class DialogPrompts : public WindowPrompts
{
public:
    QCoro::Task<UnsavedChoice> askUnsaved(SessionPtr session) override;
    QCoro::Task<ConflictChoice> askConflict(SessionPtr session, QString name, QString text, bool cancellable) override;
    QCoro::Task<> showSaveFailed(SessionPtr session, QString title, QString message) override;
    QCoro::Task<SaveFailedChoice> askSaveFailed(SessionPtr session, QString title, QString message) override;
    void showMessage(SessionPtr session, QString text) override;
};

} // namespace nobrel::app
