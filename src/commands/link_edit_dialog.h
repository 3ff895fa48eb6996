// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QDialog>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QPushButton;

namespace nobrel::commands {

/// What the link dialog yields: the text shown and the address, both
/// without surrounding white space.
struct LinkEdit
{
    QString text;
    QString address;
};

/// The dialog that inserts or edits a link: the address ("URL", focused
/// first) and the text shown ("Alt Text"). "Save" is enabled only while both
/// hold more than white space.
class LinkEditDialog : public QDialog
{
    Q_OBJECT
public:
    LinkEditDialog(QWidget *parent, const QString &title, const QString &text, const QString &address);

    QLineEdit *urlField() const { return m_url; }
    QLineEdit *textField() const { return m_text; }
    QPushButton *saveButton() const { return m_save; }
    /// The fields' values once saved; none otherwise.
    std::optional<LinkEdit> result() const { return m_result; }

private:
    void updateSave();

    QLineEdit *m_url;
    QLineEdit *m_text;
    QPushButton *m_save;
    std::optional<LinkEdit> m_result;
};

/// Shows the link dialog inside `window`; none when it was cancelled or
/// closed.
QCoro::Task<std::optional<LinkEdit>> showLinkEditDialog(QWidget *window, QString text, QString address,
                                                        QString title);

} // namespace nobrel::commands
