// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/link_edit_dialog.h"

#include "commands/command_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nobrel::commands {

LinkEditDialog::LinkEditDialog(QWidget *parent, const QString &title, const QString &text, const QString &address,
                               const QString &linkTitle)
    : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("link-edit-dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_url = new QLineEdit(address, this);
    m_url->setObjectName(QStringLiteral("link-edit-url-field"));
    m_url->setMinimumWidth(360);
    m_text = new QLineEdit(text, this);
    m_text->setObjectName(QStringLiteral("link-edit-alt-text-field"));
    m_title = new QLineEdit(linkTitle, this);
    m_title->setObjectName(QStringLiteral("link-edit-title-field"));
    form->addRow(QStringLiteral("Text"), m_text);
    form->addRow(QStringLiteral("Address"), m_url);
    form->addRow(QStringLiteral("Title"), m_title);
    layout->addLayout(form);
    // Tab goes down the form as it reads.
    setTabOrder(m_text, m_url);
    setTabOrder(m_url, m_title);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("link-edit-save-button"));
    m_save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!m_save->isEnabled())
            return;
        m_result = LinkEdit{m_text->text().trimmed(), m_url->text().trimmed(), m_title->text().trimmed()};
        accept();
    });
    connect(m_url, &QLineEdit::textChanged, this, &LinkEditDialog::updateSave);
    connect(m_text, &QLineEdit::textChanged, this, &LinkEditDialog::updateSave);
    updateSave();
    m_url->setFocus();
}

void LinkEditDialog::updateSave()
{
    m_save->setEnabled(!m_url->text().trimmed().isEmpty() && !m_text->text().trimmed().isEmpty());
}

QCoro::Task<std::optional<LinkEdit>> showLinkEditDialog(QWidget *window, QString text, QString address, QString title,
                                                        QString linkTitle)
{
    auto *dialog = new LinkEditDialog(window, title, text, address, linkTitle);
    QPointer<LinkEditDialog> guard = dialog;
    auto shown = awaitDialog(dialog);
    co_await shown;
    co_return guard ? guard->result() : std::nullopt;
}

ImageEditDialog::ImageEditDialog(QWidget *parent, const QString &address, const QString &description) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Image"));
    setObjectName(QStringLiteral("image-edit-dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_address = new QLineEdit(address, this);
    m_address->setObjectName(QStringLiteral("image-edit-address-field"));
    m_address->setMinimumWidth(360);
    m_description = new QLineEdit(description, this);
    m_description->setObjectName(QStringLiteral("image-edit-description-field"));
    form->addRow(QStringLiteral("Address"), m_address);
    form->addRow(QStringLiteral("Description"), m_description);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("image-edit-save-button"));
    m_save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!m_save->isEnabled())
            return;
        m_result = ImageEdit{m_address->text().trimmed(), m_description->text().trimmed()};
        accept();
    });
    const auto updateSave = [this] { m_save->setEnabled(!m_address->text().trimmed().isEmpty()); };
    connect(m_address, &QLineEdit::textChanged, this, updateSave);
    updateSave();
    m_address->setFocus();
}

QCoro::Task<std::optional<ImageEdit>> showImageEditDialog(QWidget *window, QString address, QString description)
{
    auto *dialog = new ImageEditDialog(window, address, description);
    QPointer<ImageEditDialog> guard = dialog;
    auto shown = awaitDialog(dialog);
    co_await shown;
    co_return guard ? guard->result() : std::nullopt;
}

} // namespace nobrel::commands
