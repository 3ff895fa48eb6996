// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/app_windows.h"

#include "base/file_system_error.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "framework/model/block.h"
#include "markdown/markdown_writer.h"
#include "storage/document_store.h"
#include "storage/note_file.h"
#include "storage/rescued_notes.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

namespace nobrel::app {

using editor::DocumentConflictException;
using editor::FileSystemError;

namespace {

Q_LOGGING_CATEGORY(lcWindows, "nobrel.app.windows")

// Kept out of the coroutines: GCC 12 cannot compile QStringLiteral there.
void logOpenedFailure(const QString &error)
{
    qCWarning(lcWindows).noquote() << QStringLiteral("onFileOpened failed: ") + error;
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString thisNote()
{
    return QStringLiteral("This note");
}

// Both arguments are taken by value because reportOpened drops the returned task: the coroutine
// frame has to own the callback and the path once the caller has gone. With nobody awaiting the
// result, a failure can only end in the log, and the file stays open regardless.
QCoro::Task<> reportOpenedTask(AppWindows::OnFileOpened onFileOpened, QString path)
{
    try {
        auto task = onFileOpened(path);
        co_await task;
    } catch (const std::exception &error) {
        logOpenedFailure(QString::fromUtf8(error.what()));
    }
}

/// What a failed save says: the system's message when it gave one.
QString messageOf(const std::exception &error)
{
    // A FileSystemError with an empty message falls back to what(), so the dialog text built from
    // this still gives a reason.
    if (const auto *fileError = dynamic_cast<const FileSystemError *>(&error))
        return fileError->message().isEmpty() ? QString::fromUtf8(error.what()) : fileError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

namespace texts {
QString unsavedTitle()
{
    return QStringLiteral("Save changes to this Untitled document?");
}
QString unsavedText()
{
    return QStringLiteral("Your text will be lost if you don’t save it.");
}
QString conflictTitle()
{
    return QStringLiteral("This note changed on another device or app");
}
QString conflictText(const QString &name)
{
    return QStringLiteral("“") + name
           + QStringLiteral("” was changed outside this window while you had unsaved edits.");
}
QString conflictNowALink(const QString &name, const QString &target)
{
    return QStringLiteral("“%1” is now a link to %2").arg(name, target);
}
QString conflictReplaced(const QString &name)
{
    return QStringLiteral("“%1” was replaced by another file").arg(name);
}
QString saveFailedBeforeClosing()
{
    return QStringLiteral("Couldn’t save before closing");
}
QString saveFailedBeforeQuitting()
{
    return QStringLiteral("Couldn’t save before quitting");
}
QString reloadFailed()
{
    return QStringLiteral("Couldn’t reload this note");
}
QString saveThisNoteFailed()
{
    return QStringLiteral("Couldn’t save this note");
}
QString saveFailedText(const QString &name, const QString &reason)
{
    // Both values go in with one arg() call, which replaces the markers in a single pass. Chained
    // calls would fill in the name first and then also replace a "%2" inside it, so a note named
    // "50%2.md" would show the reason in the middle of its name.
    return QStringLiteral("Couldn’t write “%1”: %2.").arg(name, reason);
}
QString openElsewhere(const QString &name)
{
    return QStringLiteral("“") + name
           + QStringLiteral("” is open in another window — close it there first, or choose a different name");
}
QString openFailedTitle()
{
    return QStringLiteral("Couldn’t open the file");
}
} // namespace texts

// Either callback may be empty: without onFileOpened nothing is reported, and without savePicker
// each step that would ask for a path answers false instead. createSession and prompts are used
// without a check, so both must be set.
AppWindows::AppWindows(CreateSession createSession, OnFileOpened onFileOpened, SavePicker savePicker,
                       std::unique_ptr<WindowPrompts> prompts, QObject *parent)
    : QObject(parent), m_createSession(std::move(createSession)), m_onFileOpened(std::move(onFileOpened)),
      m_savePicker(std::move(savePicker)), m_prompts(std::move(prompts))
{}

// Coroutines that copied m_alive share the flag with this object and outlive it while suspended.
// It turns false before anything is torn down, so one that resumes later can see that the members
// are gone and return.
AppWindows::~AppWindows()
{
    *m_alive = false;
    dispose();
}

// --- queries -------------------------------------------------------------------

QList<std::shared_ptr<editor::EditorController>> AppWindows::editors() const
{
    QList<std::shared_ptr<editor::EditorController>> result;
    for (const SessionPtr &session : m_sessions)
        result.append(session->editor);
    return result;
}

// The remembered session wins while its window is activated; otherwise the list is searched and
// the find is remembered. When no window is activated, for instance because another application
// has the focus, the last active one still counts, then the first in the list. The result is null
// only when there is nothing to return, so callers must check it.
SessionPtr AppWindows::active()
{
    if (m_active && m_active->window().isActivated())
        return m_active;
    for (const SessionPtr &session : m_sessions) {
        if (session->window().isActivated()) {
            m_active = session;
            return session;
        }
    }
    if (m_active)
        return m_active;
    return m_sessions.isEmpty() ? nullptr : m_sessions.first();
}

// Gives one spelling per file, so that paths can be compared as strings. A link "/notes/link.md"
// to "/notes/a.md" yields "/notes/a.md". canonicalFilePath() is empty for a file that does not
// exist, so a missing "/notes/x/../b.md" is cleaned by text alone to "/notes/b.md".
QString AppWindows::canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

// Windows that already show the file come first, then windows still loading it, which are known
// only through m_claims. Null has two meanings here: nobody has the file, or it is claimed by an
// open whose window does not exist yet. isOpenElsewhere tells the two apart.
SessionPtr AppWindows::sessionShowing(const QString &path) const
{
    const QString wanted = canonical(path);
    for (const SessionPtr &session : m_sessions) {
        const auto &shown = session->editor->path();
        if (shown && canonical(*shown) == wanted)
            return session;
    }
    return m_claims.value(wanted);
}

// A claim without a window counts as open elsewhere, which is why m_claims is asked again after
// the lookup gave null. Passing a null session makes every window that shows the file count as
// another one.
bool AppWindows::isOpenElsewhere(const QString &path, const SessionPtr &session) const
{
    if (const SessionPtr showing = sessionShowing(path))
        return showing != session;
    return m_claims.contains(canonical(path));
}

// The cast gives null for handles that are not regular windows, so those are passed over.
SessionPtr AppWindows::sessionOfWindow(const QWidget *window) const
{
    for (const SessionPtr &session : m_sessions) {
        if (auto *regular = qobject_cast<RegularWindowHandle *>(&session->window());
            regular && regular->window() == window)
            return session;
    }
    return nullptr;
}

// --- windows and files ----------------------------------------------------------

SessionPtr AppWindows::add()
{
    SessionPtr session = m_createSession(*this);
    m_sessions.append(session);
    trackActivation(session);
    m_active = session;
    // Sent last, so that a slot reading editors() or active() already finds the new session
    // listed, tracked and current.
    Q_EMIT changed();
    return session;
}

void AppWindows::trackActivation(const SessionPtr &session)
{
    // The connection keeps the lambda for as long as it exists. A shared pointer in it would keep
    // the session alive that long too, so only a weak one is captured.
    std::weak_ptr<WindowSession> weak = session;
    m_activationListeners.insert(session.get(), connect(&session->window(), &WindowHandle::changed, this, [this, weak] {
                                     const SessionPtr session = weak.lock();
                                     // The signal may come for a session that has ended, has lost
                                     // activation or is already the active one. Only a real switch
                                     // passes, which keeps changed() from firing for nothing.
                                     if (!session || !isLive(session) || !session->window().isActivated()
                                         || m_active == session)
                                         return;
                                     m_active = session;
                                     Q_EMIT changed();
                                 }));
}

QCoro::Task<SessionPtr> AppWindows::newWindow(SessionPtr from, std::function<void(SessionPtr)> onCreated)
{
    SessionPtr session = add();
    // Runs before the first suspension, so the caller holds the session even if the sidebar work
    // below throws, and can still destroy its window.
    if (onCreated)
        onCreated(session);
    if (from && from->sidebar() && session->sidebar()) {
        auto ready = session->sidebar()->ready();
        co_await ready;
        // Either window may have been closed while the new sidebar was getting ready, and a
        // disposed session has no sidebar to copy from or to.
        if (!from->isDisposed() && !session->isDisposed()) {
            auto adopt = session->sidebar()->adoptFrom(*from->sidebar());
            co_await adopt;
        }
    }
    co_return session;
}

// True means that the caller must not open the file. That includes a file claimed by a window
// still to be made: nothing is raised then, but a second open would show the note twice.
bool AppWindows::activateIfShown(const QString &path, const SessionPtr &except)
{
    if (!isOpenElsewhere(path, except))
        return false;
    if (const SessionPtr showing = sessionShowing(path))
        showing->window().activate();
    return true;
}

void AppWindows::reportOpened(const QString &path)
{
    if (m_onFileOpened)
        reportOpenedTask(m_onFileOpened, path);
}

QCoro::Task<> AppWindows::openFile(QString path, SessionPtr session)
{
    auto task = openInto(std::move(path), std::move(session), false);
    co_await task;
}

QCoro::Task<> AppWindows::openInto(QString path, SessionPtr session, bool createIfMissing)
{
    if (activateIfShown(path, session))
        co_return;
    const QString claim = canonical(path);
    // Catches a repeated open of the same file into the same window while the first is still
    // loading. activateIfShown lets that through, because the claim belongs to this very session.
    if (m_claims.contains(claim))
        co_return;
    // Untitled text has no file to be saved into: replacing it silently
    // would lose what the user typed.
    if (needsPrompt(session)) {
        auto replace = mayReplace(session);
        // The prompt can stay open for a long time. By the answer the window may be closed, or the
        // file may be shown or claimed by another open, so each earlier check is made again.
        if (!co_await replace || !isLive(session) || activateIfShown(path, session) || m_claims.contains(claim))
            co_return;
    }
    // Nothing suspends between the last check and this insert, so two opens of one file cannot
    // both get past it. The claim stands in for the editor's path until the load has ended.
    m_claims.insert(claim, session);
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        const QFileInfo info(path);
        // A file is made only when the caller allows it, nothing exists at the path and its folder
        // does. With "/notes" present, "/notes/new.md" becomes a new note; with "/notes" missing,
        // the path goes through checkNoteFile like any other.
        const bool create = createIfMissing && !info.exists() && info.dir().exists();
        // Refused before the window lets go of what it shows.
        if (!create)
            editor::checkNoteFile(path);
        session->rawSource().exit();
        if (create) {
            auto newFile = session->editor->newFile(path);
            co_await newFile;
        } else {
            // A note the user cannot write opens read-only, so typing never
            // goes silently nowhere.
            const bool readOnly = info.exists() && !info.isWritable();
            auto open = session->editor->openFile(path, readOnly);
            co_await open;
        }
        // The caret starts at the top, so typing works before any click.
        const auto &editor = *session->editor;
        // A selection that the editor already has is left alone, and an empty document has no
        // block to go to.
        if (!editor.selection() && editor.document().blockCount() > 0)
            session->editor->goToNode(editor.document().blockAt(0)->id());
    } catch (...) {
        failure = std::current_exception();
    }
    // The manager may have been destroyed during the load. The local copy of the flag is still
    // valid then, but no member may be touched.
    if (!*alive)
        co_return;
    // If the window closed during the load, windowDestroyed has already dropped this claim and
    // another open may have taken the path. Only a claim that is still this session's own is
    // removed.
    if (m_claims.value(claim) == session)
        m_claims.remove(claim);
    if (failure)
        std::rethrow_exception(failure);
    reportOpened(path);
}

QCoro::Task<> AppWindows::openFileInNewWindow(QString path, SessionPtr from)
{
    if (activateIfShown(path, nullptr))
        co_return;
    const QString claim = canonical(path);
    // The claim starts without a window, because none exists yet. It already blocks other opens of
    // the file, and the callback below fills in the session as soon as it is made.
    m_claims.insert(claim, nullptr);
    const std::shared_ptr<bool> alive = m_alive;
    SessionPtr created;
    std::exception_ptr failure;
    try {
        // No window flashes up for a file that is no note.
        editor::checkNoteFile(path);
        auto make = newWindow(from, [this, claim, &created](SessionPtr session) {
            if (m_claims.contains(claim) && !m_claims.value(claim))
                m_claims.insert(claim, session);
            created = session;
        });
        co_await make;
        auto open = created->editor->openFile(path);
        co_await open;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Also true when checkNoteFile threw before a window was made: the claim and created are both
    // null then. Leaving the claim behind would block the file from being opened again.
    if (m_claims.contains(claim) && m_claims.value(claim) == created)
        m_claims.remove(claim);
    if (failure) {
        // The window was made for this file alone, so a failed load takes it away rather than
        // leaving an empty one.
        if (created)
            created->window().destroy();
        std::rethrow_exception(failure);
    }
    reportOpened(path);
}

QCoro::Task<> AppWindows::openFromFinder(QString path)
{
    if (SessionPtr target = active()) {
        auto task = openInto(std::move(path), std::move(target), true);
        co_await task;
    }
}

QCoro::Task<QList<OpenFailure>> AppWindows::openRequested(QStringList paths, QString activationToken)
{
    QList<OpenFailure> failures;
    const std::shared_ptr<bool> alive = m_alive;
    const SessionPtr from = active();
    // The first file goes into the active window unless that holds unsaved untitled text; the
    // others open beside it. For three paths and a window with a saved note, the first replaces
    // the note and two windows are added; if the window holds untitled text, three are added.
    // Should that window close on the way, the next file goes to whichever is active by then.
    for (int i = 0; i < paths.size(); ++i) {
        std::optional<QString> failure;
        try {
            // Untitled text in the active window stays where it is: the file
            // opens beside it rather than asking about text the user did not
            // choose to replace (a window may not even be shown yet at start).
            if (!from || !isLive(from) || (i == 0 && !needsPrompt(from))) {
                auto open = openFromFinder(paths[i]);
                co_await open;
            } else {
                auto open = openFileInNewWindow(paths[i], from);
                co_await open;
            }
        } catch (const std::exception &error) {
            // Kept per path, so that one file that fails does not stop the rest.
            failure = messageOf(error);
        }
        if (!*alive)
            co_return failures;
        if (failure)
            failures.append({paths[i], *failure});
    }
    SessionPtr forward;
    // Searched from the end, so the last requested file that a window really shows comes forward.
    // If a.md and b.md opened and c.md failed, that is the window of b.md; if none opened, the
    // active window is raised instead.
    for (auto path = paths.crbegin(); path != paths.crend() && !forward; ++path)
        forward = sessionShowing(*path);
    if (!forward)
        forward = active();
    if (forward) {
        forward->window().setActivationToken(activationToken);
        forward->window().activate();
    }
    co_return failures;
}

QCoro::Task<bool> AppWindows::mayReplace(SessionPtr session)
{
    // A closed session answers false, and a live one with nothing to lose answers true without a
    // question. Liveness is tested first, so a closed session's editor is not read.
    if (!isLive(session) || !needsPrompt(session))
        co_return isLive(session);
    auto resolve = resolveUnsaved(session);
    co_return co_await resolve;
}

bool AppWindows::refuseIfOpenElsewhere(const QString &path, const SessionPtr &session)
{
    if (!isOpenElsewhere(path, session))
        return false;
    // Without a navigator there is nowhere to show the message, but the path is refused all the
    // same.
    if (session->window().navigator())
        m_prompts->showMessage(session, texts::openElsewhere(fileNameOf(path)));
    return true;
}

QCoro::Task<bool> AppWindows::saveAs(SessionPtr session)
{
    if (!m_savePicker)
        co_return false;
    // Leaves the raw view before the save, so that edits made there are in the document that gets
    // written. The missing picker is tested first, so that the view is not left for nothing.
    session->rawSource().exit();
    auto save = saveToPickedPath(session, texts::saveThisNoteFailed());
    co_return co_await save;
}

// False covers a cancelled picker, a window closed meanwhile, a file open in another window and a
// failed write; only the last shows the failure dialog. Errors other than FileSystemError pass on
// to the caller.
QCoro::Task<bool> AppWindows::saveToPickedPath(SessionPtr session, QString failedTitle)
{
    auto pick = m_savePicker();
    const std::optional<QString> path = co_await pick;
    if (!path || !isLive(session) || refuseIfOpenElsewhere(*path, session))
        co_return false;
    std::optional<QString> failure;
    try {
        auto save = session->editor->saveAs(*path);
        co_await save;
    } catch (const FileSystemError &error) {
        // Only noted here: the language does not allow co_await inside a catch block, so the
        // dialog has to wait until after it.
        failure = messageOf(error);
    }
    if (failure) {
        auto show = showSaveFailed(session, texts::saveFailedText(fileNameOf(*path), *failure), failedTitle);
        co_await show;
        co_return false;
    }
    reportOpened(*path);
    co_return true;
}

// --- saving and changes on disk --------------------------------------------------

QCoro::Task<QList<SaveFailure>> AppWindows::saveAll()
{
    QList<SaveFailure> failures;
    // Each save can suspend, and windows may open or close meanwhile. The copy keeps the loop
    // steady and its sessions alive. Conflicts are not part of the returned list, so a caller that
    // needs them settled must look at each editor's conflict(), as confirmQuit does.
    const QList<SessionPtr> snapshot = m_sessions;
    for (const SessionPtr &session : snapshot) {
        try {
            auto save = session->editor->saveNow();
            co_await save;
        } catch (const FileSystemError &error) {
            failures.append({session, messageOf(error)});
        } catch (const DocumentConflictException &) {
            // The conflict stays raised; its window asks about it.
        }
    }
    co_return failures;
}

QCoro::Task<> AppWindows::checkAllForExternalChanges()
{
    // The active window is checked first, then the others in list order. The separate list stays
    // fixed across the awaits, and a session closed on the way is skipped by
    // checkForExternalChange.
    QList<SessionPtr> order;
    if (SessionPtr first = active())
        order.append(first);
    for (const SessionPtr &session : m_sessions) {
        if (!order.contains(session))
            order.append(session);
    }
    for (const SessionPtr &session : order) {
        auto check = checkForExternalChange(session);
        co_await check;
    }
}

QCoro::Task<> AppWindows::checkForExternalChange(SessionPtr session)
{
    if (!isLive(session))
        co_return;
    try {
        auto check = session->editor->checkForExternalChange();
        co_await check;
    } catch (const FileSystemError &) {
        // A file that cannot be read now is looked at again next time.
    }
}

// --- closing, quitting and conflicts --------------------------------------------------

bool AppWindows::needsPrompt(const SessionPtr &session) const
{
    // A note with a path can be saved without asking where, so only untitled text can need the
    // question.
    if (session->editor->path() || !session->editor->hasContent())
        return false;
    // The writer keeps leading spaces as character references, so Markdown
    // of nothing but spaces is not blank; judge the text itself. Any block
    // without text (a table, an image, a rule) is content.
    const framework::EditorDocument &document = session->editor->document();
    for (int i = 0; i < document.blockCount(); ++i) {
        const auto *text = document.blockAt(i)->as<framework::TextBlock>();
        // Two paragraphs of spaces give false at the end of the loop; the same two followed by a
        // table give true at the table.
        if (!text || !text->text().text().trimmed().isEmpty())
            return true;
    }
    return false;
}

// True means that the caller may go on, not that the text was saved: discard answers true as well
// and leaves the text in the document. Without a navigator the question cannot be asked, so the
// answer is false and the text is kept.
QCoro::Task<bool> AppWindows::resolveUnsaved(SessionPtr session)
{
    if (!needsPrompt(session))
        co_return true;
    session->window().activate();
    if (!session->window().navigator())
        co_return false;
    auto ask = m_prompts->askUnsaved(session);
    const UnsavedChoice choice = co_await ask;
    if (choice == UnsavedChoice::discard)
        co_return true;
    if (choice != UnsavedChoice::save)
        co_return false;
    if (!m_savePicker)
        co_return false;
    auto save = saveToPickedPath(session, texts::saveFailedBeforeClosing());
    co_return co_await save;
}

QCoro::Task<> AppWindows::requestClose(SessionPtr session)
{
    // m_closing holds the windows with a close or quit under way. A second request while a
    // question is still open ends here instead of asking twice.
    if (!isLive(session) || m_closing.contains(session.get()))
        co_return;
    m_closing.insert(session.get());
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    bool close = false;
    try {
        // Raw edits reach the document first, so that they are saved too.
        session->rawSource().exit();
        auto unsaved = resolveUnsaved(session);
        if (co_await unsaved) {
            std::optional<QString> saveFailure;
            bool conflict = false;
            try {
                auto save = session->editor->saveNow();
                co_await save;
                // A deleted note holds its only copy in this window.
                if (session->editor->isNoteGone())
                    saveFailure = editor::DocumentSession::noteGoneMessage();
                else
                    close = true;
            } catch (const FileSystemError &error) {
                saveFailure = messageOf(error);
            } catch (const DocumentConflictException &) {
                conflict = true;
            }
            if (saveFailure) {
                // Handled after the try block, since the dialogs have to be awaited. True here
                // means that the text was saved elsewhere or given up, so the window may go.
                auto settle = settleSaveFailure(session, *saveFailure, texts::saveFailedBeforeClosing());
                close = co_await settle;
            } else if (conflict) {
                auto resolve = resolveConflict(session, true);
                close = co_await resolve;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // The window may have been destroyed while a dialog was open.
    if (close && isLive(session))
        session->window().destroy();
    // The set holds plain pointers. The session parameter keeps the object alive until this line,
    // so the address cannot pass to a new session while it is still marked.
    m_closing.remove(session.get());
    if (failure)
        std::rethrow_exception(failure);
}

// Answers whether closing or quitting may go on: true after a successful save under another path
// or when the user gives up the note, false if the question cannot be shown, is cancelled or the
// new save fails.
QCoro::Task<bool> AppWindows::settleSaveFailure(SessionPtr session, QString message, QString title)
{
    if (!session->window().navigator())
        co_return false;
    const auto &path = session->editor->path();
    const QString name = path ? fileNameOf(*path) : thisNote();
    auto ask = m_prompts->askSaveFailed(session, title, texts::saveFailedText(name, message));
    const SaveFailedChoice choice = co_await ask;
    if (choice == SaveFailedChoice::saveAs) {
        if (!m_savePicker || !isLive(session))
            co_return false;
        auto save = saveToPickedPath(session, title);
        co_return co_await save;
    }
    if (choice == SaveFailedChoice::closeWithoutSaving && isLive(session)) {
        // Not saving still keeps the text: the user may want it after all.
        rescue(session);
        co_return true;
    }
    co_return false;
}

// Stops at the first failure the user does not settle, which cancels the quit. Windows closed
// meanwhile or already given up are not asked about again.
QCoro::Task<bool> AppWindows::settleSaveFailures(QList<SaveFailure> failures, QSet<WindowSession *> *givenUp)
{
    for (const SaveFailure &failure : failures) {
        if (!isLive(failure.session) || givenUp->contains(failure.session.get()))
            continue;
        failure.session->window().activate();
        auto settle = settleSaveFailure(failure.session, failure.message, texts::saveFailedBeforeQuitting());
        if (!co_await settle)
            co_return false;
        // The answer alone does not tell a note saved elsewhere from one given up. Text that is
        // still unsaved after it means the second, and confirmQuit then leaves that window out of
        // its later rounds.
        if (hasUnsavedText(failure.session))
            givenUp->insert(failure.session.get());
    }
    co_return true;
}

// Covers notes with a path only; untitled text is the business of needsPrompt. A note whose file
// is gone counts even without new edits, because no file holds its text any more.
bool AppWindows::hasUnsavedText(const SessionPtr &session) const
{
    const editor::EditorController &editor = *session->editor;
    return editor.path() && (editor.isDirty() || editor.conflict() || editor.isNoteGone());
}

// A failed write is logged and gives no value rather than throwing, so rescueUnsaved carries on
// with the next note. An untitled note passes an empty path.
std::optional<QString> AppWindows::rescue(const SessionPtr &session)
{
    const editor::EditorController &editor = *session->editor;
    try {
        return editor::writeRescueCopy(editor.path().value_or(QString()),
                                       editor::documentToMarkdown(editor.document()).toUtf8());
    } catch (const FileSystemError &error) {
        qCWarning(lcWindows).noquote() << QStringLiteral("Rescued: could not keep the text of %1: %2")
                                              .arg(editor.path().value_or(QStringLiteral("an untitled note")),
                                                   QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

void AppWindows::rescueUnsaved()
{
    for (const SessionPtr &session : std::as_const(m_sessions)) {
        if (hasUnsavedText(session))
            rescue(session);
    }
}

// Settles untitled text in each window first, then saves everything, then works through failures
// and conflicts. It destroys no window itself: true only tells the caller that nothing is left to
// ask.
QCoro::Task<bool> AppWindows::confirmQuit()
{
    QList<SessionPtr> claimed;
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    bool answer = false;
    try {
        bool refused = false;
        const QList<SessionPtr> snapshot = m_sessions;
        for (const SessionPtr &session : snapshot) {
            // A window that is already being closed has its own question pending, so the quit is
            // refused. It is not added to claimed, so the clean-up below leaves the mark that
            // belongs to that other close.
            if (m_closing.contains(session.get())) {
                refused = true;
                break;
            }
            m_closing.insert(session.get());
            claimed.append(session);
            session->rawSource().exit();
            auto unsaved = resolveUnsaved(session);
            if (!co_await unsaved) {
                refused = true;
                break;
            }
        }
        if (!refused) {
            // Windows whose text went to a rescue copy instead of their note.
            QSet<WindowSession *> givenUp;
            auto save = saveAll();
            QList<SaveFailure> failures = co_await save;
            // A deleted note holds its only copy in its window.
            for (const SessionPtr &session : std::as_const(m_sessions)) {
                // Saving such a note does not count as failed by itself, so it is added by hand
                // and settled with the others.
                if (session->editor->isNoteGone())
                    failures.append({session, editor::DocumentSession::noteGoneMessage()});
            }
            auto report = settleSaveFailures(failures, &givenUp);
            bool ok = co_await report;
            // Settling conflicts takes time, and the save after it can raise new ones, so the
            // round repeats. With two notes in conflict, both are resolved, everything is saved
            // again and the next round finds none and ends with true. Any refusal ends it with
            // false.
            for (;;) {
                if (!ok)
                    break;
                QList<SessionPtr> conflicted;
                for (const SessionPtr &session : m_sessions) {
                    // A note given up keeps its conflict, so without this test the loop would ask
                    // about it again and again.
                    if (session->editor->conflict() && !givenUp.contains(session.get()))
                        conflicted.append(session);
                }
                if (conflicted.isEmpty())
                    break;
                for (const SessionPtr &session : conflicted) {
                    auto resolve = resolveConflict(session, true);
                    if (!co_await resolve) {
                        ok = false;
                        break;
                    }
                }
                if (!ok)
                    break;
                auto again = saveAll();
                auto reportAgain = settleSaveFailures(co_await again, &givenUp);
                ok = co_await reportAgain;
            }
            answer = ok;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    for (const SessionPtr &session : claimed)
        m_closing.remove(session.get());
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<bool> AppWindows::resolveConflict(SessionPtr session, bool cancellable)
{
    // One question per window at a time. The second caller gets false, so a close or quit that
    // meets an open conflict question does not go ahead.
    if (m_resolving.contains(session.get()))
        co_return false;
    m_resolving.insert(session.get());
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    bool resolved = false;
    try {
        session->window().activate();
        if (session->window().navigator()) {
            // The name and text are worked out before the prompt suspends, since the conflict may
            // change while it is open. The name comes from the conflict's path, then the editor's,
            // then a general wording; the text stays empty for kinds other than the two below.
            const auto &conflict = session->editor->conflict();
            QString name = thisNote();
            if (conflict && !conflict->path.isEmpty())
                name = fileNameOf(conflict->path);
            else if (session->editor->path())
                name = fileNameOf(*session->editor->path());
            QString text;
            if (conflict && conflict->kind == editor::DocumentConflict::Kind::nowALink)
                text = texts::conflictNowALink(name, conflict->linkTarget);
            else if (conflict && conflict->kind == editor::DocumentConflict::Kind::replaced)
                text = texts::conflictReplaced(name);
            auto ask = m_prompts->askConflict(session, name, text, cancellable);
            const ConflictChoice choice = co_await ask;
            // Reading the disk version and writing the user's own fail in different ways, so the
            // title differs. Any other choice leaves resolved false and the conflict as it is.
            if (choice == ConflictChoice::useDisk) {
                auto attempt = attemptResolution(session, choice, texts::reloadFailed());
                resolved = co_await attempt;
            } else if (choice == ConflictChoice::keepMine || choice == ConflictChoice::keepBoth) {
                auto attempt = attemptResolution(session, choice, texts::saveThisNoteFailed());
                resolved = co_await attempt;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    m_resolving.remove(session.get());
    if (failure)
        std::rethrow_exception(failure);
    co_return resolved;
}

QCoro::Task<bool> AppWindows::attemptResolution(SessionPtr session, ConflictChoice choice, QString title)
{
    std::optional<QString> failure;
    try {
        if (choice == ConflictChoice::keepBoth) {
            auto action = session->editor->keepBoth();
            const QString copy = co_await action;
            // An empty path means there is no copy to report.
            if (!copy.isEmpty())
                reportOpened(copy);
        } else {
            auto action =
                choice == ConflictChoice::useDisk ? session->editor->useDiskVersion() : session->editor->keepMine();
            co_await action;
        }
    } catch (const FileSystemError &error) {
        failure = messageOf(error);
    }
    if (!failure)
        co_return true;
    const auto &path = session->editor->path();
    auto show = showSaveFailed(session, texts::saveFailedText(path ? fileNameOf(*path) : thisNote(), *failure), title);
    co_await show;
    // Comes after the message, so the conflict stays raised while the user reads why the attempt
    // failed.
    session->editor->dismissConflict();
    co_return false;
}

QCoro::Task<> AppWindows::showSaveFailed(SessionPtr session, QString message, QString title)
{
    // With nowhere to show a dialog the message is dropped; callers return false either way.
    if (!session->window().navigator())
        co_return;
    auto show = m_prompts->showSaveFailed(session, title, message);
    co_await show;
}

// --- window end ----------------------------------------------------------------------

void AppWindows::windowDestroyed(const SessionPtr &session)
{
    // A second call for the same window finds nothing to remove and ends here, so the clean-up and
    // the signal happen once.
    if (!m_sessions.removeOne(session))
        return;
    // An open that was still loading into this window gives up its path, so that the file can be
    // opened in another window.
    for (auto claim = m_claims.begin(); claim != m_claims.end();) {
        if (claim.value() == session)
            claim = m_claims.erase(claim);
        else
            ++claim;
    }
    disconnect(m_activationListeners.take(session.get()));
    if (m_active == session)
        m_active = m_sessions.isEmpty() ? nullptr : m_sessions.last();
    // The window's content may still draw with these controllers this frame.
    m_pendingDispose.append(session);
    QTimer::singleShot(0, this, [this, session] {
        // If dispose() ran before the timer, the list is empty and the session has been disposed
        // already; the test keeps it from happening twice.
        if (m_pendingDispose.removeOne(session))
            session->dispose();
    });
    Q_EMIT changed();
}

// Sessions waiting for their timer are disposed along with the open ones. Clearing
// m_pendingDispose turns any timer still queued into a no-op.
void AppWindows::dispose()
{
    for (const SessionPtr &session : std::as_const(m_sessions))
        session->dispose();
    for (const SessionPtr &session : std::as_const(m_pendingDispose))
        session->dispose();
    for (const auto &listener : std::as_const(m_activationListeners))
        disconnect(listener);
    m_activationListeners.clear();
    m_sessions.clear();
    m_pendingDispose.clear();
    m_active.reset();
}

} // namespace nobrel::app
