// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;
class QSpinBox;

namespace nobrel::commands {

/// The size of a table to insert: its rows, the header row among them, and
/// its columns.
struct TableSize
{
    int rows = 2;
    int columns = 2;
};

/// Asks for the rows and columns of a new table: two spin boxes, "Columns"
/// focused first, 2 × 2 to start with; Return inserts, Escape cancels.
class InsertTableDialog : public QDialog
{
    Q_OBJECT
public:
    /// The largest table the dialog offers: more is a spreadsheet.
    static constexpr int maxRows = 500;
    static constexpr int maxColumns = 30;

    explicit InsertTableDialog(QWidget *parent);

    QSpinBox *columnsField() const { return m_columns; }
    QSpinBox *rowsField() const { return m_rows; }
    QPushButton *insertButton() const { return m_insert; }
    /// The chosen size once accepted; none otherwise.
    std::optional<TableSize> result() const { return m_result; }

private:
    QSpinBox *m_columns;
    QSpinBox *m_rows;
    QPushButton *m_insert;
    std::optional<TableSize> m_result;
};

/// Shows the dialog inside `window`; none when it was cancelled or closed.
QCoro::Task<std::optional<TableSize>> showInsertTableDialog(QWidget *window);

} // namespace nobrel::commands
