// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"
#include "app/preferences.h"
#include "app/preferences_window.h"
#include "app/welcome_note.h"
#include "app/window_dialogs.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSettings>

#include <qcoro/qcorotask.h>

#include <memory>

class QSessionManager;
class QWindow;

namespace nobrel::channel {
class BinaryMessenger;
}
namespace nobrel::commands {
class AppCommands;
class AppMenus;
} // namespace nobrel::commands
namespace nobrel::images {
class ImageAccessController;
}
namespace nobrel::native {
class NativeFileOpen;
class NativeFinder;
struct FileOpenRequest;
} // namespace nobrel::native
namespace nobrel::recent_files {
class RecentFilesController;
}

namespace nobrel::app {

class DocumentWindow;
class SessionRecorder;
class TerminationSignals;
class UntitledKeeper;
struct RecordedWindow;

/// The application's root: it makes and owns every application-wide object
/// (the preferences, the welcome note, Open Recent, image access, the window
/// registry and the host's file-open requests), starts the application in a
/// fixed order and shows one `DocumentWindow` per session of `AppWindows`.
///
/// No window content shows before the image folder grants of earlier runs
/// are back (3 seconds at most), so images never draw before their access.
/// The registry's objects are made on first use, each once.
class MdRoot : public QObject
{
    Q_OBJECT
public:
    /// `settings` must outlive the root.
    MdRoot(channel::BinaryMessenger *messenger, QSettings *settings, QObject *parent = nullptr);
    ~MdRoot() override;

    /// Runs the start-up sequence once.
    void start();
    /// Ends every object the root made.
    void dispose();

    AppWindows &appWindows();
    recent_files::RecentFilesController &recentFiles();
    images::ImageAccessController &imageAccess();
    ThemeController &theme() { return *m_theme; }
    GutterWidthController &gutterWidth() { return *m_gutterWidth; }
    CountModeController &countMode() { return *m_countMode; }
    KeepUntouchedMarkdownController &keepUntouchedMarkdown() { return *m_keepUntouchedMarkdown; }
    NoteFontController &noteFont() { return *m_noteFont; }
    /// "restoreWindows": the windows of the last run come back at start.
    BoolPreference &restoreWindows() { return *m_restoreWindows; }
    /// "showRemoteImages": images from the web are fetched and shown.
    BoolPreference &showRemoteImages() { return *m_showRemoteImages; }
    /// Every preference the preferences window offers.
    PreferenceControllers preferenceControllers();
    WelcomeNote &welcomeNote() { return m_welcomeNote; }
    /// The command table and the menu bars; made by `start`.
    commands::AppCommands *commands() const { return m_commands.get(); }
    commands::AppMenus *menus() const { return m_menus.get(); }
    bool isReady() const { return m_ready; }
    /// The copies of untitled windows' text; made with the window registry.
    UntitledKeeper *untitledKeeper() const { return m_untitled; }
    /// The window shown for `session`; null before the root is ready.
    DocumentWindow *windowOf(const SessionPtr &session) const;
    /// Shows `message` in the session's window, or once that window exists.
    void holdOpenFailure(const SessionPtr &session, const QString &message);

    /// The exit request (the quit key, the desktop): ends the application
    /// once every document is safe; a refusal keeps everything open.
    QCoro::Task<> requestQuit();
    /// False for the welcome note itself, which Open Recent never lists.
    bool shouldRecordRecent(const QString &path) const;

private:
    SessionPtr createSession(AppWindows &windows);
    void render();
    QCoro::Task<> restoreImageGrants();
    /// Lists the texts an earlier run rescued at its end, with Open and Dismiss.
    QCoro::Task<> offerRescuedNotes();
    QCoro::Task<> openInitialFile();
    /// Untitled text an earlier run left comes back, each in a window.
    void restoreUntitled();
    /// The windows of the last run come back (their notes, places, scroll
    /// positions and sidebars); true when any did.
    QCoro::Task<bool> restoreSession();
    /// What the next start reopens of `session`'s window; none without a note.
    std::optional<RecordedWindow> describe(const SessionPtr &session) const;
    /// Puts a restored window where it was, once it is shown.
    void applyPlace(const SessionPtr &session);
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Opens what the host was asked for and shows the files that failed.
    QCoro::Task<> openRequested(native::FileOpenRequest request);
    QCoro::Task<> offerWelcomeNote(bool openedAtLaunch);
    void onFocusWindowChanged(QWindow *window);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onCommitDataRequest(QSessionManager &manager);
    QCoro::Task<> saveAndEnd(int signal);
    QCoro::Task<std::optional<QString>> pickSaveLocation();
    /// Where the dialogs of `window`'s document start.
    PickerStart pickerStartOf(QWidget *window) const;
    void createCommands();
    /// The link menu, Ctrl+click and tooltips of the window's document.
    void attachLinks(const SessionPtr &session, DocumentWindow *window);

    channel::BinaryMessenger *m_messenger;
    QSettings *m_settings;
    SystemAppearance *m_systemAppearance;
    ThemeController *m_theme;
    GutterWidthController *m_gutterWidth;
    CountModeController *m_countMode;
    KeepUntouchedMarkdownController *m_keepUntouchedMarkdown;
    ShowSourceLineBreaksController *m_sourceLineBreaks;
    NoteFontController *m_noteFont;
    BoolPreference *m_restoreWindows;
    BoolPreference *m_showRemoteImages;
    FocusModeController *m_focusMode;
    SpellCheckingController *m_spelling;
    WelcomeNote m_welcomeNote;
    std::unique_ptr<recent_files::RecentFilesController> m_recentFiles;
    std::unique_ptr<AppWindows> m_appWindows;
    std::unique_ptr<images::ImageAccessController> m_imageAccess;
    std::unique_ptr<native::NativeFileOpen> m_nativeFileOpen;
    /// Tags for every window's file popover; null without a host.
    std::shared_ptr<native::NativeFinder> m_finder;
    std::unique_ptr<commands::AppCommands> m_commands;
    std::unique_ptr<commands::AppMenus> m_menus;
    TerminationSignals *m_signals = nullptr;
    UntitledKeeper *m_untitled = nullptr;
    SessionRecorder *m_recorder = nullptr;
    /// Restored windows' places, applied when their window is shown.
    QHash<WindowSession *, std::shared_ptr<RecordedWindow>> m_pendingPlaces;
    QHash<WindowSession *, QPointer<DocumentWindow>> m_windows;
    /// Why a file named before the first window was shown did not open.
    QHash<WindowSession *, QString> m_pendingOpenFailures;
    bool m_started = false;
    bool m_ready = false;
    bool m_ending = false;
    bool m_quitting = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nobrel::app
