// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QStackedWidget;

namespace nobrel::images {
class ImageAccessController;
class ImageAccessOnOpen;
} // namespace nobrel::images

namespace nobrel::native {
class NativeFinder;
}

namespace nobrel::app {

class CountModeController;
class EditorScreen;
class GutterWidthController;
class ShowSourceLineBreaksController;
class NoteFontController;
class FocusModeController;
class SpellCheckingController;
class RawSourceScreen;
class ThemeController;

/// What one native window shows: the places of the folder sidebar, the top
/// strip and the find bar (empty for now), the notices of a failed save and
/// of a read-only note, and the document, as the editor or as its Markdown
/// source. It keeps the title in step with the file, looks for changes on
/// disk when the user clicks into it, asks about a conflict as soon as the
/// editor raises one, and shows why a file could not be opened.
///
/// View state only: the controllers belong to the session. The window's
/// frame (title bar, close, minimise, maximise) is the desktop's.
class DocumentWindow : public QMainWindow
{
    Q_OBJECT
public:
    struct Preferences
    {
        ThemeController *theme = nullptr;
        GutterWidthController *gutterWidth = nullptr;
        CountModeController *countMode = nullptr;
        /// The note's font and the text zoom; null: the desktop's font.
        NoteFontController *noteFont = nullptr;
        /// The file popover's tags; null shows them as unavailable.
        std::shared_ptr<native::NativeFinder> finder;
        /// Null: wrapped source lines flow.
        ShowSourceLineBreaksController *sourceLineBreaks = nullptr;
        /// Null: no focus mode.
        FocusModeController *focusMode = nullptr;
        /// Null: no spelling marks.
        SpellCheckingController *spelling = nullptr;
    };

    /// How long a change between light and dark takes on screen.
    static constexpr int themeFadeMs = 200;

    DocumentWindow(SessionPtr session, AppWindows *windows, Preferences preferences,
                   images::ImageAccessController *imageAccess, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    const SessionPtr &session() const { return m_session; }
    /// "document-window-" and a number unique in the process.
    const QString &windowId() const { return m_windowId; }
    EditorScreen *editorScreen() const { return m_editorScreen; }
    RawSourceScreen *rawSourceScreen() const { return m_rawScreen; }
    /// The file name, or "Untitled".
    QString windowTitleText() const;

    /// Awaits `open`; a file error is shown in the window as "Couldn’t open
    /// the file" and the window keeps its document.
    QCoro::Task<> guardedOpen(QCoro::Task<> open);
    /// Shows why a file was not opened, as "Couldn’t open the file"; a window
    /// not shown yet (a file named at start-up) shows it once it appears.
    void showOpenFailure(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCaretIfNone();
    void syncTitle();
    /// The title's modified marker follows the edits waiting for a save.
    void syncModified();
    void crossFadeTheme();
    void syncMainArea();
    void focusMainArea();
    /// The outline's heading at the top of the view, the keyboard in the note.
    void revealAtTop(const QString &blockId);
    void syncFindBar();
    /// The first block on screen when the caret is not; none otherwise.
    std::optional<int> topVisibleBlock() const;
    void syncNotices();
    /// The kept copies of cut-off saves not dismissed yet.
    QStringList pendingRecoveredCopies() const;
    void onConflictChanged();
    void onPointerDown();
    QCoro::Task<> retrySave();
    QCoro::Task<> saveDeletedNoteAgain();

    SessionPtr m_session;
    QPointer<AppWindows> m_windows;
    Preferences m_preferences;
    QString m_windowId;
    std::optional<QElapsedTimer> m_lastExternalCheck;
    std::optional<QString> m_pendingOpenFailure;
    QTimer *m_modifiedCheck = nullptr;

    QWidget *m_sidebarSlot = nullptr;
    QWidget *m_topStripSlot = nullptr;
    QWidget *m_findBarSlot = nullptr;
    QWidget *m_saveNotice = nullptr;
    QLabel *m_saveNoticeText = nullptr;
    QLabel *m_readOnlyNotice = nullptr;
    QWidget *m_mergedNotice = nullptr;
    QLabel *m_mergedNoticeText = nullptr;
    QWidget *m_deletedNotice = nullptr;
    QLabel *m_deletedNoticeText = nullptr;
    QWidget *m_repairedNotice = nullptr;
    QLabel *m_repairedNoticeText = nullptr;
    /// The completed note's earlier text whose band the user dismissed.
    std::optional<QString> m_dismissedRepair;
    QWidget *m_recoveredNotice = nullptr;
    QLabel *m_recoveredNoticeText = nullptr;
    /// The kept copies the user has seen and dismissed.
    QSet<QString> m_dismissedCopies;
    QStackedWidget *m_main = nullptr;
    EditorScreen *m_editorScreen = nullptr;
    RawSourceScreen *m_rawScreen = nullptr;
    images::ImageAccessOnOpen *m_imageAccessCheck = nullptr;
};

} // namespace nobrel::app
