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

namespace {

/// "Cancel" and the default "Save" (named `saveName`) under `dialog`'s
/// form; Save runs `save` only while it is enabled.
QPushButton *addSaveButtons(QDialog *dialog, QVBoxLayout *layout, const QString &saveName, std::function<void()> save)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *button = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    button->setObjectName(saveName);
    // Return in one of the line edits presses Save.
    button->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [button, save = std::move(save)] {
        if (button->isEnabled())
            save();
    });
    // The dialog keeps this pointer to enable and disable Save as its fields change.
    return button;
}

/// Shows `dialog` inside its window and answers its result once it closed.
template<typename Dialog>
auto resultOf(Dialog *dialog) -> QCoro::Task<decltype(dialog->result())>
{
    // `Dialog` has to be the concrete class: its own result() returns an optional and hides
    // QDialog's, which returns an int. The guard turns null if the dialog is destroyed while it is
    // shown, and the answer is then none.
    QPointer<Dialog> guard = dialog;
    auto shown = awaitDialog(dialog);
    co_await shown;
    co_return guard ? guard->result() : std::nullopt;
}

} // namespace

// `title` is the caption of the dialog window, `linkTitle` the title of the link itself.
LinkEditDialog::LinkEditDialog(QWidget *parent, const QString &title, const QString &text, const QString &address,
                               const QString &linkTitle)
    : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("link-edit-dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The address field is created before the text field, though its row comes second. Tab order
    // follows creation by default, which is why it is set explicitly below.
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

    m_save = addSaveButtons(this, layout, QStringLiteral("link-edit-save-button"), [this] {
        // Set before accept(), so the result is there when the waiting caller resumes. Cancel
        // never gets here and leaves it empty.
        m_result = LinkEdit{m_text->text().trimmed(), m_url->text().trimmed(), m_title->text().trimmed()};
        accept();
    });
    // Only the address and the text decide whether Save is enabled, so the title field needs no
    // connection.
    connect(m_url, &QLineEdit::textChanged, this, &LinkEditDialog::updateSave);
    connect(m_text, &QLineEdit::textChanged, this, &LinkEditDialog::updateSave);
    // The texts given to the constructors were set before the connections and sent no signal.
    // Without this call, a new link with an empty address would start with Save enabled.
    updateSave();
    m_url->setFocus();
}

// Trims just as the save handler does, so an address of three spaces counts as empty and can't be
// saved as an empty one. It uses m_save, so it may run only after addSaveButtons has returned.
void LinkEditDialog::updateSave()
{
    m_save->setEnabled(!m_url->text().trimmed().isEmpty() && !m_text->text().trimmed().isEmpty());
}

// The arguments are in another order than the constructor's, which takes the window title first.
// All are strings, so a mix-up would still compile.
QCoro::Task<std::optional<LinkEdit>> showLinkEditDialog(QWidget *window, QString text, QString address, QString title,
                                                        QString linkTitle)
{
    auto shown = resultOf(new LinkEditDialog(window, title, text, address, linkTitle));
    co_return co_await shown;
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
    m_save = addSaveButtons(this, layout, QStringLiteral("image-edit-save-button"), [this] {
        // The description may be empty here. That is still a result, unlike the none that follows
        // a cancel.
        m_result = ImageEdit{m_address->text().trimmed(), m_description->text().trimmed()};
        accept();
    });
    // The lambda captures `this`, not the local names, so the connection can use it long after the
    // constructor has returned.
    const auto updateSave = [this] { m_save->setEnabled(!m_address->text().trimmed().isEmpty()); };
    connect(m_address, &QLineEdit::textChanged, this, updateSave);
    // Sets the state for the address passed in; m_save must exist by now.
    updateSave();
    m_address->setFocus();
}

QCoro::Task<std::optional<ImageEdit>> showImageEditDialog(QWidget *window, QString address, QString description)
{
    // The dialog is created and shown at once; the coroutine then waits until it has closed.
    auto shown = resultOf(new ImageEditDialog(window, address, description));
    co_return co_await shown;
}

} // namespace nobrel::commands
