// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/md_root.h"

#include "app/document_window.h"
#include "app/editor_screen.h"
#include "app/image_access_dialogs.h"
#include "app/session_command_window.h"
#include "app/session_restore.h"
#include "app/termination_signals.h"
#include "app/untitled_keeper.h"
#include "app/window_dialogs.h"
#include "base/file_system_error.h"
#include "commands/app_commands.h"
#include "commands/app_menus.h"
#include "commands/link_gestures.h"
#include "controller/editor_controller.h"
#include "controller/image_import.h"
#include "controller/raw_source_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "framework/view/document_view.h"
#include "images/image_access_controller.h"
#include "native/native_clients.h"
#include "recent_files/recent_files_controller.h"
#include "setup/editor_setup.h"
#include "storage/rescued_notes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace nobrel::app {

namespace {

// Wires the application together: preference controllers, the registry of window sessions,
// commands, menus and the document windows. Starting adds a first session and sets off two
// independent tasks, restoring image grants and opening the initial files. Document windows are
// made only after the grants step, so places and open failures that come earlier are held per
// session until a window can take them. Quitting, the end of the desktop session and termination
// signals all record the open windows and sync the settings. Several coroutines copy a shared
// alive flag and check it after a wait before they touch members again.
QString documentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

/// A window's first note places it only this soon after the window was
/// made; later a note opened into it leaves the window where the user put it.
constexpr qint64 kNewWindowPlacingMs = 5000;

/// Where Help > Nobrel Support goes unless the settings name another page.
const char *const kSupportPageKey = "supportPageAddress";
const char *const kDefaultSupportPage = "https://nobrel.org/support";

// themeModeOf() maps the other way. The two must stay inverse, or the Appearance items would show
// another mode than the one just chosen.
commands::AppearanceMode appearanceOf(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return commands::AppearanceMode::light;
    case ThemeMode::dark: return commands::AppearanceMode::dark;
    case ThemeMode::system: break;
    }
    return commands::AppearanceMode::system;
}

ThemeMode themeModeOf(commands::AppearanceMode mode)
{
    switch (mode) {
    case commands::AppearanceMode::light: return ThemeMode::light;
    case commands::AppearanceMode::dark: return ThemeMode::dark;
    case commands::AppearanceMode::system: break;
    }
    return ThemeMode::system;
}

Q_LOGGING_CATEGORY(lcRoot, "nobrel.app")

/// Every file of one request that failed, in one message: a person who chose
/// five notes learns about each one that did not open, and only once.
void showOpenFailures(QWidget *window, const QList<OpenFailure> &failures)
{
    QStringList lines;
    for (const OpenFailure &failure : failures)
        lines << QStringLiteral("“%1”: %2").arg(QFileInfo(failure.path).fileName(), failure.message);
    // One failure puts the file name in the title and the bare message below. Three failures give
    // "Couldn’t open 3 files" and three lines, each with its own file name. openRequested()
    // returns before this for an empty list.
    const QString title = failures.size() == 1
                              ? QStringLiteral("Couldn’t open “%1”").arg(QFileInfo(failures.first().path).fileName())
                              : QStringLiteral("Couldn’t open %1 files").arg(failures.size());
    showMessageDialog(window, title, failures.size() == 1 ? failures.first().message : lines.join(QLatin1Char('\n')));
}

void logOpenFailures(const QList<OpenFailure> &failures)
{
    for (const OpenFailure &failure : failures)
        qCWarning(lcRoot).noquote() << QStringLiteral("Opening failed: ") + failure.path + QStringLiteral(": ")
                                           + failure.message;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here, so
// m_systemAppearance has to be declared before m_theme, which receives it.
MdRoot::MdRoot(channel::BinaryMessenger *messenger, QSettings *settings, QObject *parent)
    : QObject(parent), m_messenger(messenger), m_settings(settings), m_systemAppearance(new SystemAppearance(this)),
      m_theme(new ThemeController(settings, m_systemAppearance, this)),
      m_gutterWidth(new GutterWidthController(settings, this)), m_countMode(new CountModeController(settings, this)),
      m_keepUntouchedMarkdown(new KeepUntouchedMarkdownController(settings, this)),
      m_sourceLineBreaks(new ShowSourceLineBreaksController(settings, this)),
      m_noteFont(new NoteFontController(settings, this)),
      m_restoreWindows(new BoolPreference(settings, QStringLiteral("restoreWindows"), true, this)),
      m_showRemoteImages(new BoolPreference(settings, QStringLiteral("showRemoteImages"), false, this)),
      m_focusMode(new FocusModeController(settings, this)), m_spelling(new SpellCheckingController(settings, this)),
      m_welcomeNote(settings, documentsDirectory)
{
    m_theme->apply();
}

MdRoot::~MdRoot()
{
    *m_alive = false;
    // The alive flag is cleared first, so a coroutine that resumes during or after the teardown
    // sees it and returns before it uses a member.
    dispose();
}

recent_files::RecentFilesController &MdRoot::recentFiles()
{
    if (!m_recentFiles) {
        m_recentFiles = std::make_unique<recent_files::RecentFilesController>(
            m_messenger, m_settings, [this](const QString &path) { return shouldRecordRecent(path); });
    }
    return *m_recentFiles;
}

// Created on first use, together with the keeper of untitled text and the session recorder that
// watch the registry. The rest of the class relies on both being there once this has returned.
AppWindows &MdRoot::appWindows()
{
    if (!m_appWindows) {
        recentFiles();
        m_appWindows =
            std::make_unique<AppWindows>([this](AppWindows &windows) { return createSession(windows); },
                                         [this](QString path) { return recentFiles().recordOpened(std::move(path)); },
                                         [this] { return pickSaveLocation(); }, std::make_unique<DialogPrompts>());
        connect(m_appWindows.get(), &AppWindows::changed, this, &MdRoot::render);
        AppWindows *windows = m_appWindows.get();
        m_untitled = new UntitledKeeper(
            UntitledKeeper::defaultFolder(),
            [windows](const SessionPtr &session) { return windows->needsPrompt(session); }, this);
        // A session the registry already holds was created while m_untitled was still null, and
        // createSession() passed it over. Later sessions are watched from there.
        for (const SessionPtr &session : windows->sessions())
            m_untitled->watch(session);
        // A window that closed was answered for: its text was saved or the
        // user let it go.
        connect(windows, &AppWindows::changed, m_untitled,
                [this, windows] { m_untitled->forgetAllBut(windows->sessions()); });
        m_recorder = new SessionRecorder(
            m_settings, windows, [this](const SessionPtr &session) { return describe(session); }, this);
        // Each note remembers the size and place of its window.
        connect(m_recorder, &SessionRecorder::recorded, this, [this](const QList<RecordedWindow> &recorded) {
            // The size and place are stored per note as well as per run, so createSession() can
            // find them when the note is opened in a new window later.
            for (const RecordedWindow &window : recorded)
                setNoteGeometry(*m_settings, window.path, window.geometry);
        });
        // render() and the command windows pass m_imageAccess.get() on without creating it. Made
        // here, it exists before the first window; otherwise they would be handed null.
        imageAccess();
    }
    return *m_appWindows;
}

images::ImageAccessController &MdRoot::imageAccess()
{
    if (!m_imageAccess)
        m_imageAccess = std::make_unique<images::ImageAccessController>(m_messenger, m_settings, folderChooser());
    return *m_imageAccess;
}

bool MdRoot::shouldRecordRecent(const QString &path) const
{
    // The welcome note in the documents folder stays out of the recent files. The paths are
    // compared as text, so only this exact spelling matches.
    return path != QDir(documentsDirectory()).filePath(WelcomeNote::fileName);
}

QCoro::Task<std::optional<QString>> MdRoot::pickSaveLocation()
{
    // Without an active session the dialog has no parent and starts at the default place.
    QWidget *parent = nullptr;
    PickerStart start;
    if (const SessionPtr active = appWindows().active()) {
        parent = active->window().navigator();
        start = pickerStartFor(*active);
    }
    // The app:: prefix reaches the free function; the bare name would find this method again.
    auto pick = app::pickSaveLocation(parent, start);
    co_return co_await pick;
}

// Builds the editor, the window handle and, when there is a messenger, the folder sidebar of one
// session. The visible window is not made here: render() adds it when it finds a session without
// one.
SessionPtr MdRoot::createSession(AppWindows &windows)
{
    std::shared_ptr<editor::EditorController> editor = editor::createEditorController();
    editor->setKeepUntouchedMarkdown(m_keepUntouchedMarkdown->enabled());
    // The editor is the context object, so the connection ends with it. The lambda holds it
    // weakly, because a shared pointer stored in the editor's own connection would keep it alive
    // for good.
    connect(m_keepUntouchedMarkdown, &KeepUntouchedMarkdownController::changed, editor.get(),
            [keep = m_keepUntouchedMarkdown, weak = std::weak_ptr<editor::EditorController>(editor)] {
                if (const auto editor = weak.lock())
                    editor->setKeepUntouchedMarkdown(keep->enabled());
            });
    // The handlers find their session through this: it is set before any
    // handler can run.
    auto self = std::make_shared<std::weak_ptr<WindowSession>>();
    QPointer<AppWindows> registry = &windows;
    // The session takes over the handle that holds these callbacks. They reach it through the weak
    // pointer inside `self`, since a strong one would close a cycle and the session would never be
    // freed. The registry is guarded too, as it can go first.
    RegularWindowHandle::Delegate delegate{[self, registry] {
                                               if (const SessionPtr session = self->lock(); session && registry)
                                                   registry->requestClose(session);
                                           },
                                           [self, registry] {
                                               if (const SessionPtr session = self->lock(); session && registry)
                                                   registry->windowDestroyed(session);
                                           }};
    auto handle = std::make_unique<RegularWindowHandle>(std::move(delegate));
    std::unique_ptr<folder_sidebar::FolderSidebarController> sidebar;
    if (m_messenger) {
        folder_sidebar::FolderSidebarCollaborators collaborators;
        collaborators.messenger = m_messenger;
        collaborators.settings = m_settings;
        collaborators.editor = editor;
        // Used for comparing addresses only and not dereferenced, so it need not keep the editor
        // alive.
        const editor::EditorController *own = editor.get();
        // The list is built at each call, so windows opened after this one are included.
        collaborators.otherEditors = [registry, own] {
            QList<std::shared_ptr<editor::EditorController>> others;
            if (registry) {
                for (const auto &other : registry->editors()) {
                    if (other.get() != own)
                        others.append(other);
                }
            }
            return others;
        };
        collaborators.onFileCreated = [registry](const QString &path) {
            if (registry)
                registry->reportFileCreated(path);
        };
        sidebar = std::make_unique<folder_sidebar::FolderSidebarController>(std::move(collaborators));
    }
    auto session = std::make_shared<WindowSession>(editor, std::move(handle), std::move(sidebar));
    *self = session;
    if (m_untitled)
        m_untitled->watch(session);
    if (m_recorder) {
        connect(editor.get(), &editor::EditorController::changed, m_recorder, &SessionRecorder::schedule);
        // A window made for a note (a start with files, Open in New Window)
        // takes the size and place that note's window last had.
        QElapsedTimer made;
        made.start();
        // Runs on each change until the note first has a path; `placed` lives in the lambda, which
        // is why it is mutable. That first path uses up the chance even when nothing is moved: a
        // path seen after 2000 ms places the window, one seen after 6000 ms does not. With a
        // pending place the geometry is left to applyPlace().
        connect(editor.get(), &editor::EditorController::changed, this, [this, self, made, placed = false]() mutable {
            const SessionPtr session = self->lock();
            if (placed || !session || !session->editor->path())
                return;
            placed = true;
            DocumentWindow *window = windowOf(session);
            if (!window || made.elapsed() > kNewWindowPlacingMs || m_pendingPlaces.contains(session.get()))
                return;
            const QByteArray geometry = noteGeometry(*m_settings, *session->editor->path());
            if (!geometry.isEmpty())
                window->restoreGeometry(geometry);
        });
        if (session->sidebar())
            connect(session->sidebar(), &folder_sidebar::FolderSidebarController::changed, m_recorder,
                    &SessionRecorder::schedule);
    }
    return session;
}

// Without a window the text waits under the session's address until render() makes the window and
// takes it out. There is one text per session, so a second failure before that replaces the first.
void MdRoot::holdOpenFailure(const SessionPtr &session, const QString &message)
{
    if (DocumentWindow *window = windowOf(session))
        window->showOpenFailure(message);
    else
        m_pendingOpenFailures.insert(session.get(), message);
}

PickerStart MdRoot::pickerStartOf(QWidget *window) const
{
    // A null window, a missing registry or a window of no session all end in the default start.
    // window() climbs to the top level, so a child widget may be passed as well.
    const SessionPtr session = window && m_appWindows ? m_appWindows->sessionOfWindow(window->window()) : nullptr;
    return session ? pickerStartFor(*session) : PickerStart{};
}

PreferenceControllers MdRoot::preferenceControllers()
{
    return {m_theme, m_noteFont, m_keepUntouchedMarkdown, m_restoreWindows, m_showRemoteImages};
}

DocumentWindow *MdRoot::windowOf(const SessionPtr &session) const
{
    // Null when the session has no window yet or its window was destroyed. value() adds no entry
    // for an unknown session, unlike the operator[] in render().
    return m_windows.value(session.get()).data();
}

// Brings the windows in line with the registry: a session without a window gets one, and entries
// whose window is gone are dropped. It runs on each change of the registry but does nothing until
// restoreImageGrants() has set m_ready and called it.
void MdRoot::render()
{
    if (!m_ready || !m_appWindows)
        return;
    for (const SessionPtr &session : m_appWindows->sessions()) {
        // operator[] inserts a null pointer for a new session, and the reference lets the
        // assignment below fill that entry.
        QPointer<DocumentWindow> &window = m_windows[session.get()];
        if (window)
            continue;
        if (m_messenger && !m_finder)
            m_finder = std::make_shared<native::NativeFinder>(m_messenger);
        window = new DocumentWindow(
            session, m_appWindows.get(),
            {m_theme, m_gutterWidth, m_countMode, m_noteFont, m_finder, m_sourceLineBreaks, m_focusMode, m_spelling},
            m_imageAccess.get());
        if (m_menus)
            m_menus->addMenuBar(window->menuBar());
        attachLinks(session, window);
        // take() also removes the text, so it is shown once.
        if (const auto failure = m_pendingOpenFailures.take(session.get()); !failure.isEmpty())
            window->showOpenFailure(failure);
        // Moves and resizes of the window reach eventFilter(), which schedules a new record.
        window->installEventFilter(this);
        if (EditorScreen *screen = window->editorScreen(); screen && screen->view())
            connect(screen->view()->verticalScrollBar(), &QScrollBar::valueChanged, m_recorder,
                    &SessionRecorder::schedule);
        // Comes before show(), so the window opens at its recorded place instead of jumping there.
        // If the note has no path yet, the place stays pending and restoreSession() applies it
        // again.
        applyPlace(session);
        window->show();
        session->window().activate();
    }
    for (auto entry = m_windows.begin(); entry != m_windows.end();) {
        // isNull() asks without taking a window being destroyed for a
        // DocumentWindow.
        if (entry.value().isNull())
            entry = m_windows.erase(entry);
        else
            ++entry;
    }
}

void MdRoot::start()
{
    // exchange() returns the old value while setting the flag, so a second call ends here and
    // connects nothing twice.
    if (std::exchange(m_started, true))
        return;
    AppWindows &windows = appWindows();

    // Lifecycle: leaving the application saves, coming back looks at the disk.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MdRoot::onApplicationStateChanged);
    // The desktop session ends: every window's edits are written first.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    // The connection is direct so that the writes are finished when the signal returns; the
    // session manager does not wait beyond that.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MdRoot::onCommitDataRequest, Qt::DirectConnection);
    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::received, this, [this](int signal) { saveAndEnd(signal); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MdRoot::onFocusWindowChanged);

    // Needed before any window is made: render() adds the menu bar through m_menus, and the drop
    // actions of a window use m_commands.
    createCommands();
    // Not awaited. The coroutine runs to its first wait and goes on from the event loop, while the
    // lines below already create sessions and load files.
    restoreImageGrants();
    // Added before restoreUntitled(), so that the first kept text finds a session to go into.
    windows.add();
    restoreUntitled();
    m_nativeFileOpen =
        std::make_unique<native::NativeFileOpen>(m_messenger, [this](native::FileOpenRequest request) -> QCoro::Task<> {
            auto open = openRequested(std::move(request));
            co_await open;
        });
    // Needs m_nativeFileOpen. It also follows restoreUntitled(), so that restoreSession() sees
    // whether the first window already holds text.
    openInitialFile();
}

// Fills the table of functions through which the commands reach the application. The getters ask
// the controllers when called, so the table need not be rebuilt after a preference changes.
void MdRoot::createCommands()
{
    if (m_messenger && !m_finder)
        m_finder = std::make_shared<native::NativeFinder>(m_messenger);
    commands::AppCommandsCollaborators c;
    // Each call wraps the session active at that moment; the result is null when there is none.
    c.activeWindow = [this]() -> std::shared_ptr<commands::CommandWindow> {
        const SessionPtr session = m_appWindows ? m_appWindows->active() : nullptr;
        if (!session)
            return nullptr;
        return std::make_shared<SessionCommandWindow>(session, m_appWindows.get(), m_imageAccess.get());
    };
    c.recentFiles = &recentFiles();
    c.appearance = [this] { return appearanceOf(m_theme->mode()); };
    c.setAppearance = [this](commands::AppearanceMode mode) { m_theme->setThemeMode(themeModeOf(mode)); };
    c.keepsUntouchedMarkdown = [this] { return m_keepUntouchedMarkdown->enabled(); };
    c.setKeepsUntouchedMarkdown = [this](bool keep) { m_keepUntouchedMarkdown->setEnabled(keep); };
    c.showsSourceLineBreaks = [this] { return m_sourceLineBreaks->enabled(); };
    c.setShowsSourceLineBreaks = [this](bool show) { m_sourceLineBreaks->setEnabled(show); };
    c.focusMode = [this] { return m_focusMode->enabled(); };
    c.setFocusMode = [this](bool on) { m_focusMode->setEnabled(on); };
    c.spelling.hasDictionary = [this] { return m_spelling->checker()->hasDictionary(); };
    c.spelling.enabled = [this] { return m_spelling->enabled(); };
    c.spelling.setEnabled = [this](bool on) { m_spelling->setEnabled(on); };
    c.spelling.languages = [this] { return m_spelling->checker()->languages(); };
    c.spelling.language = [this] { return m_spelling->checker()->language(); };
    c.spelling.setLanguage = [this](const QString &code) { m_spelling->setLanguage(code); };
    // The dialogs start in the note's folder (the save panel with its name),
    // as desktop programs do.
    c.openPicker = [this](QWidget *window) { return pickFileToOpen(window, pickerStartOf(window)); };
    c.savePicker = [this](QWidget *window) { return app::pickSaveLocation(window, pickerStartOf(window)); };
    c.folderChooser = [this](QWidget *window) { return pickFolderToOpen(window, pickerStartOf(window)); };
    // Without a messenger there is no finder, and this function stays empty.
    if (m_finder)
        c.revealInFileManager = [this](QString path) { return m_finder->reveal(std::move(path)); };
    c.welcomeNotePath = [this] { return m_welcomeNote.ensureFile(WelcomeVariant::desktop); };
    c.applicationSupportPath = [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); };
    // Read once, here: a changed setting takes effect at the next start.
    c.supportPage = QUrl(m_settings->value(kSupportPageKey, QString::fromLatin1(kDefaultSupportPage)).toString());
    c.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    c.quit = [this] { requestQuit(); };
    c.sandboxed = commands::AppCommands::runsSandboxed();
    c.showPreferences = [this](QWidget *window) { PreferencesWindow::showFor(preferenceControllers(), window); };
    c.zoomText = [this](int steps) { m_noteFont->zoomBy(steps); };
    m_commands = std::make_unique<commands::AppCommands>(std::move(c));
    // The menus hold a plain pointer to the commands. They are therefore made after them, and
    // dispose() takes them down first.
    m_menus = std::make_unique<commands::AppMenus>(m_commands.get());
    m_menus->attach();
    // The Appearance items show the mode that holds now.
    connect(m_theme, &ThemeController::changed, m_menus.get(), &commands::AppMenus::rebuild);
    connect(m_keepUntouchedMarkdown, &KeepUntouchedMarkdownController::changed, m_menus.get(),
            &commands::AppMenus::rebuild);
    connect(m_sourceLineBreaks, &ShowSourceLineBreaksController::changed, m_menus.get(), &commands::AppMenus::rebuild);
    connect(m_focusMode, &FocusModeController::changed, m_menus.get(), &commands::AppMenus::rebuild);
    connect(m_spelling, &SpellCheckingController::changed, m_menus.get(), &commands::AppMenus::rebuild);
}

// Connects the editor screen of one window to link opening, file drops and the text menu. The
// callbacks hold the session weakly and the gestures through guarded pointers, so a late call
// finds null and does nothing.
void MdRoot::attachLinks(const SessionPtr &session, DocumentWindow *window)
{
    EditorScreen *screen = window->editorScreen();
    const std::weak_ptr<WindowSession> weak = session;
    auto windowFor = [this, weak]() -> std::shared_ptr<commands::CommandWindow> {
        const SessionPtr live = weak.lock();
        if (!live || !m_appWindows)
            return nullptr;
        return std::make_shared<SessionCommandWindow>(live, m_appWindows.get(), m_imageAccess.get());
    };
    commands::LinkOpeners openers;
    openers.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The callback gets its own shared pointer, so the finder stays alive for it even after
    // dispose() has reset the member.
    if (const std::shared_ptr<native::NativeFinder> finder = m_finder)
        openers.revealInFileManager = [finder](QString path) { return finder->reveal(std::move(path)); };
    QPointer<commands::LinkGestures> gestures = new commands::LinkGestures(
        screen, [screen] { return screen->view(); }, std::move(windowFor), std::move(openers), m_imageAccess.get());
    screen->setLinkActions(
        {[gestures](const QString &address) {
             if (gestures)
                 gestures->open(address);
         },
         [gestures](const editor::LinkMenuTarget &link, QMenu *menu) {
             return gestures ? gestures->linkMenuActions(link, menu) : QList<QAction *>();
         },
         [gestures](QMenu *menu) { return gestures ? gestures->clipboardMenuActions(menu) : QList<QAction *>(); }});
    EditorDrops::Actions drops;
    drops.openNote = [this, weak](const QString &path) {
        // The inner lambda is a coroutine without captures. Parameters are copied into the
        // coroutine frame, whereas captures would vanish with the temporary lambda at the end of
        // the statement, while the file is still opening. The session passed by value stays alive
        // until then.
        if (const SessionPtr live = weak.lock(); live && m_appWindows)
            [](AppWindows *windows, QString path, SessionPtr target) -> QCoro::Task<> {
                auto open = windows->openFile(path, target);
                co_await open;
            }(m_appWindows.get(), path, live);
    };
    // Goes through the same picker as the commands, so this dialog also starts in the folder of
    // the note.
    drops.pickSaveLocation = [this](QWidget *window) { return m_commands->collaborators().savePicker(window); };
    drops.imageFolder = [this] {
        // Read each time it is asked for, so a changed folder applies to windows already open.
        return m_settings->value(QStringLiteral("imageFolder"), editor::kDefaultImageFolder).toString();
    };
    screen->setDropActions(std::move(drops));
    QPointer<EditorScreen> shown(screen);
    gestures->setTextMenuItems([shown](const QPoint &point, QMenu *menu) {
        return shown ? shown->spellingMenuItems(point, menu) : QList<QAction *>();
    });
}

// Opens the files of one request and reports the failures in one of three ways: a dialog when the
// active window is visible, a text held for the window when it is not shown yet, and the log when
// no session is left.
QCoro::Task<> MdRoot::openRequested(native::FileOpenRequest request)
{
    // This copy outlives the object, so it can still be read after the wait, when the members may
    // be gone.
    const std::shared_ptr<bool> alive = m_alive;
    auto open = appWindows().openRequested(std::move(request.paths), std::move(request.activationToken));
    const QList<OpenFailure> failures = co_await open;
    if (!*alive || failures.isEmpty())
        co_return;
    const SessionPtr target = appWindows().active();
    DocumentWindow *window = target ? windowOf(target) : nullptr;
    if (window && window->isVisible()) {
        showOpenFailures(window, failures);
    } else if (target) {
        // Named at start-up, before any window is shown: the refusal waits
        // for the window, which keeps its empty note.
        QStringList lines;
        for (const OpenFailure &failure : failures)
            lines << (failures.size() == 1
                          ? failure.message
                          : QStringLiteral("“%1”: %2").arg(QFileInfo(failure.path).fileName(), failure.message));
        holdOpenFailure(target, lines.join(QLatin1Char('\n')));
    } else {
        logOpenFailures(failures);
    }
}

void MdRoot::restoreUntitled()
{
    const QList<UntitledKeeper::Kept> kept = m_untitled->leftBehind();
    for (int i = 0; i < kept.size(); ++i) {
        const QList<SessionPtr> sessions = appWindows().sessions();
        // The first text goes into the session start() has added, the others into new ones: three
        // kept texts end in three sessions, not four.
        const SessionPtr session = i == 0 && !sessions.isEmpty() ? sessions.first() : appWindows().add();
        // Watched under its old id before the text goes in, so the keeper can already match the
        // session with its kept copy when the change arrives.
        m_untitled->watch(session, kept[i].id);
        session->editor->replaceDocumentFromRawText(kept[i].markdown, 0);
    }
}

QCoro::Task<> MdRoot::openInitialFile()
{
    const std::shared_ptr<bool> alive = m_alive;
    auto initial = m_nativeFileOpen->openInitialFileIfAny();
    bool opened = co_await initial;
    if (!*alive)
        co_return;
    // A plain start reopens the last run's windows; one given files shows
    // those only.
    if (!opened && m_restoreWindows->enabled()) {
        auto restore = restoreSession();
        opened = co_await restore;
        if (!*alive)
            co_return;
    }
    // Restored windows count as opened, so the welcome note is offered only when neither a request
    // nor the last run brought up a note.
    auto offer = offerWelcomeNote(opened);
    co_await offer;
}

// Describes one window for the record of this run. A session without a path gives nothing, since
// there would be no file to reopen.
std::optional<RecordedWindow> MdRoot::describe(const SessionPtr &session) const
{
    const std::optional<QString> &path = session->editor->path();
    if (!path)
        return std::nullopt;
    RecordedWindow recorded;
    recorded.path = *path;
    // While a place from the last run still waits to be applied, the record starts from it. A
    // write during start-up then keeps the old geometry and scroll position of a window not shown
    // yet.
    if (const std::shared_ptr<RecordedWindow> pending = m_pendingPlaces.value(session.get()))
        recorded = *pending;
    // Set again because the pending record may just have replaced it; the path the editor holds
    // now wins.
    recorded.path = *path;
    if (DocumentWindow *window = windowOf(session); window && window->isVisible()) {
        recorded.geometry = window->saveGeometry();
        if (EditorScreen *screen = window->editorScreen(); screen && screen->view())
            recorded.scroll = screen->view()->verticalScrollBar()->value();
    }
    if (const folder_sidebar::FolderSidebarController *sidebar = session->sidebar()) {
        recorded.sidebarFolder = sidebar->rootPath().value_or(QString());
        recorded.sidebarVisible = sidebar->isVisible();
    }
    return recorded;
}

// Can run twice for one window: from render() before it is shown and from restoreSession() once
// the note is loaded. The geometry is set each time, the scroll position only when the note has
// its path.
void MdRoot::applyPlace(const SessionPtr &session)
{
    DocumentWindow *window = windowOf(session);
    const std::shared_ptr<RecordedWindow> place = m_pendingPlaces.value(session.get());
    if (!window || !place)
        return;
    if (!place->geometry.isEmpty())
        window->restoreGeometry(place->geometry);
    if (!session->editor->path())
        return; // the note is still loading: again once it is there
    // Removing the entry makes this the last run for the session. `place` is a shared pointer, so
    // the record can still be read below.
    m_pendingPlaces.remove(session.get());
    // After the first layout: before it the document has no height to
    // scroll in.
    QTimer::singleShot(50, window, [window, scroll = place->scroll] {
        if (EditorScreen *screen = window->editorScreen(); screen && screen->view())
            screen->view()->verticalScrollBar()->setValue(scroll);
    });
}

// Reopens the recorded windows one after another and returns whether at least one came back. With
// three records, of which one file is gone and one fails to open, the third still opens and the
// result is true.
QCoro::Task<bool> MdRoot::restoreSession()
{
    const std::shared_ptr<bool> alive = m_alive;
    bool restored = false;
    // The list is read once before the loop, so records written while windows open do not change
    // what is being restored.
    for (const RecordedWindow &recorded : readRecordedWindows(*m_settings)) {
        if (!QFileInfo(recorded.path).isFile())
            continue; // moved or deleted since: nothing to reopen
        const QList<SessionPtr> sessions = appWindows().sessions();
        // The first window is used again only while it is the sole one, has no path and needs no
        // prompt, and only until one note has been restored. Otherwise the note would take the
        // place of untitled text put back before.
        const bool reuseFirst = !restored && sessions.size() == 1 && !sessions.first()->editor->path()
                                && !appWindows().needsPrompt(sessions.first());
        const SessionPtr target = reuseFirst ? sessions.first() : appWindows().add();
        // Stored before the file is opened, because the changes this causes already look for it:
        // the handler in createSession() leaves the geometry alone when it finds the entry, and
        // describe() starts from it.
        m_pendingPlaces.insert(target.get(), std::make_shared<RecordedWindow>(recorded));
        bool failed = false;
        try {
            auto open = appWindows().openFile(recorded.path, target);
            co_await open;
        } catch (...) {
            failed = true;
        }
        if (!*alive)
            co_return restored;
        // Opening can also end without an exception and without this file in the session, so the
        // path is compared as well.
        if (failed || target->editor->path() != recorded.path) {
            m_pendingPlaces.remove(target.get());
            // A window added for this record goes away again; the first window stays for the next
            // record.
            if (!reuseFirst)
                target->window().destroy();
            continue;
        }
        if (folder_sidebar::FolderSidebarController *sidebar = target->sidebar()) {
            // The sidebar has to finish its own start before its folder is compared and replaced.
            // The session can be disposed during each wait, so that is checked every time, and it
            // ends the whole restore.
            auto ready = sidebar->ready();
            co_await ready;
            if (!*alive || target->isDisposed())
                co_return restored;
            if (!recorded.sidebarFolder.isEmpty() && sidebar->rootPath() != recorded.sidebarFolder) {
                auto folder = sidebar->openFolder(recorded.sidebarFolder);
                co_await folder;
            }
            if (!*alive || target->isDisposed())
                co_return restored;
            // There is only a toggle, so it is used just when the two states differ.
            if (sidebar->isVisible() != recorded.sidebarVisible)
                sidebar->toggleVisible();
        }
        // The note has its path now, so this also sets the scroll position and clears the pending
        // entry. If the window does not exist yet, render() does both later.
        applyPlace(target);
        restored = true;
    }
    co_return restored;
}

bool MdRoot::eventFilter(QObject *watched, QEvent *event)
{
    // A window moved or resized: the next start puts it there.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_recorder
        && qobject_cast<DocumentWindow *>(watched))
        m_recorder->schedule();
    // The event is only observed here; the base class lets it go on to the window.
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> MdRoot::restoreImageGrants()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Document windows are held back during this wait, so the limit of three seconds also bounds
    // how long the start can seem empty.
    auto restore = imageAccess().restoreGrantsAtStart(std::chrono::seconds(3));
    co_await restore; // logs its own failures and the time running out
    if (!*alive)
        co_return;
    // Must be set before render(), which returns at once without it. The question about rescued
    // notes follows because it needs a window to appear in.
    m_ready = true;
    render();
    offerRescuedNotes();
}

// Asks once about all rescued notes. Yes opens each in its own window, no dismisses them all, and
// closing the question without an answer leaves them as they are.
QCoro::Task<> MdRoot::offerRescuedNotes()
{
    const QStringList notes = editor::rescuedNotes();
    if (notes.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const SessionPtr target = appWindows().active();
    QWidget *window = target ? target->window().navigator() : nullptr;
    if (!window)
        co_return;
    auto ask = askAboutRescuedNotes(window, notes);
    const std::optional<bool> open = co_await ask;
    if (!*alive || !open)
        co_return;
    if (!*open) {
        for (const QString &note : notes)
            editor::dismissRescuedNote(note);
        co_return;
    }
    for (const QString &note : notes) {
        try {
            // Each note has its own try block, so one that fails does not keep the others from
            // opening.
            auto task = appWindows().openFileInNewWindow(note, appWindows().active());
            co_await task;
        } catch (const std::exception &) {
            // The file stays in the folder and is listed again next time.
        }
        if (!*alive)
            co_return;
    }
}

QCoro::Task<> MdRoot::offerWelcomeNote(bool openedAtLaunch)
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // takeFirstRun() stands first so that it is called even when a file was opened. The other
        // way round, the condition would skip it and a later start would still count as the first.
        if (!m_welcomeNote.takeFirstRun() || openedAtLaunch)
            co_return;
        const QList<SessionPtr> sessions = appWindows().sessions();
        if (sessions.isEmpty())
            co_return;
        const SessionPtr first = sessions.first();
        if (first->sidebar()) {
            auto ready = first->sidebar()->ready();
            co_await ready;
            // A sidebar that came up with a folder means the window is already in use, so the
            // welcome note stays away.
            if (!*alive || first->isDisposed() || first->sidebar()->rootPath())
                co_return;
        }
        if (first->editor->path())
            co_return;
        const QString path = m_welcomeNote.ensureFile(WelcomeVariant::desktop);
        const SessionPtr target = appWindows().active();
        if (!target)
            co_return;
        auto open = appWindows().openFile(path, target);
        co_await open;
    } catch (...) {
        // The window simply stays as it was.
    }
}

// Looks for the document window that received the focus and checks its note for changes made on
// disk. Dialogs and other windows match no session, and a null window means the focus left the
// application.
void MdRoot::onFocusWindowChanged(QWindow *focused)
{
    if (!focused || !m_appWindows)
        return;
    for (const SessionPtr &session : m_appWindows->sessions()) {
        DocumentWindow *window = windowOf(session);
        if (window && window->windowHandle() == focused) {
            m_appWindows->checkForExternalChange(session);
            return;
        }
    }
}

void MdRoot::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Once the end has begun, the quit and signal paths do their own writing, and a change of
    // focus must not start another save or check.
    if (!m_appWindows || m_ending)
        return;
    if (state == Qt::ApplicationActive)
        m_appWindows->checkAllForExternalChanges();
    else
        m_appWindows->saveAll();
}

// Asks the registry whether the application may end. An exception leaves mayExit false, so a
// failed question keeps the application running.
QCoro::Task<> MdRoot::requestQuit()
{
    // A second request while the question is open is dropped. The flag is cleared after the
    // answer, so a user who cancelled can ask again.
    if (std::exchange(m_quitting, true))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    bool mayExit = false;
    try {
        auto confirm = appWindows().confirmQuit();
        mayExit = co_await confirm;
    } catch (...) {
    }
    if (!*alive)
        co_return;
    m_quitting = false;
    if (mayExit) {
        m_ending = true;
        // The windows are recorded before quit() begins to close them, and the stopped recorder
        // then ignores their closing. Otherwise the next start would find a shorter list.
        m_recorder->recordNow();
        m_recorder->stop();
        // Every untitled window was saved or let go by the user.
        m_untitled->forgetAll();
        m_settings->sync();
        QCoreApplication::quit();
    }
}

void MdRoot::onCommitDataRequest(QSessionManager &)
{
    // The session manager waits for this call only: the writes are awaited
    // here, in a loop of their own.
    if (!m_appWindows)
        return;
    QEventLoop loop;
    bool done = false;
    // The coroutine gets pointers to locals of this function. They stay valid because the function
    // does not return before `done` is set.
    [](MdRoot *root, QEventLoop *loop, bool *done) -> QCoro::Task<> {
        for (const SessionPtr &session : root->appWindows().sessions())
            session->rawSource().exit();
        try {
            auto save = root->appWindows().saveAll();
            co_await save;
        } catch (...) {
        }
        // The session may end the process right after this call.
        root->appWindows().rescueUnsaved();
        *done = true;
        loop->quit();
    }(this, &loop, &done);
    // The coroutine can finish without ever waiting. Its quit() then came before exec() and has no
    // effect, and the loop would run without end; the flag avoids entering it.
    if (!done)
        loop.exec();
    // Untitled text has no file: its copy must be on disk when the session
    // ends, and so must the windows to reopen.
    if (m_untitled)
        m_untitled->flush();
    if (m_recorder)
        m_recorder->recordNow();
    m_settings->sync();
}

QCoro::Task<> MdRoot::saveAndEnd(int signal)
{
    // Also true once a quit was confirmed, so a signal arriving after that ends the process
    // without another save.
    if (std::exchange(m_ending, true)) {
        // Asked twice: the sender insists.
        TerminationSignals::endWith(signal);
        co_return;
    }
    for (const SessionPtr &session : appWindows().sessions())
        session->rawSource().exit();
    try {
        auto save = appWindows().saveAll();
        co_await save;
    } catch (...) {
    }
    // Flushed and not forgotten, unlike in requestQuit(): nobody was asked about the untitled
    // text, so the next start has to bring it back.
    if (m_untitled)
        m_untitled->flush();
    // What could not be written to its note (a conflict, a read-only note, a
    // folder that is gone, a full disk) still must not end with the process.
    appWindows().rescueUnsaved();
    if (m_recorder) {
        m_recorder->recordNow();
        m_recorder->stop();
    }
    // The last step before the process ends, as QSettings otherwise writes its changes later from
    // the event loop.
    m_settings->sync();
    TerminationSignals::endWith(signal);
}

// Takes the parts down from the outside in: signals, recorder, windows, menus, commands and then
// the registry. Each step allows for a part that was never created, so it also works when start()
// did not run.
void MdRoot::dispose()
{
    disconnect(qApp, nullptr, this, nullptr);
    // Windows torn down with the root were not closed by the user: their
    // untitled text stays kept for the next start.
    if (m_untitled && m_appWindows)
        disconnect(m_appWindows.get(), nullptr, m_untitled, nullptr);
    // Stopped before the windows are deleted, so their going does not replace the recorded list.
    if (m_recorder)
        m_recorder->stop();
    // The windows hold plain pointers to the registry and the image access controller, so they go
    // while both still exist.
    for (const QPointer<DocumentWindow> &window : std::as_const(m_windows))
        delete window.data();
    m_windows.clear();
    if (m_menus)
        m_menus->dispose();
    m_menus.reset();
    m_commands.reset();
    m_finder.reset();
    m_nativeFileOpen.reset();
    if (m_appWindows)
        m_appWindows->dispose();
    m_appWindows.reset();
    m_imageAccess.reset();
    // Reset after the registry, whose callback calls recentFiles(); a call after this line would
    // create the controller anew.
    m_recentFiles.reset();
}

} // namespace nobrel::app
