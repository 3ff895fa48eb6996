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

/// What the link dialog yields: the text shown, the address and the title
/// (empty for none), all without surrounding white space.
struct LinkEdit
{
    QString text;
    QString address;
    QString title;
};

/// The dialog that inserts or edits a link: the text shown ("Text"), the
/// address ("Address", focused first) and the title shown as its tooltip
/// ("Title", may stay empty). "Save" is enabled only while the text and the
/// address hold more than white space.
class LinkEditDialog : public QDialog
{
    Q_OBJECT
public:
    LinkEditDialog(QWidget *parent, const QString &title, const QString &text, const QString &address,
                   const QString &linkTitle = {});

    QLineEdit *urlField() const { return m_url; }
    QLineEdit *textField() const { return m_text; }
    QLineEdit *titleField() const { return m_title; }
    QPushButton *saveButton() const { return m_save; }
    /// The fields' values once saved; none otherwise.
    std::optional<LinkEdit> result() const { return m_result; }

private:
    void updateSave();

    QLineEdit *m_url;
    QLineEdit *m_text;
    QLineEdit *m_title;
    QPushButton *m_save;
    std::optional<LinkEdit> m_result;
};

/// What the image dialog yields: the image's address and its description
/// (the alt text), without surrounding white space.
struct ImageEdit
{
    QString address;
    QString description;
};

/// The dialog that edits an image: its address ("Address", focused first)
/// and its description ("Description", read out in place of the image; may
/// stay empty). "Save" is enabled only while the address holds more than
/// white space.
class ImageEditDialog : public QDialog
{
    Q_OBJECT
public:
    ImageEditDialog(QWidget *parent, const QString &address, const QString &description);

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *descriptionField() const { return m_description; }
    QPushButton *saveButton() const { return m_save; }
    std::optional<ImageEdit> result() const { return m_result; }

private:
    QLineEdit *m_address;
    QLineEdit *m_description;
    QPushButton *m_save;
    std::optional<ImageEdit> m_result;
};

/// Shows the image dialog inside `window`; none when it was cancelled or closed.
QCoro::Task<std::optional<ImageEdit>> showImageEditDialog(QWidget *window, QString address, QString description);

/// Shows the link dialog inside `window`; none when it was cancelled or
/// closed.
QCoro::Task<std::optional<LinkEdit>> showLinkEditDialog(QWidget *window, QString text, QString address, QString title,
                                                        QString linkTitle = {});

} // namespace nobrel::commands
