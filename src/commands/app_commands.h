// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "commands/command_window.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace nobrel::recent_files {
class RecentFilesController;
}

namespace nobrel::commands {

/// The edit items of the menu: the first seven act on a focused text field
/// when there is one, all of them on the active document otherwise.
enum class EditAction {
    undo,
    redo,
    cut,
    copy,
    paste,
    pastePlainText,
    selectAll,
    bold,
    italic,
    strikethrough,
    taskList,
    inlineCode,
    paragraph,
    heading1,
    heading2,
    heading3,
    heading4,
    heading5,
    heading6,
    insertTable,
    insertRowAbove,
    insertRowBelow,
    insertColumnLeft,
    insertColumnRight,
    deleteRow,
    deleteColumn,
    deleteTable,
    alignColumnLeft,
    alignColumnCenter,
    alignColumnRight,
};

/// Where an export goes: the chosen file and which of the offered kinds
/// (the name filters, in the order given) was chosen.
struct ExportTarget
{
    QString path;
    int kind = 0;
};

/// The appearance modes as the theme preference stores them.
enum class AppearanceMode {
    light,
    dark,
    system
};

/// Spell checking as the Edit > Spelling menu sees it; every function may
/// be empty (then there is no spell checking).
struct SpellingCollaborators
{
    std::function<bool()> hasDictionary;
    std::function<bool()> enabled;
    std::function<void(bool)> setEnabled;
    /// The installed dictionaries: descriptions to codes.
    std::function<QMap<QString, QString>()> languages;
    std::function<QString()> language;
    std::function<void(const QString &code)> setLanguage;
};

/// What the commands need from the rest of the application, all given by the
/// application root. Pickers get the window they belong to (may be null).
struct AppCommandsCollaborators
{
    using Picker = std::function<QCoro::Task<std::optional<QString>>(QWidget *window)>;

    ActiveWindow activeWindow;
    /// May be null (Open Recent then lists nothing).
    recent_files::RecentFilesController *recentFiles = nullptr;
    std::function<AppearanceMode()> appearance;
    std::function<void(AppearanceMode)> setAppearance;
    /// Whether saving copies unedited blocks as the file had them.
    std::function<bool()> keepsUntouchedMarkdown;
    std::function<void(bool)> setKeepsUntouchedMarkdown;
    /// Whether wrapped source lines are drawn as line breaks.
    std::function<bool()> showsSourceLineBreaks;
    std::function<void(bool)> setShowsSourceLineBreaks;
    /// Whether the windows dim all but the caret's block and keep the
    /// caret's line in the middle.
    std::function<bool()> focusMode;
    std::function<void(bool)> setFocusMode;
    SpellingCollaborators spelling;
    Picker openPicker;
    Picker folderChooser;
    Picker savePicker;
    /// The save panel of an export, starting at `suggested`, offering the
    /// `kinds` as name filters; none when cancelled. Null: Qt's own panel.
    std::function<QCoro::Task<std::optional<ExportTarget>>(QWidget *window, QString suggested, QStringList kinds)>
        exportPicker;
    /// Chooses a printer for `printer`; false when cancelled. Null: the
    /// desktop's print dialog.
    std::function<QCoro::Task<bool>(QWidget *window, QPrinter *printer)> printerChooser;
    /// Shows a file in the desktop's file manager; failures reach the caller.
    std::function<QCoro::Task<>(QString path)> revealInFileManager;
    /// The welcome note's path, written first when missing; may throw.
    std::function<QString()> welcomeNotePath;
    std::function<QString()> applicationSupportPath;
    QUrl supportPage;
    /// The desktop's handler for an address; true when it took it.
    std::function<bool(const QUrl &)> openUrl;
    /// The application's exit request.
    std::function<void()> quit;
    /// Shows the preferences window next to `window` (may be null).
    std::function<void(QWidget *window)> showPreferences;
    /// Changes the text zoom of every window by `steps` (0: back to 100%).
    std::function<void(int steps)> zoomText;
    /// Whether Nobrel runs in a sandbox (Flatpak, Snap), where folders need
    /// granting; outside one the item that grants them is left out.
    bool sandboxed = false;
};

/// The table of the application's commands. Each acts on the window that is
/// active when it runs (never the one of the moment the menu was built) and
/// does nothing without a window. Asynchronous commands may overlap; the
/// window registry guards overlapping opens and closes.
///
/// Application state: none of its own beyond the collaborators.
class AppCommands : public QObject
{
    Q_OBJECT
public:
    explicit AppCommands(AppCommandsCollaborators collaborators, QObject *parent = nullptr);
    ~AppCommands() override;

    const AppCommandsCollaborators &collaborators() const { return m_c; }
    /// Tests replace the pickers and the URL opener here.
    AppCommandsCollaborators &collaborators() { return m_c; }
    std::shared_ptr<CommandWindow> activeWindow() const;
    std::shared_ptr<editor::EditorController> activeEditor() const;
    /// The active window's find state; none without a window or in raw
    /// source mode.
    editor::FindController *activeFind() const;

    // --- File -----------------------------------------------------------------

    /// A new empty document at a chosen path, in the active window.
    QCoro::Task<> newFile();
    QCoro::Task<> newWindow();
    QCoro::Task<> openFile();
    QCoro::Task<> openRecent(QString id);
    QCoro::Task<> clearRecent();
    QCoro::Task<> openFolder();
    QCoro::Task<> grantFileAccess();
    QCoro::Task<> welcomeNote();
    void toggleSidebar();
    void toggleRawSource();
    QCoro::Task<> save();
    QCoro::Task<> saveAs();
    QCoro::Task<> showInFileManager();
    /// The active note as a standalone HTML page, its images linked or
    /// embedded as chosen in the save panel.
    QCoro::Task<> exportHtml();
    /// The active note as a PDF in the light look, with a progress dialog
    /// that can stop it.
    QCoro::Task<> exportPdf();
    /// The active note through the desktop's print dialog.
    QCoro::Task<> print();
    QCoro::Task<> closeWindow();
    void quit();

    // --- Edit -----------------------------------------------------------------

    /// Sends `action` to a focused text field of the active window, or to
    /// its document.
    void edit(EditAction action);
    /// Whether `edit(action)` would do anything now (the menu greys out the
    /// items that would not).
    bool canEdit(EditAction action) const;
    /// The active window shows a note that has a file.
    bool activeHasFile() const;
    void showPreferences();
    void zoomText(int steps);
    void find();
    void findNext();
    void findPrevious();
    void useSelectionForFind();
    void replace();
    bool keepsUntouchedMarkdown() const;
    void toggleKeepUntouchedMarkdown();
    /// Inserts or edits the link at the selection through the link dialog.
    QCoro::Task<> editLink();
    /// Asks for the rows and columns of a new table and inserts it at the
    /// selection; nothing in a table, a text field or a read-only note.
    QCoro::Task<> insertTable();

    // --- View, Window, Help -----------------------------------------------------
    bool showsSourceLineBreaks() const;
    void toggleSourceLineBreaks();
    bool focusMode() const;
    void toggleFocusMode();

    void setAppearance(AppearanceMode mode);
    AppearanceMode appearance() const;
    void minimize();
    /// Maximises the active window, or gives it its size back.
    void zoom();
    /// The active window fills the screen, or leaves full screen.
    void toggleFullScreen();
    void bringAllToFront();
    /// Opens Nobrel's folder in the user's data folder in the file manager.
    void showApplicationSupportFolder();
    void openSupportPage();
    void about();

    /// The message shown for a failed open: the system's message of a file
    /// error, else the error's own text.
    static QString failureMessage(const std::exception &error);
    /// Flatpak or Snap.
    static bool runsSandboxed();

private:
    QCoro::Task<> showOpenRecentFailure(std::shared_ptr<CommandWindow> window, QString name, QString message);

    AppCommandsCollaborators m_c;
};

/// The dialog and log texts of the commands, exactly as shown.
namespace command_texts {
QString newWindowFailedTitle();
/// "Can’t open “name”".
QString cantOpenTitle(const QString &name);
QString movedOrDeleted();
QString aboutTitle();
} // namespace command_texts

} // namespace nobrel::commands
