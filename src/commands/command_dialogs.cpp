// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/command_dialogs.h"

#include <QDialog>
#include <QPointer>

#include <QCoroSignal>

#include <limits>

namespace nobrel::commands {

namespace {

/// Tells the awaiting coroutine that a dialog ended, by an answer or by
/// being destroyed with its window (a signal of the dialog itself would
/// never come then).
class DialogEnd : public QObject
{
    Q_OBJECT
public:
    explicit DialogEnd(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, [this](int result) { Q_EMIT ended(result); });
        connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT ended(kGone); });
    }
    static constexpr int kGone = std::numeric_limits<int>::min();
Q_SIGNALS:
    void ended(int result);
};

} // namespace

QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog)
{
    DialogEnd end(dialog);
    QPointer<QDialog> guard = dialog;
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(&end, &DialogEnd::ended);
    if (guard)
        guard->deleteLater();
    co_return result == DialogEnd::kGone ? std::nullopt : std::optional<int>(result);
}

} // namespace nobrel::commands

#include "command_dialogs.moc"
