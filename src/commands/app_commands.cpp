// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/app_commands.h"

#include "base/file_system_error.h"
#include "commands/edit_dispatcher.h"
#include "commands/insert_table_dialog.h"
#include "commands/link_gestures.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "find/find_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "recent_files/recent_files_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWidget>

#include <cerrno>

namespace nobrel::commands {

namespace {

// Runs the application's commands against the window that is active when a command starts. A
// coroutine command takes a shared pointer to that window once and uses it to its end, so a change
// of active window during an await does not redirect it. The pointer keeps the object valid but
// not the window open, so commands that wait for a picker look at `isLive()` again before acting
// on the answer. Pickers, preferences and desktop actions come through `m_c`, whose functions may
// be empty, and a command that lacks one it needs does nothing. Failed opens become text through
// `failureMessage` and are then shown or logged.
Q_LOGGING_CATEGORY(lcCommands, "nobrel.commands")

// Texts live outside the coroutines: GCC 12 cannot compile QStringLiteral
// inside one.
QString thisFile()
{
    return QStringLiteral("this file");
}

// The two-argument `arg` fills both places in one pass, so a "%2" inside a file name stays as it
// is. With chained calls a note called "50%2.md" would have the message pasted into its name.
void logOpenRecentFailure(const QString &name, const QString &message)
{
    qCWarning(lcCommands).noquote() << QStringLiteral("Open Recent: can’t open “%1”: %2").arg(name, message);
}

// Falls back to "this file" when there is no controller or no entry has the id, so the title then
// reads: Can’t open “this file”.
QString recordedName(recent_files::RecentFilesController *recent, const QString &id)
{
    if (recent) {
        for (const recent_files::RecentNote &entry : recent->entries()) {
            if (entry.id == id)
                return entry.name;
        }
    }
    return thisFile();
}

// An application without a version set shows "Version unknown" instead of an empty place.
QString aboutText()
{
    return QStringLiteral("Version %1\n\nA Markdown editor that shows your notes as formatted text and saves every "
                          "change back to the same file.\n\nFree software under the MIT licence.")
        .arg(QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("unknown")
                                                              : QCoreApplication::applicationVersion());
}

} // namespace

namespace command_texts {
QString newWindowFailedTitle()
{
    return QStringLiteral("Couldn’t open a new window");
}
QString cantOpenTitle(const QString &name)
{
    return QStringLiteral("Can’t open “%1”").arg(name);
}
// Says that the entry is already gone from the list, so it may be shown only after the removal has
// finished, as `openRecent` does.
QString movedOrDeleted()
{
    return QStringLiteral("The file may have been moved or deleted. It has been removed from this list.");
}
QString aboutTitle()
{
    return QStringLiteral("About Nobrel");
}
} // namespace command_texts

AppCommands::AppCommands(AppCommandsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{}

AppCommands::~AppCommands() = default;

// Asks the collaborator afresh on each call and keeps nothing. The test comes first because
// calling an empty `std::function` throws.
std::shared_ptr<CommandWindow> AppCommands::activeWindow() const
{
    return m_c.activeWindow ? m_c.activeWindow() : nullptr;
}

std::shared_ptr<editor::EditorController> AppCommands::activeEditor() const
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    return window ? window->editor() : nullptr;
}

// The find commands below all go through here, so this one test is what makes them do nothing in
// raw source mode. The pointer is borrowed from the window: use it at once and do not keep it
// across an await.
editor::FindController *AppCommands::activeFind() const
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || window->rawSource().isActive())
        return nullptr;
    return &window->find();
}

QString AppCommands::failureMessage(const std::exception &error)
{
    // A file error with an empty message falls through to `what()`, as do errors of other types.
    if (const auto *fileError = dynamic_cast<const editor::FileSystemError *>(&error)) {
        if (!fileError->message().isEmpty())
            return fileError->message();
    }
    return QString::fromStdString(error.what());
}

// --- File --------------------------------------------------------------------

QCoro::Task<> AppCommands::newFile()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !m_c.savePicker)
        co_return;
    // Asked before the new note's name: the answer may be to keep this text.
    auto replace = window->mayReplaceDocument();
    // Waiting for the answer gives the window time to close, hence the second test. The same pair
    // of tests follows the picker below.
    if (!co_await replace || !window->isLive())
        co_return;
    auto pick = m_c.savePicker(window->navigator());
    const std::optional<QString> path = co_await pick;
    // The order matters: `*path` may be read only after the test for a cancelled picker, and the
    // window is asked about the path only while it is live.
    if (!path || !window->isLive() || window->refuseIfOpenElsewhere(*path))
        co_return;
    // Raw source mode is left only once the path is settled, so cancelling the question or the
    // picker leaves the user in the mode they were in.
    window->rawSource().exit();
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    auto create = editor->newFile(*path);
    co_await create;
    // Reached only when the file was created: an exception from `create` leaves the coroutine
    // before this line.
    window->reportOpened(*path);
}

QCoro::Task<> AppCommands::newWindow()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        co_return;
    bool failed = false;
    try {
        auto make = window->newWindow();
        co_await make;
    } catch (...) {
        // Failures of any type end here and the message carries no details. If the window has
        // closed or has no navigator by then, nothing is shown.
        failed = true;
    }
    if (failed && window->isLive() && window->navigator())
        window->showMessage(command_texts::newWindowFailedTitle(), QString());
}

QCoro::Task<> AppCommands::openFile()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !m_c.openPicker)
        co_return;
    auto pick = m_c.openPicker(window->navigator());
    const std::optional<QString> path = co_await pick;
    if (!path || !window->isLive())
        co_return;
    // Only file system errors become a message here. Other exceptions pass on to whoever awaits
    // the task.
    std::optional<QString> failure;
    try {
        auto open = window->openFile(*path);
        co_await open;
    } catch (const editor::FileSystemError &error) {
        failure = failureMessage(error);
    }
    if (failure && window->isLive() && window->navigator())
        window->showMessage(command_texts::cantOpenTitle(QFileInfo(*path).fileName()), *failure);
}

QCoro::Task<> AppCommands::openRecent(QString id)
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    recent_files::RecentFilesController *recent = m_c.recentFiles;
    if (!window || !recent)
        co_return;
    // Read before anything is awaited, because the entry can be gone by the time a failure is
    // shown: the missing-file branch below removes it first, and a later lookup would find only
    // "this file".
    const QString name = recordedName(recent, id);

    std::optional<recent_files::RecentPrepareResult> prepared;
    // Failures are noted here and shown after the handler, since C++ does not allow `co_await`
    // inside a `catch` block.
    std::optional<QString> failure;
    try {
        auto prepare = recent->prepareOpen(id);
        prepared = co_await prepare;
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    }
    if (failure) {
        auto show = showOpenRecentFailure(window, name, *failure);
        co_await show;
        co_return;
    }
    // `prepared` holds a value here: an exception from `prepareOpen` has either filled `failure`
    // and returned above or left the coroutine.
    switch (prepared->outcome) {
    // Ends without a message, unlike `unavailable`, which reports its reason and counts a missing
    // reason as `gone`.
    case recent_files::RecentOpenOutcome::removed: co_return;
    case recent_files::RecentOpenOutcome::unavailable: {
        auto show = showOpenRecentFailure(
            window, name,
            recent_files::recentFailureMessage(prepared->failure.value_or(recent_files::RecentFailure::gone)));
        co_await show;
        co_return;
    }
    case recent_files::RecentOpenOutcome::ready: break;
    }
    if (!prepared->path)
        co_return;

    // Set apart from `failure` because this case also changes the list, which needs an await and
    // so has to wait until the handlers are left.
    bool missing = false;
    try {
        auto open = window->openFile(*prepared->path);
        co_await open;
    } catch (const editor::FileSystemError &error) {
        // Only ENOENT costs the entry its place in the list. With EACCES, for example, `missing`
        // stays false, the entry is kept, and the text is the time-out message if there is one for
        // this error, else the error's own.
        if (error.errorCode() == ENOENT)
            missing = true;
        else
            failure = recent_files::RecentFilesController::timedOutOpenMessage(error, prepared->path)
                          .value_or(failureMessage(error));
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    }
    // The removal is awaited before the text is set, so the message is true when it appears. If
    // the removal throws, no message is shown.
    if (missing) {
        auto remove = recent->remove(id);
        co_await remove;
        failure = command_texts::movedOrDeleted();
    }
    if (failure) {
        auto show = showOpenRecentFailure(window, name, *failure);
        co_await show;
    }
}

// The failure is written to the log when the window can no longer show it, so it is not lost while
// the task was waiting.
QCoro::Task<> AppCommands::showOpenRecentFailure(std::shared_ptr<CommandWindow> window, QString name, QString message)
{
    if (window->isLive() && window->navigator())
        window->showMessage(command_texts::cantOpenTitle(name), message);
    else
        logOpenRecentFailure(name, message);
    // The only coroutine keyword in the body. Without it this would be an ordinary function that
    // returns no task, and callers could not await it.
    co_return;
}

QCoro::Task<> AppCommands::clearRecent()
{
    if (!m_c.recentFiles)
        co_return;
    auto clear = m_c.recentFiles->clear();
    co_await clear;
}

QCoro::Task<> AppCommands::openFolder()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !m_c.folderChooser)
        co_return;
    auto pick = m_c.folderChooser(window->navigator());
    const std::optional<QString> folder = co_await pick;
    // The sidebar is looked up after the picker closes and may be null, in which case the chosen
    // folder is dropped.
    if (!folder || !window->isLive() || !window->sidebar())
        co_return;
    auto open = window->sidebar()->openFolder(*folder);
    co_await open;
}

QCoro::Task<> AppCommands::grantFileAccess()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !window->navigator())
        co_return;
    auto grant = window->grantFileAccess();
    co_await grant;
}

QCoro::Task<> AppCommands::welcomeNote()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !m_c.welcomeNotePath)
        co_return;
    const QString path = m_c.welcomeNotePath();
    auto open = window->openFile(path);
    co_await open;
}

void AppCommands::toggleSidebar()
{
    if (const std::shared_ptr<CommandWindow> window = activeWindow(); window && window->sidebar())
        window->sidebar()->toggleVisible();
}

void AppCommands::toggleRawSource()
{
    if (const std::shared_ptr<CommandWindow> window = activeWindow())
        window->rawSource().toggle();
}

QCoro::Task<> AppCommands::save()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        co_return;
    // Raw edits reach the document first.
    window->rawSource().exit();
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    // A note with a file is saved straight to it. One without a path takes the route below,
    // through the picker, and is reported as opened once it has its first file.
    if (editor->path()) {
        auto save = editor->saveNow();
        co_await save;
        co_return;
    }
    if (!m_c.savePicker)
        co_return;
    auto pick = m_c.savePicker(window->navigator());
    const std::optional<QString> path = co_await pick;
    // Cancelling here saves nothing, but raw source mode has already been left and its edits are
    // in the document.
    if (!path || !window->isLive() || window->refuseIfOpenElsewhere(*path))
        co_return;
    auto saveAs = editor->saveAs(*path);
    co_await saveAs;
    window->reportOpened(*path);
}

QCoro::Task<> AppCommands::saveAs()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        co_return;
    // Must come before the save, as in `save`, so that text typed in raw source mode is part of
    // what is written.
    window->rawSource().exit();
    auto save = window->saveAs();
    co_await save;
}

QCoro::Task<> AppCommands::showInFileManager()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !m_c.revealInFileManager)
        co_return;
    const std::optional<QString> path = window->editor()->path();
    // A note that was never saved has no path, so there is nothing to reveal.
    if (!path)
        co_return;
    auto reveal = m_c.revealInFileManager(*path);
    co_await reveal;
}

QCoro::Task<> AppCommands::closeWindow()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        co_return;
    auto close = window->requestClose();
    co_await close;
}

void AppCommands::quit()
{
    if (m_c.quit)
        m_c.quit();
}

// --- Edit --------------------------------------------------------------------

void AppCommands::edit(EditAction action)
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        return;
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    dispatchEditAction(action, window->navigator(), editor.get());
}

// Passes the same window and editor to the check as `edit` passes to the dispatcher. Keep the two
// in step, or the menu will enable items that act on something else.
bool AppCommands::canEdit(EditAction action) const
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        return false;
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    return canDispatchEditAction(action, window->navigator(), editor.get());
}

bool AppCommands::activeHasFile() const
{
    const std::shared_ptr<editor::EditorController> editor = activeEditor();
    return editor && editor->path();
}

void AppCommands::showPreferences()
{
    if (!m_c.showPreferences)
        return;
    const std::shared_ptr<CommandWindow> window = activeWindow();
    // The preferences can be shown without an active window; the callback then gets a null parent.
    m_c.showPreferences(window ? window->navigator() : nullptr);
}

void AppCommands::zoomText(int steps)
{
    if (m_c.zoomText)
        m_c.zoomText(steps);
}

bool AppCommands::runsSandboxed()
{
    // Either sign is enough: the file that Flatpak places in its sandbox, or a non-empty SNAP
    // variable. A variable that is set but empty does not count.
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || !qEnvironmentVariableIsEmpty("SNAP");
}

QCoro::Task<> AppCommands::editLink()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    // A text field has no links: the key means nothing there.
    if (!window || focusedTextField(window->navigator()))
        co_return;
    auto editing = editLinkAtSelection(window);
    co_await editing;
}

QCoro::Task<> AppCommands::insertTable()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !window->navigator() || focusedTextField(window->navigator()))
        co_return;
    const std::shared_ptr<editor::EditorController> editor = window->editor();
    // Asked only where a table can go: a question that then does nothing
    // would be a trap.
    if (!editor || editor->isDisposed() || editor->isReadOnly() || !editor->canInsertTable())
        co_return;
    auto ask = showInsertTableDialog(window->navigator());
    const std::optional<TableSize> size = co_await ask;
    // The dialog gives the window time to load another note, so the editor is compared with the
    // one that was asked about. Without this, a table meant for one note could land in the next.
    if (!size || !window->isLive() || window->editor() != editor || editor->isDisposed())
        co_return;
    editor->insertTable(size->rows, size->columns);
}

void AppCommands::find()
{
    if (editor::FindController *find = activeFind())
        find->open();
}

void AppCommands::findNext()
{
    // With the find panel closed, the first press only opens it, and moving between matches starts
    // with the next press. `findPrevious` works the same way.
    if (editor::FindController *find = activeFind())
        find->isOpen() ? find->next() : find->open();
}

void AppCommands::findPrevious()
{
    if (editor::FindController *find = activeFind())
        find->isOpen() ? find->previous() : find->open();
}

void AppCommands::useSelectionForFind()
{
    editor::FindController *find = activeFind();
    if (!find)
        return;
    // Without a selected text the find panel is left as it is, open or closed.
    if (const std::optional<QString> text = find->selectedPlainText())
        find->open(*text);
}

void AppCommands::replace()
{
    if (editor::FindController *find = activeFind())
        find->open(QString(), true);
}

// --- View, Window, Help --------------------------------------------------------

bool AppCommands::keepsUntouchedMarkdown() const
{
    // A missing getter reads as false, so the toggle below would then pass true. The two other
    // view settings follow the same pattern.
    return m_c.keepsUntouchedMarkdown && m_c.keepsUntouchedMarkdown();
}

void AppCommands::toggleKeepUntouchedMarkdown()
{
    if (m_c.setKeepsUntouchedMarkdown)
        m_c.setKeepsUntouchedMarkdown(!keepsUntouchedMarkdown());
}

bool AppCommands::showsSourceLineBreaks() const
{
    return m_c.showsSourceLineBreaks && m_c.showsSourceLineBreaks();
}

void AppCommands::toggleSourceLineBreaks()
{
    if (m_c.setShowsSourceLineBreaks)
        m_c.setShowsSourceLineBreaks(!showsSourceLineBreaks());
}

bool AppCommands::focusMode() const
{
    return m_c.focusMode && m_c.focusMode();
}

void AppCommands::toggleFocusMode()
{
    if (m_c.setFocusMode)
        m_c.setFocusMode(!focusMode());
}

void AppCommands::setAppearance(AppearanceMode mode)
{
    if (m_c.setAppearance)
        m_c.setAppearance(mode);
}

AppearanceMode AppCommands::appearance() const
{
    // Without a collaborator the answer is to follow the system.
    return m_c.appearance ? m_c.appearance() : AppearanceMode::system;
}

void AppCommands::minimize()
{
    if (const std::shared_ptr<CommandWindow> window = activeWindow(); window && window->navigator())
        window->navigator()->window()->showMinimized();
}

void AppCommands::zoom()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !window->navigator())
        return;
    // The navigator is a widget inside the window, so the size has to be changed on its top-level
    // widget.
    QWidget *top = window->navigator()->window();
    top->isMaximized() ? top->showNormal() : top->showMaximized();
}

void AppCommands::toggleFullScreen()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window || !window->navigator())
        return;
    // Flipping the one state keeps a maximised window maximised on the way back.
    QWidget *top = window->navigator()->window();
    // XOR changes the full-screen bit alone. A maximised window has state 2; 2 ^ 4 gives 6,
    // maximised and full screen, and 6 ^ 4 gives 2 again.
    top->setWindowState(top->windowState() ^ Qt::WindowFullScreen);
}

void AppCommands::bringAllToFront()
{
    const std::shared_ptr<CommandWindow> active = activeWindow();
    QWidget *activeTop = active && active->navigator() ? active->navigator()->window() : nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // `topLevelWidgets` also lists hidden widgets, menus and dialogs, so only visible ones of
        // plain window type are raised. Qt counts a minimised window as visible, which is why it
        // gets past this test and can be restored below.
        if (top != activeTop && top->isVisible() && top->windowType() == Qt::Window) {
            if (top->isMinimized())
                top->showNormal();
            top->raise();
        }
    }
    // The active window stays in front of the others and keeps the keyboard.
    if (activeTop) {
        activeTop->raise();
        activeTop->activateWindow();
    }
}

void AppCommands::showApplicationSupportFolder()
{
    if (!m_c.applicationSupportPath || !m_c.openUrl)
        return;
    const QString path = m_c.applicationSupportPath();
    // The folder may not exist before something is first stored there, and the file manager needs
    // an existing one. `mkpath` also creates missing parents and accepts a folder that is already
    // there.
    QDir().mkpath(path);
    m_c.openUrl(QUrl::fromLocalFile(path));
}

void AppCommands::openSupportPage()
{
    // A support page that was never set is an invalid URL, and the command then does nothing.
    if (m_c.openUrl && m_c.supportPage.isValid())
        m_c.openUrl(m_c.supportPage);
}

void AppCommands::about()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    // Made on the heap because `open()` returns at once and the box outlives this function;
    // `WA_DeleteOnClose` frees it when the user closes it. Without an active window it has no
    // parent and stands alone.
    auto *box = new QMessageBox(window ? window->navigator() : nullptr);
    box->setObjectName(QStringLiteral("about-dialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(command_texts::aboutTitle());
    box->setText(QStringLiteral("Nobrel"));
    box->setInformativeText(aboutText());
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

} // namespace nobrel::commands
