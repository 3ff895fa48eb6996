// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/insert_table_dialog.h"

#include "commands/command_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nobrel::commands {

InsertTableDialog::InsertTableDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Insert Table"));
    setObjectName(QStringLiteral("insert-table-dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Both boxes start at 2 and go no lower than 1; only the upper limit differs. The range also
    // bounds what can be typed, so the result needs no check of its own.
    const auto spinBox = [this](const QString &name, int maximum) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(1, maximum);
        box->setValue(2);
        return box;
    };
    m_columns = spinBox(QStringLiteral("insert-table-columns"), maxColumns);
    m_rows = spinBox(QStringLiteral("insert-table-rows"), maxRows);
    // The header row counts: a table of one row is its header alone.
    m_rows->setToolTip(QStringLiteral("The header row counts as a row."));
    form->addRow(QStringLiteral("&Columns:"), m_columns);
    form->addRow(QStringLiteral("&Rows:"), m_rows);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_insert = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::AcceptRole);
    m_insert->setObjectName(QStringLiteral("insert-table-insert-button"));
    // Return presses this button even while a spin box has the focus.
    m_insert->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A value typed but not yet committed (Return in the field) counts.
        m_columns->interpretText();
        m_rows->interpretText();
        // Stored before accept(), which ends the dialog and lets the waiting caller read it. Rows
        // come first here although the form shows columns first: 3 columns and 5 rows give {5, 3}.
        m_result = TableSize{m_rows->value(), m_columns->value()};
        accept();
    });
    // With the 2 selected, the first digit typed replaces it: typing 4 gives 4, not 24 or 42.
    m_columns->selectAll();
    m_columns->setFocus();
}

QCoro::Task<std::optional<TableSize>> showInsertTableDialog(QWidget *window)
{
    auto *dialog = new InsertTableDialog(window);
    // The dialog may be destroyed during the wait, for example along with its parent window. The
    // guard is then null and the answer is none, not a read through a dangling pointer.
    QPointer<InsertTableDialog> guard = dialog;
    auto shown = awaitDialog(dialog);
    // The outcome isn't looked at: only Insert sets the result, so Cancel and closing both leave
    // it empty.
    co_await shown;
    co_return guard ? guard->result() : std::nullopt;
}

} // namespace nobrel::commands
