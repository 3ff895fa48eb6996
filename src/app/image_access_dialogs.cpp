// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/image_access_dialogs.h"

#include "app/window_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace nobrel::app {

namespace {

// Puts the question about image folders on screen and gives the image access flow the functions it
// calls for that. The dialog lists the folders, keeps a single answer and can be closed from
// outside through a shared dismiss flag. The window adapter wraps a guarded window pointer in
// callbacks that show this dialog or a plain message and wait for it, and the folder chooser adds
// a directory picker. A dialog that closes without an answer yields an empty optional, which is
// not the same as a refusal.
QString folderWord(int count)
{
    // Only a count of exactly 1 gives the singular; 0 reads "these folders", just as 2 does.
    return count == 1 ? QStringLiteral("this folder") : QStringLiteral("these folders");
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Kept out of the coroutines: GCC 12 cannot compile QStringLiteral there.
QDialog *messageDialog(QWidget *window, const QString &text)
{
    return new ChoiceDialog(window, QString(), text, {{QStringLiteral("OK"), 1}}, 1);
}

} // namespace

QString GrantImageAccessDialog::introText(int folderCount)
{
    return QStringLiteral("This document references images in ") + folderWord(folderCount) + QStringLiteral(":");
}

QString GrantImageAccessDialog::grantText(int folderCount)
{
    return QStringLiteral("To display the images inline in the document, you need to grant access to ")
           + folderWord(folderCount) + QStringLiteral(".");
}

// The texts and the folder list go into a scroll area while the two buttons stay outside it, so a
// long list cannot push them out of view. `dismiss` may be null; then nothing but the user or the
// owner closes the dialog.
GrantImageAccessDialog::GrantImageAccessDialog(QWidget *parent, const QStringList &folders,
                                               std::shared_ptr<images::DismissFlag> dismiss)
    : QDialog(parent), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("grant-image-access"));
    setWindowTitle(QStringLiteral("Grant Access to Images"));
    setFixedWidth(460);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrappedLabel(introText(int(folders.size())), content));
    for (const QString &folder : folders) {
        auto *label = wrappedLabel(folder, content);
        QFont semibold = label->font();
        semibold.setWeight(QFont::DemiBold);
        label->setFont(semibold);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setObjectName(QStringLiteral("grant-folder"));
        layout->addWidget(label);
    }
    layout->addWidget(wrappedLabel(grantText(int(folders.size())), content));
    layout->addWidget(wrappedLabel(QStringLiteral("Otherwise, images in the document will be displayed as their links "
                                                  "and reference text only. Do you want to grant this access?"),
                                   content));
    m_dontAsk = new QCheckBox(QStringLiteral("Don't ask again for this file"), content);
    m_dontAsk->setObjectName(QStringLiteral("grant-dont-ask"));
    layout->addWidget(m_dontAsk);
    auto *hint = wrappedLabel(
        QStringLiteral("(This can be changed later via the File > Grant file access menu option.)"), content);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    layout->addWidget(hint);
    layout->addStretch(1);
    scroll->setWidget(content);
    // The text asks for its own height plus 4 pixels, up to 420: content 300 high gives a minimum
    // of 304, content 600 high gives 420 and scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 4, 420));
    outer->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *notNow = new QPushButton(QStringLiteral("Not Now"), this);
    notNow->setObjectName(QStringLiteral("grant-not-now"));
    // An auto-default button becomes the default one when it gets the focus. With that off, Enter
    // stays with "Grant Access".
    notNow->setAutoDefault(false);
    auto *grant = new QPushButton(QStringLiteral("Grant Access"), this);
    grant->setObjectName(QStringLiteral("grant-access"));
    grant->setDefault(true);
    buttons->addWidget(notNow);
    buttons->addWidget(grant);
    outer->addLayout(buttons);
    connect(notNow, &QPushButton::clicked, this, [this] { answer(false); });
    connect(grant, &QPushButton::clicked, this, [this] { answer(true); });

    if (m_dismiss) {
        // The flag is shared and can outlive the dialog, so the handler goes through a guarded
        // pointer. It leaves an answer already given alone; otherwise reject() closes the dialog
        // with choice() still empty.
        QPointer<GrantImageAccessDialog> self = this;
        const auto dismissNow = [self] {
            if (self && !self->m_choice)
                self->reject();
        };
        connect(m_dismiss.get(), &images::DismissFlag::changed, this, dismissNow);
        // Already set when it opens: close right after the first frame.
        if (m_dismiss->isSet())
            QTimer::singleShot(0, this, dismissNow);
    }
}

void GrantImageAccessDialog::answer(bool grant)
{
    // The first answer wins; a further click while the dialog closes changes nothing.
    if (m_choice)
        return;
    // Set before accept(), because whoever waits for the dialog to close reads choice() next. The
    // box is read for "Not Now" too, so both answers can carry it.
    m_choice = images::ImageAccessChoice{grant, m_dontAsk->isChecked()};
    accept();
}

images::ImageAccessWindow imageAccessWindow(QPointer<QWidget> window)
{
    images::ImageAccessWindow access;
    // A window that has been destroyed counts as not shown, since the guarded pointer is null by
    // then.
    access.isShown = [window] { return window && window->isVisible(); };
    access.showGrantDialog = [window](std::shared_ptr<images::DismissFlag> dismiss,
                                      QStringList folders) -> QCoro::Task<std::optional<images::ImageAccessChoice>> {
        if (!window)
            co_return std::nullopt;
        auto *dialog = new GrantImageAccessDialog(window, folders, dismiss);
        // The dialog is a child of the window and can be deleted with it during the wait. The
        // guard then turns the result into "no answer" instead of reading a deleted object.
        QPointer<GrantImageAccessDialog> guard = dialog;
        auto show = showWindowDialog(dialog);
        co_await show;
        co_return guard ? guard->choice() : std::nullopt;
    };
    access.showMessage = [window](QString text) -> QCoro::Task<> {
        if (!window)
            co_return;
        auto show = showWindowDialog(messageDialog(window, text));
        co_await show;
    };
    return access;
}

images::ImageFolderPicker::Chooser folderChooser()
{
    return [](QString startFolder, QString confirmTitle) -> QCoro::Task<std::optional<QString>> {
        // The parent is looked up at each call, so the chooser belongs to the window active at
        // that moment, or to none.
        auto *dialog = new QFileDialog(QApplication::activeWindow());
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setDirectory(startFolder);
        dialog->setLabelText(QFileDialog::Accept, confirmTitle);
        auto pick = pickWithFileDialog(dialog);
        co_return co_await pick;
    };
}

} // namespace nobrel::app
