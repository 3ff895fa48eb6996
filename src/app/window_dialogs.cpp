// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/window_dialogs.h"

#include "commands/command_dialogs.h"
#include "controller/editor_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace nobrel::app {

namespace {

// Builds a window's questions, messages and file pickers and turns what the user does into a
// result that coroutines can await. A ChoiceDialog carries one of these values per button;
// `answerOf` shows it and reads the value back, and the DialogPrompts methods map it to the
// caller's choice type. File pickers take a similar path through `pickWithFileDialog`, with their
// starting place worked out by `pickerStartFor` and `startFolder`. Dialogs are watched through a
// QPointer while awaited, since they can be destroyed before the wait ends.
enum Answer {
    kSave = 1,
    kDiscard,
    kCancel,
    kUseDisk,
    kKeepMine,
    kKeepBoth,
    kOk,
    kSaveAs,
    kCloseWithoutSaving
};

QString ok()
{
    return QStringLiteral("OK");
}

ChoiceDialog *unsavedDialog(QWidget *window)
{
    // The last button is the default, so Enter means "Save…", while Escape gives kCancel.
    return new ChoiceDialog(window, texts::unsavedTitle(), texts::unsavedText(),
                            {{QStringLiteral("Don’t Save"), kDiscard},
                             {QStringLiteral("Cancel"), kCancel},
                             {QStringLiteral("Save…"), kSave, QStringLiteral("unsaved-save-button")}},
                            kCancel);
}

ChoiceDialog *conflictDialog(QWidget *window, const QString &name, const QString &text, bool cancellable)
{
    // Without "Cancel" there is no escape value either, so Escape and the close button do nothing
    // and one of the versions has to be chosen.
    QVector<ChoiceButton> buttons;
    if (cancellable)
        buttons.append({QStringLiteral("Cancel"), kCancel});
    buttons.append({QStringLiteral("Use the version on disk"), kUseDisk, QStringLiteral("conflict-use-disk")});
    buttons.append({QStringLiteral("Keep this window’s version"), kKeepMine, QStringLiteral("conflict-keep-mine")});
    // Last, so that it is the default and has the focus: the choice that
    // loses nothing.
    buttons.append({QStringLiteral("Keep Both"), kKeepBoth, QStringLiteral("conflict-keep-both")});
    auto *dialog = new ChoiceDialog(window, texts::conflictTitle(), text.isEmpty() ? texts::conflictText(name) : text,
                                    buttons, cancellable ? std::optional<int>(kCancel) : std::nullopt);
    dialog->setObjectName(QStringLiteral("conflict-dialog"));
    // It opens when a save or a check finds the change, often mid-typing.
    dialog->ignoreKeysAfterShowing(ChoiceDialog::typingGuardMs);
    return dialog;
}

QCoro::Task<std::optional<int>> answerOf(ChoiceDialog *dialog)
{
    // The dialog is a child of the window and goes with it; the guard is then null and the result
    // is none instead of a read from a deleted object.
    QPointer<ChoiceDialog> guard = dialog;
    auto show = showWindowDialog(dialog);
    const std::optional<int> result = co_await show;
    // The dialog is deleted later, so its answer can still be read here.
    co_return result &&guard ? guard->answer() : std::nullopt;
}

} // namespace

// The order of `buttons` matters: they stand left to right, and the last one becomes the default
// and takes the focus. An empty `escapeValue` means that the dialog can only be left through a
// button.
ChoiceDialog::ChoiceDialog(QWidget *parent, const QString &title, const QString &text,
                           const QVector<ChoiceButton> &buttons, std::optional<int> escapeValue)
    : QDialog(parent), m_escapeValue(escapeValue)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    // The dialog follows its content's size hint and can't be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *body = new QHBoxLayout;
    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
    auto *texts = new QVBoxLayout;
    // A message without a title shows its text in the title's place.
    const QString headingText = title.isEmpty() ? text : title;
    const QString bodyText = title.isEmpty() ? QString() : text;
    auto *heading = new QLabel(headingText, this);
    heading->setObjectName(QStringLiteral("dialog-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    // A tenth larger than the normal font: 10 pt becomes 11 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    heading->setFont(bold);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    if (!bodyText.isEmpty()) {
        auto *label = new QLabel(bodyText, this);
        label->setObjectName(QStringLiteral("dialog-text"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(360);
        texts->addWidget(label);
    }
    body->addLayout(texts, 1);
    layout->addLayout(body);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Shared by all buttons of this dialog, so that no two get the same Alt letter.
    QSet<QChar> taken;
    for (int i = 0; i < buttons.size(); ++i) {
        const ChoiceButton &choice = buttons[i];
        auto *button = new QPushButton(withMnemonic(choice.text, taken), this);
        if (!choice.objectName.isEmpty())
            button->setObjectName(choice.objectName);
        // Buttons in a dialog are auto-default otherwise, and Enter would then press whichever has
        // the focus. This way it goes to the default button.
        button->setAutoDefault(false);
        if (i == buttons.size() - 1) {
            button->setDefault(true);
            button->setFocus();
        }
        // Copied for the lambda, which runs long after the reference to `buttons` has ended.
        const int value = choice.value;
        // Keys go to the focused button first, so a filter on the dialog alone would miss them.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Set before `done`, which ends the wait and lets `answerOf` read it.
            m_answer = value;
            done(QDialog::Accepted);
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    // Covers keys that are sent to the dialog itself.
    installEventFilter(this);
}

void ChoiceDialog::showEvent(QShowEvent *event)
{
    // The time for ignoring keys counts from here, not from construction, and starts afresh if the
    // dialog is shown again.
    m_shown.start();
    QDialog::showEvent(event);
}

bool ChoiceDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        // Keys typed for the text just before the dialog appeared.
        if (m_ignoreKeysMs > 0 && (!m_shown.isValid() || m_shown.elapsed() < m_ignoreKeysMs)) {
            // Returning true keeps the event from the button. Accepting a ShortcutOverride also
            // stops Qt from running a shortcut for the key; it comes back as a key press, which is
            // dropped here as well.
            event->accept();
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void ChoiceDialog::reject()
{
    // Escape and the window's close button: only where a way out exists.
    if (!m_escapeValue)
        return;
    // Stored first, so that the answer is there when QDialog::reject ends the wait.
    m_answer = m_escapeValue;
    QDialog::reject();
}

QCoro::Task<std::optional<int>> showWindowDialog(QDialog *dialog)
{
    auto shown = commands::awaitDialog(dialog);
    co_return co_await shown;
}

void showMessageDialog(QWidget *window, const QString &title, const QString &text)
{
    // OK and Escape give the same value, since there is nothing to choose.
    auto *dialog = new ChoiceDialog(window, title, text, {{ok(), kOk}}, kOk);
    // The task isn't awaited: it starts at the call, and the caller carries on while the message
    // is open.
    showWindowDialog(dialog);
}

namespace {

ChoiceDialog *rescuedNotesDialog(QWidget *window, const QStringList &notes)
{
    // The list shows bare file names and the folder is given once, taken from the first note:
    // "/a/b/x.md" yields “x.md” and "/a/b".
    QStringList names;
    for (const QString &note : notes)
        names.append(QStringLiteral("“") + QFileInfo(note).fileName() + QStringLiteral("”"));
    const QString folder = notes.isEmpty() ? QString() : QFileInfo(notes.first()).absolutePath();
    // Both places are filled by one `arg` call, so a "%2" inside a folder name isn't replaced in
    // turn. With no escape value the notice stays until a button is pressed; "Open" is the
    // default.
    auto *dialog = new ChoiceDialog(
        window, QStringLiteral("Nobrel kept text it couldn’t save"),
        QStringLiteral("When Nobrel last ended, some text couldn’t be written to its note and was kept in %1: %2.")
            .arg(folder, names.join(QStringLiteral(", "))),
        {{QStringLiteral("Dismiss"), kDiscard, QStringLiteral("rescued-dismiss")},
         {QStringLiteral("Open"), kOk, QStringLiteral("rescued-open")}},
        std::nullopt);
    dialog->setObjectName(QStringLiteral("rescued-notes-notice"));
    return dialog;
}

} // namespace

QCoro::Task<std::optional<bool>> askAboutRescuedNotes(QWidget *window, QStringList notes)
{
    // Three outcomes: true for "Open", false for "Dismiss", and none when the dialog went away
    // unanswered, so a caller can tell that apart from a dismissal.
    auto ask = answerOf(rescuedNotesDialog(window, notes));
    const std::optional<int> answer = co_await ask;
    if (!answer)
        co_return std::nullopt;
    co_return *answer == kOk;
}

namespace {

QString startFolder(const PickerStart &start)
{
    // A remembered folder may have been deleted or unmounted since; the Documents folder then
    // takes its place.
    if (!start.folder.isEmpty() && QFileInfo(start.folder).isDir())
        return start.folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QFileDialog *markdownFileDialog(QWidget *window, QFileDialog::AcceptMode mode, const PickerStart &start)
{
    auto *dialog = new QFileDialog(window);
    dialog->setAcceptMode(mode);
    // Opening needs a file that exists, while saving must accept a new name.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Markdown (*.md *.markdown)"));
    // A name typed without an extension gets one: "plan" becomes "plan.md".
    dialog->setDefaultSuffix(QStringLiteral("md"));
    dialog->setDirectory(startFolder(start));
    // The name matters for saving only; an open dialog starts with nothing selected.
    if (mode == QFileDialog::AcceptSave && !start.name.isEmpty())
        dialog->selectFile(start.name);
    return dialog;
}

QString untitledFileName()
{
    return QStringLiteral("Untitled.md");
}

QFileDialog *folderDialog(QWidget *window, const PickerStart &start)
{
    auto *dialog = new QFileDialog(window, QStringLiteral("Open Folder"), startFolder(start));
    dialog->setObjectName(QStringLiteral("open-folder-dialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("&Open"));
    return dialog;
}

} // namespace

QString withMnemonic(const QString &text, QSet<QChar> &taken)
{
    // The first letter of a word that no earlier button uses, else any
    // letter: every button can be pressed with Alt and a letter.
    if (text.contains(QLatin1Char('&')))
        return text;
    // Compared in lower case, because Alt and a letter work the same for "S" and "s".
    const auto free = [&taken](QChar c) { return c.isLetterOrNumber() && !taken.contains(c.toLower()); };
    int at = -1;
    // Word starts are tried first. In the conflict dialog "Keep this window’s version" takes K, so
    // "Keep Both" skips its own K and becomes "Keep &Both".
    for (int i = 0; i < text.size() && at < 0; ++i) {
        if ((i == 0 || text[i - 1].isSpace()) && free(text[i]))
            at = i;
    }
    // Reached without a position only if every word start is taken: with C in use, "Cut" becomes
    // "C&ut".
    for (int i = 0; i < text.size() && at < 0; ++i) {
        if (free(text[i]))
            at = i;
    }
    // No free letter: the button goes without a mnemonic.
    if (at < 0)
        return text;
    taken.insert(text[at].toLower());
    return text.left(at) + QLatin1Char('&') + text.mid(at);
}

QCoro::Task<std::optional<QString>> pickWithFileDialog(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard = dialog;
    auto show = showWindowDialog(dialog);
    const std::optional<int> result = co_await show;
    // The guard is tested first, since the later checks read from the dialog. An empty result
    // compares unequal to Accepted, so a cancelled or vanished dialog gives none.
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    // The pickers here select a single file or folder, so the first entry is the whole answer.
    co_return guard->selectedFiles().constFirst();
}

PickerStart pickerStartFor(const WindowSession &session)
{
    // A note with a file starts in its own folder under its own name: "/a/b/x.md" gives "/a/b" and
    // "x.md".
    if (const std::optional<QString> &path = session.editor->path()) {
        const QFileInfo note(*path);
        return {note.absolutePath(), note.fileName()};
    }
    PickerStart start;
    // An untitled note starts in the sidebar's folder if one is open. Otherwise the folder stays
    // empty, and `startFolder` turns that into Documents.
    if (const folder_sidebar::FolderSidebarController *sidebar = session.sidebar(); sidebar && sidebar->rootPath())
        start.folder = *sidebar->rootPath();
    start.name = untitledFileName();
    return start;
}

QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget *window, PickerStart start)
{
    auto pick = pickWithFileDialog(markdownFileDialog(window, QFileDialog::AcceptOpen, start));
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickSaveLocation(QWidget *window, PickerStart start)
{
    auto pick = pickWithFileDialog(markdownFileDialog(window, QFileDialog::AcceptSave, start));
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickFolderToOpen(QWidget *window, PickerStart start)
{
    auto pick = pickWithFileDialog(folderDialog(window, start));
    co_return co_await pick;
}

// The session is taken by value: the coroutine's own copy keeps it alive while the dialog is open.
QCoro::Task<UnsavedChoice> DialogPrompts::askUnsaved(SessionPtr session)
{
    QWidget *window = session->window().navigator();
    // With no window to ask in, the answer is cancel, so nothing is discarded unasked.
    if (!window)
        co_return UnsavedChoice::cancel;
    auto ask = answerOf(unsavedDialog(window));
    const std::optional<int> answer = co_await ask;
    if (answer == kSave)
        co_return UnsavedChoice::save;
    if (answer == kDiscard)
        co_return UnsavedChoice::discard;
    // Cancel, Escape and a dialog that vanished all end here, as an empty answer equals none of
    // the values above.
    co_return UnsavedChoice::cancel;
}

QCoro::Task<ConflictChoice> DialogPrompts::askConflict(SessionPtr session, QString name, QString text, bool cancellable)
{
    QWidget *window = session->window().navigator();
    if (!window)
        co_return ConflictChoice::cancel;
    auto ask = answerOf(conflictDialog(window, name, text, cancellable));
    const std::optional<int> answer = co_await ask;
    if (answer == kUseDisk)
        co_return ConflictChoice::useDisk;
    if (answer == kKeepMine)
        co_return ConflictChoice::keepMine;
    if (answer == kKeepBoth)
        co_return ConflictChoice::keepBoth;
    // Also reached when `cancellable` is false, if the dialog is destroyed before a button is
    // pressed; callers have to handle cancel in either case.
    co_return ConflictChoice::cancel;
}

QCoro::Task<SaveFailedChoice> DialogPrompts::askSaveFailed(SessionPtr session, QString title, QString message)
{
    QWidget *window = session->window().navigator();
    if (!window)
        co_return SaveFailedChoice::cancel;
    // The way out that loses nothing comes last, as the default.
    auto ask = answerOf(new ChoiceDialog(
        window, title, message,
        {{QStringLiteral("Cancel"), kCancel},
         {QStringLiteral("Close Without Saving"), kCloseWithoutSaving, QStringLiteral("save-failed-close")},
         {QStringLiteral("Save As…"), kSaveAs, QStringLiteral("save-failed-save-as")}},
        kCancel));
    const std::optional<int> answer = co_await ask;
    if (answer == kSaveAs)
        co_return SaveFailedChoice::saveAs;
    if (answer == kCloseWithoutSaving)
        co_return SaveFailedChoice::closeWithoutSaving;
    // Closing without saving takes an explicit press of its button; Escape or a lost dialog counts
    // as cancel.
    co_return SaveFailedChoice::cancel;
}

QCoro::Task<> DialogPrompts::showSaveFailed(SessionPtr session, QString title, QString message)
{
    QWidget *window = session->window().navigator();
    if (!window)
        co_return;
    // Unlike `showMessageDialog`, this waits, so the caller continues only after the message has
    // gone.
    auto show = showWindowDialog(new ChoiceDialog(window, title, message, {{ok(), kOk}}, kOk));
    co_await show;
}

void DialogPrompts::showMessage(SessionPtr session, QString text)
{
    // With the title empty, ChoiceDialog puts the text in the heading.
    if (QWidget *window = session->window().navigator())
        showMessageDialog(window, QString(), text);
}

} // namespace nobrel::app
