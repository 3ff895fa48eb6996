// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/window_session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::app {

using SessionPtr = std::shared_ptr<WindowSession>;

/// The answer to "Save changes to this Untitled document?".
enum class UnsavedChoice {
    save,
    discard,
    cancel
};
/// The answer to "This note changed on another device or app".
enum class ConflictChoice {
    useDisk,
    keepMine,
    keepBoth,
    cancel
};
/// The answer when the save before closing or quitting failed.
enum class SaveFailedChoice {
    saveAs,
    closeWithoutSaving,
    cancel
};

/// The questions and messages the registry shows inside a window. The
/// application shows dialogs; tests answer from a script. Each is called only
/// while the session's window has a navigator.
class WindowPrompts
{
public:
    virtual ~WindowPrompts() = default;
    /// Yields cancel when the dialog went away without a choice.
    virtual QCoro::Task<UnsavedChoice> askUnsaved(SessionPtr session) = 0;
    /// `name` is the file name shown, `text` what happened to it (empty: it
    /// was changed); "Cancel" is offered only when `cancellable`.
    virtual QCoro::Task<ConflictChoice> askConflict(SessionPtr session, QString name, QString text,
                                                    bool cancellable) = 0;
    /// Completes when the message was dismissed.
    virtual QCoro::Task<> showSaveFailed(SessionPtr session, QString title, QString message) = 0;
    /// The save before closing or quitting failed; `message` names the note
    /// and says why. Yields cancel when the dialog went away without a choice.
    virtual QCoro::Task<SaveFailedChoice> askSaveFailed(SessionPtr session, QString title, QString message) = 0;
    /// A message with one "OK" button; not awaited.
    virtual void showMessage(SessionPtr session, QString text) = 0;
};

/// A file of one open request that could not be opened, with the reason.
struct OpenFailure
{
    QString path;
    QString message;
};

/// A failed save of one window, with the system's message.
struct SaveFailure
{
    SessionPtr session;
    QString message;
};

/// The registry of the application's windows, one `WindowSession` each. It
/// makes windows, knows the active one, opens files so that one file is
/// never shown in two windows, saves all windows, checks them for changes
/// made by other programs, and decides what happens to a window's document
/// when the window closes, when the application quits and when its file
/// changed under unsaved edits.
///
/// Application state: the sessions in creation order, the active one, the
/// opens in progress (claims by canonical path) and the sessions closing or
/// resolving a conflict. It announces `changed` when a session comes or goes
/// or the active session changes.
class AppWindows : public QObject
{
    Q_OBJECT
public:
    using CreateSession = std::function<SessionPtr(AppWindows &windows)>;
    using OnFileOpened = std::function<QCoro::Task<>(QString path)>;
    using SavePicker = std::function<QCoro::Task<std::optional<QString>>()>;

    AppWindows(CreateSession createSession, OnFileOpened onFileOpened, SavePicker savePicker,
               std::unique_ptr<WindowPrompts> prompts, QObject *parent = nullptr);
    ~AppWindows() override;

    // --- queries -------------------------------------------------------------

    QList<SessionPtr> sessions() const { return m_sessions; }
    QList<std::shared_ptr<editor::EditorController>> editors() const;
    /// The window with the keyboard focus; else the last one that had it;
    /// else the first; none without windows.
    SessionPtr active();
    SessionPtr sessionShowing(const QString &path) const;
    bool isOpenElsewhere(const QString &path, const SessionPtr &session) const;
    bool isClosing(const SessionPtr &session) const { return m_closing.contains(session.get()); }
    /// The window of `widget`'s native window, or none.
    SessionPtr sessionOfWindow(const QWidget *window) const;

    /// Symbolic links resolved; a path that does not resolve, cleaned.
    static QString canonical(const QString &path);

    // --- windows and files ------------------------------------------------------

    /// A new window with an empty untitled document; it becomes active.
    SessionPtr add();
    /// A new window whose sidebar shows what `from`'s shows.
    QCoro::Task<SessionPtr> newWindow(SessionPtr from, std::function<void(SessionPtr)> onCreated = {});
    /// Shows `path` in `session`'s window, unless another window shows it
    /// already (that one comes to the front). File errors reach the caller.
    QCoro::Task<> openFile(QString path, SessionPtr session);
    /// Shows `path` in a new window; a window that cannot open it goes again.
    QCoro::Task<> openFileInNewWindow(QString path, SessionPtr from);
    /// The desktop or the command line asked for `path`: it opens in the
    /// active window unless another shows it. A missing file in an existing
    /// folder is created empty, as `nobrel NEW.md` promises.
    QCoro::Task<> openFromFinder(QString path);
    /// The desktop or another `nobrel` asked for `paths` at once: the first
    /// opens as `openFromFinder` does (beside the active window when that
    /// holds untitled text), each further one in a window of its own (or brings forward the window that shows it), and the window of
    /// the last one comes forward with `activationToken`. No paths: the
    /// active window comes forward. Failures are collected, one per file, so
    /// that one bad file does not stop the others.
    QCoro::Task<QList<OpenFailure>> openRequested(QStringList paths, QString activationToken);
    /// Whether the window's document may be replaced by another: true at
    /// once unless it is untitled text, which the user is asked about first
    /// (save it, discard it, or cancel: false).
    QCoro::Task<bool> mayReplace(SessionPtr session);
    /// True, after telling the user, when another window shows `path`.
    bool refuseIfOpenElsewhere(const QString &path, const SessionPtr &session);
    /// Asks where to save the window's document and writes it there; a
    /// failure is shown in the window. True when it was written.
    QCoro::Task<bool> saveAs(SessionPtr session);
    /// A window created `path` (Open Recent records it).
    void reportFileCreated(const QString &path) { reportOpened(path); }

    // --- saving and changes on disk ----------------------------------------------

    /// Writes every window's pending edits; the file-system failures, per
    /// window. A conflict is left to its window; other errors pass on.
    QCoro::Task<QList<SaveFailure>> saveAll();
    /// The active window first, then the others in order.
    QCoro::Task<> checkAllForExternalChanges();
    QCoro::Task<> checkForExternalChange(SessionPtr session);

    // --- closing, quitting and conflicts -------------------------------------------

    /// Closes the window unless the user cancels or its document cannot be
    /// saved (then it stays open and says why).
    QCoro::Task<> requestClose(SessionPtr session);
    /// True when every window's document is safe and the application may end.
    QCoro::Task<bool> confirmQuit();
    /// Asks which version wins; true when the conflict was resolved.
    QCoro::Task<bool> resolveConflict(SessionPtr session, bool cancellable);
    /// An untitled document with more than white space.
    bool needsPrompt(const SessionPtr &session) const;

    // --- the end of the process ---------------------------------------------------

    /// Whether the window's note has text that is not on disk (unsaved
    /// edits, a pending conflict).
    bool hasUnsavedText(const SessionPtr &session) const;
    /// Writes the window's text to a rescue file (see `writeRescueCopy`) and
    /// answers where; nothing when that failed too (logged).
    std::optional<QString> rescue(const SessionPtr &session);
    /// The process must end now: every window whose note still has text that
    /// is not on disk gets a rescue copy. Call after `saveAll`.
    void rescueUnsaved();

    /// The session's native window is gone.
    void windowDestroyed(const SessionPtr &session);
    /// Disposes every session, also those waiting for their last frame.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    /// Awaits the save picker and writes the document to the chosen path;
    /// a failure is shown under `failedTitle`. True when it was written.
    QCoro::Task<bool> saveToPickedPath(SessionPtr session, QString failedTitle);
    void trackActivation(const SessionPtr &session);
    bool activateIfShown(const QString &path, const SessionPtr &except);
    void reportOpened(const QString &path);
    QCoro::Task<> openInto(QString path, SessionPtr session, bool createIfMissing);
    QCoro::Task<bool> resolveUnsaved(SessionPtr session);
    QCoro::Task<bool> attemptResolution(SessionPtr session, ConflictChoice choice, QString title);
    QCoro::Task<> showSaveFailed(SessionPtr session, QString message, QString title);
    /// Asks what to do about each failed save before quitting; true when
    /// every one was saved elsewhere or closed with a rescue copy.
    QCoro::Task<bool> settleSaveFailures(QList<SaveFailure> failures, QSet<WindowSession *> *givenUp);
    /// The save of a closing window failed: true when it may close (saved
    /// elsewhere, or rescued and closed without saving).
    QCoro::Task<bool> settleSaveFailure(SessionPtr session, QString message, QString title);
    bool isLive(const SessionPtr &session) const { return m_sessions.contains(session); }

    CreateSession m_createSession;
    OnFileOpened m_onFileOpened;
    SavePicker m_savePicker;
    std::unique_ptr<WindowPrompts> m_prompts;
    QList<SessionPtr> m_sessions;
    QList<SessionPtr> m_pendingDispose;
    QHash<WindowSession *, QMetaObject::Connection> m_activationListeners;
    QSet<WindowSession *> m_closing;
    QSet<WindowSession *> m_resolving;
    SessionPtr m_active;
    /// Opens in progress by canonical path; null while the window that will
    /// show the file does not exist yet.
    QHash<QString, SessionPtr> m_claims;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The dialog texts, exactly as the user sees them.
namespace texts {
QString unsavedTitle();
QString unsavedText();
QString conflictTitle();
/// "“name” was changed outside this window while you had unsaved edits."
QString conflictText(const QString &name);
/// "“name” is now a link to target"
QString conflictNowALink(const QString &name, const QString &target);
/// "“name” was replaced by another file"
QString conflictReplaced(const QString &name);
QString saveFailedBeforeClosing();
QString saveFailedBeforeQuitting();
QString reloadFailed();
QString saveThisNoteFailed();
/// "Couldn’t write “name”: reason."
QString saveFailedText(const QString &name, const QString &reason);
QString openElsewhere(const QString &name);
QString openFailedTitle();
} // namespace texts

} // namespace nobrel::app
