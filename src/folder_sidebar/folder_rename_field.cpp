// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "folder_sidebar/folder_rename_field.h"

#include "folder_sidebar/folder_sidebar_controller.h"
#include "native/file_operation_exception.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace nobrel::folder_sidebar {

namespace {

/// The colour of a refusal: red that reads on the panel's grey and on black.
QColor errorColor(const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window colour of 40 takes the lighter red, one of 240 the
    // darker.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xff, 0x6b, 0x68) : QColor(0xc0, 0x1c, 0x28);
}

// The arguments are taken by value because the coroutine outlives the call that started it. `done`
// runs only while the field exists, so the callback may use the field without checking.
QCoro::Task<> renameAndReport(QPointer<FolderRenameField> field, FolderSidebarController *controller, QString path,
                              QString name, bool fromFocusLoss,
                              std::function<void(std::optional<QString>, QString)> done)
{
    std::optional<QString> failure;
    QString renamed = path;
    try {
        renamed = co_await controller->rename(path, name);
    } catch (const native::FileOperationException &error) {
        failure = error.message();
    }
    if (field)
        done(failure, renamed);
    else if (failure && fromFocusLoss && controller->renaming() == path)
        controller->cancelRename();
}

} // namespace

FolderRenameField::FolderRenameField(FolderSidebarController &controller, QString path, QString name, bool isFolder,
                                     QWidget *parent)
    : QWidget(parent), m_controller(controller), m_path(std::move(path))
{
    setObjectName(QStringLiteral("rename-") + m_path);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_edit = new QLineEdit(name, this);
    m_edit->setAccessibleName(tr("Name"));
    // Return, Escape and the loss of focus arrive at the line edit, not at this widget.
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    m_error = new QLabel(this);
    QFont small = m_error->font();
    small.setPointSizeF(11);
    m_error->setFont(small);
    m_error->setWordWrap(true);
    QPalette colors = m_error->palette();
    colors.setColor(QPalette::WindowText, errorColor(palette()));
    m_error->setPalette(colors);
    // Hidden means that there is no refusal, and `errorText` relies on that.
    m_error->hide();
    layout->addWidget(m_error);
    // A file's ".md" stays out of the selection, so typing replaces the name
    // and keeps the note a note.
    const bool markdown = !isFolder && name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive);
    // "plan.md" has 7 characters, so the first 4 are selected; a folder of the same name is
    // selected in full.
    m_edit->setSelection(0, markdown ? name.size() - 3 : name.size());
    setAutoFillBackground(true);
}

FolderRenameField::~FolderRenameField()
{
    if (m_done)
        return;
    // Gone while still open (the row left the tree): the rename ends after
    // this frame, unless the controller is renaming something else by then.
    QPointer<FolderSidebarController> controller(&m_controller);
    // Copied for the lambda, which runs after this object is gone. With the controller as its
    // context, the timer is dropped if the controller goes first.
    const QString path = m_path;
    QTimer::singleShot(0, &m_controller, [controller, path] {
        if (controller && !controller->isDisposed() && controller->renaming() == path)
            controller->cancelRename();
    });
}

QString FolderRenameField::errorText() const
{
    // `isHidden` reflects an explicit `hide`, so the text is reported even while the window itself
    // is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void FolderRenameField::begin()
{
    // The selection was made in the constructor. A tab or shortcut reason would make the line edit
    // select everything, ".md" included.
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool FolderRenameField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commit(false);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (!m_done) {
                // Set before the controller is called: its notification may remove this field, and
                // the focus loss or destructor that follows must not commit or cancel again.
                m_done = true;
                m_controller.cancelRename();
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // A popup (the line edit's own context menu) takes the focus only
        // for a moment; that is no leaving.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            commit(true);
    }
    return QWidget::eventFilter(watched, event);
}

void FolderRenameField::commit(bool fromFocusLoss)
{
    // `m_done` marks a finished rename and `m_committing` one still running, so a focus loss while
    // a Return is being processed does not start a second rename.
    if (m_done || m_committing)
        return;
    m_committing = true;
    QPointer<FolderRenameField> self(this);
    // The task starts at once and may call back before this statement ends, for example when an
    // empty name is refused, so `m_committing` has to be set above.
    renameAndReport(self, &m_controller, m_path, m_edit->text(), fromFocusLoss,
                    [self, fromFocusLoss](std::optional<QString> failure, QString renamed) {
                        FolderRenameField *field = self.data();
                        field->m_committing = false;
                        if (!failure) {
                            field->m_done = true;
                            Q_EMIT field->renamed(renamed);
                            return;
                        }
                        if (fromFocusLoss) {
                            // The user has moved on: keep the old name quietly.
                            field->m_done = true;
                            field->m_controller.cancelRename();
                            return;
                        }
                        // `m_done` stays false, so the user can correct the name and press Return
                        // again.
                        field->m_error->setText(*failure);
                        field->m_error->show();
                        field->adjustSize();
                        field->m_edit->setFocus(Qt::OtherFocusReason);
                    });
}

} // namespace nobrel::folder_sidebar
