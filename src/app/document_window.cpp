// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/document_window.h"

#include "app/editor_screen.h"
#include "app/image_access_dialogs.h"
#include "app/preferences.h"
#include "app/raw_source_screen.h"
#include "app/window_dialogs.h"
#include "base/file_system_error.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "find_bar/find_bar.h"
#include "folder_sidebar/folder_sidebar_view.h"
#include "framework/view/document_view.h"
#include "images/image_access_flow.h"
#include "images/remote_images_band.h"
#include "markdown/markdown_writer.h"
#include "storage/unfinished_save.h"
#include "top_strip/top_strip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace nobrel::app {

namespace {

int g_windowCounter = 0;

/// Clicks closer together than this look at the disk only once.
constexpr qint64 kPointerCheckIntervalMs = 2000;

/// How often a title marked modified looks whether the save happened.
constexpr int kModifiedCheckMs = 200;

QWidget *emptySlot(const QString &name, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(name);
    slot->hide();
    return slot;
}

/// A band above the document that tells something about the note, with a
/// text and then the buttons of what the user can do about it.
QFrame *noticeBand(const QString &name, QLabel *&text, QWidget *parent)
{
    auto *band = new QFrame(parent);
    band->setObjectName(name);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::AlternateBase);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 8, 16, 8);
    text = new QLabel(band);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return band;
}

QPushButton *noticeButton(QFrame *band, const QString &label, const QString &name)
{
    auto *button = new QPushButton(label, band);
    button->setObjectName(name);
    band->layout()->addWidget(button);
    return button;
}

QString saveNoticeText(const QString &name, const QString &reason)
{
    return QStringLiteral("Couldn’t save “%1”: %2. Your changes are still here: try again, or use Save As… to keep "
                          "them somewhere else.")
        .arg(name, reason);
}

QString untitled()
{
    return QStringLiteral("Untitled");
}

// Kept out of the coroutines: GCC 12 cannot compile QStringLiteral there.
void showOpenFailed(QWidget *window, const QString &message)
{
    showMessageDialog(window, texts::openFailedTitle(), message);
}

} // namespace

DocumentWindow::DocumentWindow(SessionPtr session, AppWindows *windows, Preferences preferences,
                               images::ImageAccessController *imageAccess, QWidget *parent)
    : QMainWindow(parent), m_session(std::move(session)), m_windows(windows), m_preferences(preferences),
      m_windowId(QStringLiteral("document-window-%1").arg(++g_windowCounter))
{
    setObjectName(m_windowId);
    if (auto *handle = qobject_cast<RegularWindowHandle *>(&m_session->window()))
        handle->attach(this);
    editor::EditorController &editor = *m_session->editor;

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (folder_sidebar::FolderSidebarController *sidebar = m_session->sidebar()) {
        auto *view = new folder_sidebar::FolderSidebarView(*sidebar, central);
        view->setCurrentPath(editor.path());
        connect(&editor, &editor::EditorController::changed, view,
                [view, controller = m_session->editor] { view->setCurrentPath(controller->path()); });
        connect(view, &folder_sidebar::FolderSidebarView::openRequested, this, [this](const QString &path) {
            if (m_windows)
                guardedOpen(m_windows->openFile(path, m_session));
        });
        connect(view, &folder_sidebar::FolderSidebarView::openInNewWindowRequested, this, [this](const QString &path) {
            if (m_windows)
                guardedOpen(m_windows->openFileInNewWindow(path, m_session));
        });
        // The panel shows only while its controller says so (hidden until
        // the stored state is loaded, and by default).
        view->setVisible(sidebar->isVisible());
        connect(sidebar, &folder_sidebar::FolderSidebarController::changed, view,
                [view, sidebar] { view->setVisible(sidebar->isVisible()); });
        m_sidebarSlot = view;
    } else {
        m_sidebarSlot = emptySlot(QStringLiteral("sidebar-slot"), central);
    }
    row->addWidget(m_sidebarSlot);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);

    top_strip::TopStripInputs strip;
    strip.editor = m_session->editor;
    strip.sidebar = m_session->sidebar();
    strip.rawSource = &m_session->rawSource();
    if (CountModeController *counts = m_preferences.countMode)
        strip.countMode = {[counts] { return counts->mode(); }, [counts](CountMode mode) { counts->setMode(mode); }};
    strip.finder = m_preferences.finder;
    strip.toggleRawSource = [this] { m_session->rawSource().toggle(); };
    strip.toggleSidebar = [this] {
        if (folder_sidebar::FolderSidebarController *sidebar = m_session->sidebar())
            sidebar->toggleVisible();
    };
    strip.revealAtTop = [this](const QString &blockId) { revealAtTop(blockId); };
    auto *topStrip = new top_strip::TopStrip(std::move(strip), central);
    if (CountModeController *counts = m_preferences.countMode)
        connect(counts, &CountModeController::changed, topStrip, &top_strip::TopStrip::countModeChanged);
    m_topStripSlot = topStrip;
    column->addWidget(m_topStripSlot);

    auto *saveNotice = noticeBand(QStringLiteral("save-failed-notice"), m_saveNoticeText, central);
    m_saveNotice = saveNotice;
    auto *retry = noticeButton(saveNotice, QStringLiteral("Try Again"), QStringLiteral("save-retry"));
    auto *saveAs = noticeButton(saveNotice, QStringLiteral("Save As…"), QStringLiteral("save-as"));
    connect(retry, &QPushButton::clicked, this, [this] { retrySave(); });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        if (m_windows)
            m_windows->saveAs(m_session);
    });
    column->addWidget(m_saveNotice);

    m_readOnlyNotice = new QLabel(QStringLiteral("This note is read-only: changes to it can’t be saved. Use Save As… "
                                                 "to keep an editable copy."),
                                  central);
    m_readOnlyNotice->setObjectName(QStringLiteral("read-only-notice"));
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->setContentsMargins(16, 8, 16, 8);
    m_readOnlyNotice->setAutoFillBackground(true);
    m_readOnlyNotice->setBackgroundRole(QPalette::AlternateBase);
    column->addWidget(m_readOnlyNotice);

    // Another program's change was merged into the unsaved edits.
    auto *mergedNotice = noticeBand(QStringLiteral("merged-notice"), m_mergedNoticeText, central);
    m_mergedNotice = mergedNotice;
    m_mergedNoticeText->setText(QStringLiteral("Merged changes made outside Nobrel"));
    auto *undoMerge = noticeButton(mergedNotice, QStringLiteral("Undo"), QStringLiteral("merged-undo"));
    auto *mergedDismiss = noticeButton(mergedNotice, QStringLiteral("Dismiss"), QStringLiteral("merged-dismiss"));
    connect(undoMerge, &QPushButton::clicked, this, [this] { m_session->editor->undoMerge(); });
    connect(mergedDismiss, &QPushButton::clicked, this, [this] {
        m_session->editor->acceptMerge();
        focusMainArea();
    });
    column->addWidget(m_mergedNotice);

    // The note was deleted while open: the window holds its only copy.
    auto *deletedNotice = noticeBand(QStringLiteral("deleted-notice"), m_deletedNoticeText, central);
    m_deletedNotice = deletedNotice;
    auto *saveAgain = noticeButton(deletedNotice, QStringLiteral("Save Again"), QStringLiteral("deleted-save-again"));
    auto *deletedSaveAs = noticeButton(deletedNotice, QStringLiteral("Save As…"), QStringLiteral("deleted-save-as"));
    connect(saveAgain, &QPushButton::clicked, this, [this] { saveDeletedNoteAgain(); });
    connect(deletedSaveAs, &QPushButton::clicked, this, [this] {
        if (m_windows)
            m_windows->saveAs(m_session);
    });
    column->addWidget(m_deletedNotice);

    // A save cut off in an earlier session was completed when the note was
    // opened; what the note held before is kept, and one click away.
    auto *repairedNotice = noticeBand(QStringLiteral("repaired-save-notice"), m_repairedNoticeText, central);
    m_repairedNotice = repairedNotice;
    auto *showPrevious =
        noticeButton(repairedNotice, QStringLiteral("Show Previous Text"), QStringLiteral("repaired-show-previous"));
    auto *repairedDismiss = noticeButton(repairedNotice, QStringLiteral("Dismiss"), QStringLiteral("repaired-dismiss"));
    connect(showPrevious, &QPushButton::clicked, this, [this] {
        if (const auto &previous = m_session->editor->unfinishedSaveRepair().previousText; previous && m_windows)
            guardedOpen(m_windows->openFileInNewWindow(*previous, m_session));
    });
    connect(repairedDismiss, &QPushButton::clicked, this, [this] {
        m_dismissedRepair = m_session->editor->unfinishedSaveRepair().previousText;
        syncNotices();
        focusMainArea();
    });
    column->addWidget(m_repairedNotice);

    // Copies kept from cut-off saves that are newer than the note: shown at
    // every open until the user dismisses them.
    auto *recoveredNotice = noticeBand(QStringLiteral("recovered-save-notice"), m_recoveredNoticeText, central);
    m_recoveredNotice = recoveredNotice;
    m_recoveredNoticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *openCopy = noticeButton(recoveredNotice, QStringLiteral("Open Copy"), QStringLiteral("recovered-open"));
    auto *showFolder =
        noticeButton(recoveredNotice, QStringLiteral("Show Folder"), QStringLiteral("recovered-show-folder"));
    auto *dismiss = noticeButton(recoveredNotice, QStringLiteral("Dismiss"), QStringLiteral("recovered-dismiss"));
    connect(openCopy, &QPushButton::clicked, this, [this] {
        const QStringList copies = pendingRecoveredCopies();
        if (!copies.isEmpty() && m_windows)
            guardedOpen(m_windows->openFileInNewWindow(copies.first(), m_session));
    });
    connect(showFolder, &QPushButton::clicked, this, [this] {
        const QStringList copies = pendingRecoveredCopies();
        if (!copies.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(copies.first()).absolutePath()));
    });
    connect(dismiss, &QPushButton::clicked, this, [this] {
        const auto &path = m_session->editor->path();
        for (const QString &copy : pendingRecoveredCopies()) {
            if (path)
                editor::dismissRecoveredCopy(copy, *path);
            m_dismissedCopies.insert(copy);
        }
        syncNotices();
        focusMainArea();
    });
    column->addWidget(m_recoveredNotice);

    if (imageAccess)
        column->addWidget(new images::RemoteImagesBand(m_session->editor, &imageAccess->remoteImages(), central));

    m_findBarSlot = new find_bar::FindBar(m_session->find(), editor, central);
    column->addWidget(m_findBarSlot);

    m_main = new QStackedWidget(central);
    m_editorScreen = new EditorScreen(m_session->editor, imageAccess, m_main);
    m_rawScreen = new RawSourceScreen(m_session->rawSource(), m_main);
    // The counts follow the raw text while it is edited, not only on save.
    connect(m_rawScreen, &QPlainTextEdit::textChanged, topStrip, &top_strip::TopStrip::scheduleRecount);
    m_editorScreen->setFindController(&m_session->find());
    m_main->addWidget(m_editorScreen);
    m_main->addWidget(m_rawScreen);
    column->addWidget(m_main, 1);
    setCentralWidget(central);
    resize(900, 800);

    if (ThemeController *theme = m_preferences.theme)
        connect(theme, &ThemeController::brightnessAboutToChange, this, &DocumentWindow::crossFadeTheme);
    if (NoteFontController *font = m_preferences.noteFont) {
        m_editorScreen->setNoteFont(font->noteFont());
        m_editorScreen->setZoomAction([font](int steps) { font->zoomBy(steps); });
        connect(font, &NoteFontController::changed, this,
                [this, font] { m_editorScreen->setNoteFont(font->noteFont()); });
    }
    if (GutterWidthController *gutter = m_preferences.gutterWidth) {
        m_editorScreen->setGutterWidth(gutter->width());
        m_editorScreen->setWidthChangeAction([gutter](qreal width) { gutter->setWidth(width); });
        connect(gutter, &GutterWidthController::changed, this,
                [this, gutter] { m_editorScreen->setGutterWidth(gutter->width()); });
    }
    if (ShowSourceLineBreaksController *breaks = m_preferences.sourceLineBreaks) {
        m_editorScreen->setShowSourceLineBreaks(breaks->enabled());
        connect(breaks, &ShowSourceLineBreaksController::changed, this,
                [this, breaks] { m_editorScreen->setShowSourceLineBreaks(breaks->enabled()); });
    }
    if (FocusModeController *focus = m_preferences.focusMode) {
        m_editorScreen->setFocusMode(focus->enabled());
        connect(focus, &FocusModeController::changed, this,
                [this, focus] { m_editorScreen->setFocusMode(focus->enabled()); });
    }
    if (SpellCheckingController *spelling = m_preferences.spelling)
        m_editorScreen->setSpellChecker(spelling->checker());

    connect(&editor, &editor::EditorController::changed, this, [this] {
        syncTitle();
        syncNotices();
        placeCaretIfNone();
    });
    connect(&editor, &editor::EditorController::saveErrorChanged, this, &DocumentWindow::syncNotices);
    // An edit marks the title at once. The controller reports no change
    // when a save clears the mark, so while it is shown the window looks
    // again now and then.
    m_modifiedCheck = new QTimer(this);
    m_modifiedCheck->setInterval(kModifiedCheckMs);
    connect(m_modifiedCheck, &QTimer::timeout, this, &DocumentWindow::syncModified);
    connect(&editor, &editor::EditorController::formattingStateChanges, this, &DocumentWindow::syncModified);
    connect(&editor, &editor::EditorController::conflictChanged, this, &DocumentWindow::onConflictChanged);
    connect(&m_session->rawSource(), &editor::RawSourceController::changed, this, &DocumentWindow::syncMainArea);
    connect(&m_session->find(), &editor::FindController::visibleChanged, this, [this](bool visible) {
        syncFindBar();
        // Closing the bar hands the typing back to the document; opening it
        // leaves the focus to the bar's own field.
        if (!visible)
            focusMainArea();
    });

    // Every press anywhere in the window is seen, also those controls take.
    qApp->installEventFilter(this);

    if (imageAccess) {
        m_imageAccessCheck = new images::ImageAccessOnOpen(m_session->editor, imageAccess, imageAccessWindow(this),
                                                           &editor.frameScheduler(), {}, this);
    }
    placeCaretIfNone();
    syncNotices();
    syncMainArea();
    // The title is set once the window's first frame is up.
    QTimer::singleShot(0, this, &DocumentWindow::syncTitle);
    syncTitle();
}

DocumentWindow::~DocumentWindow()
{
    qApp->removeEventFilter(this);
}

QString DocumentWindow::windowTitleText() const
{
    const auto &path = m_session->editor->path();
    return path ? QFileInfo(*path).fileName() : untitled();
}

void DocumentWindow::placeCaretIfNone()
{
    // A document loaded or reloaded (another program changed the file, the
    // user took the disk's version) comes without a caret; typing must go
    // on working without a click first.
    editor::EditorController &editor = *m_session->editor;
    if (!editor.selection() && editor.document().blockCount() > 0)
        editor.goToNode(editor.document().blockAt(0)->id());
}

void DocumentWindow::crossFadeTheme()
{
    QWidget *content = centralWidget();
    if (!isVisible() || !content)
        return;
    // A picture of the old colours over the content, fading out while the
    // new ones are drawn beneath it.
    auto *cover = new QLabel(content);
    cover->setObjectName(QStringLiteral("theme-cross-fade"));
    cover->setPixmap(content->grab());
    cover->setGeometry(content->rect());
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(opacity);
    cover->show();
    cover->raise();
    auto *fade = new QPropertyAnimation(opacity, "opacity", cover);
    fade->setDuration(themeFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

void DocumentWindow::syncTitle()
{
    // "NAME — Nobrel", as desktop programs name their windows; "[*]" is
    // where Qt draws the modified marker while edits wait to be saved.
    m_session->window().setTitle(windowTitleText() + QStringLiteral("[*] — Nobrel"));
    syncModified();
}

void DocumentWindow::syncModified()
{
    const bool dirty = m_session->editor->isDirty();
    setWindowModified(dirty);
    if (dirty && !m_modifiedCheck->isActive())
        m_modifiedCheck->start();
    else if (!dirty)
        m_modifiedCheck->stop();
}

void DocumentWindow::syncMainArea()
{
    const bool raw = m_session->rawSource().isActive();
    m_rawScreen->setDocumentReadOnly(m_session->editor->isReadOnly());
    if (raw) {
        // Shown first: a text field that is not on screen cannot scroll to
        // its cursor, and the source would open at the top instead of at
        // the place the note was at.
        const bool entering = m_main->currentWidget() != m_rawScreen;
        const std::optional<int> topBlock = entering ? topVisibleBlock() : std::nullopt;
        m_main->setCurrentWidget(m_rawScreen);
        m_rawScreen->load();
        if (topBlock) {
            // The note was scrolled away from its caret: the source opens at
            // what was on screen, its caret left where it is.
            // After the field's first layout on screen, which would scroll
            // back to its cursor.
            const int offset = editor::approximateMarkdownOffsetForNodeIndex(m_session->editor->document(), *topBlock);
            QTimer::singleShot(0, m_rawScreen, [raw = m_rawScreen, offset] {
                QTextCursor at(raw->document());
                at.setPosition(qBound(0, offset, raw->document()->characterCount() - 1));
                // A plain text field scrolls by lines: its value is the
                // first line shown.
                raw->verticalScrollBar()->setValue(at.blockNumber());
            });
        } else if (entering) {
            m_rawScreen->centerCursor();
        }
    } else {
        m_main->setCurrentWidget(m_editorScreen);
    }
    focusMainArea();
    syncFindBar();
}

void DocumentWindow::revealAtTop(const QString &blockId)
{
    framework::DocumentView *view = m_editorScreen->view();
    if (m_session->rawSource().isActive() || !view)
        return;
    view->setFocus(Qt::OtherFocusReason);
    // Laying out the blocks above corrects their estimated heights, which
    // moves the heading; a few rounds settle where it really is.
    QScrollBar *bar = view->verticalScrollBar();
    for (int round = 0; round < 3; ++round) {
        const std::optional<QRectF> rect = view->blockRect(blockId);
        if (!rect || bar->value() == qRound(rect->top()))
            return;
        bar->setValue(qRound(rect->top()));
    }
}

std::optional<int> DocumentWindow::topVisibleBlock() const
{
    // None while the caret is on screen: then the caret is the place.
    framework::DocumentView *view = m_editorScreen->view();
    const editor::EditorController &editor = *m_session->editor;
    if (!view || !view->isVisible())
        return std::nullopt;
    const qreal top = view->verticalScrollBar()->value();
    const qreal bottom = top + view->viewport()->height();
    if (const auto &selection = editor.selection()) {
        if (const std::optional<QRectF> caret = view->blockRect(selection->extent.blockId);
            caret && caret->bottom() > top && caret->top() < bottom)
            return std::nullopt;
    }
    const framework::EditorDocument &document = editor.document();
    for (int i = 0; i < document.blockCount(); ++i) {
        const std::optional<QRectF> rect = view->blockRect(document.blockAt(i)->id());
        if (rect && rect->bottom() > top)
            return i;
    }
    return std::nullopt;
}

void DocumentWindow::syncFindBar()
{
    // The find bar shows while find is open, never over raw source.
    m_findBarSlot->setVisible(!m_session->rawSource().isActive() && m_session->find().isVisible());
}

void DocumentWindow::focusMainArea()
{
    if (m_session->rawSource().isActive())
        m_rawScreen->setFocus();
    else if (m_editorScreen->view())
        m_editorScreen->view()->setFocus();
}

void DocumentWindow::syncNotices()
{
    const editor::EditorController &editor = *m_session->editor;
    if (editor.saveError()) {
        m_saveNoticeText->setText(saveNoticeText(windowTitleText(), *editor.saveError()));
        m_saveNotice->show();
    } else {
        m_saveNotice->hide();
    }
    m_readOnlyNotice->setVisible(editor.isReadOnly() && editor.path());
    m_mergedNotice->setVisible(editor.hasMergedOutsideChange());
    if (editor.isNoteGone() && editor.path()) {
        m_deletedNoticeText->setText(QStringLiteral("“%1” was deleted").arg(windowTitleText()));
        m_deletedNotice->show();
    } else {
        m_deletedNotice->hide();
    }
    const editor::UnfinishedSaveRepair &repair = editor.unfinishedSaveRepair();
    if (repair.previousText && repair.previousText != m_dismissedRepair) {
        m_repairedNoticeText->setText(
            QStringLiteral("“%1” was completed from a save that was cut off in an earlier session. What the file "
                           "held before is kept.")
                .arg(windowTitleText()));
        m_repairedNotice->show();
    } else {
        m_repairedNotice->hide();
    }
    const QStringList copies = pendingRecoveredCopies();
    if (!copies.isEmpty()) {
        m_recoveredNoticeText->setText(
            QStringLiteral("A save of “%1” was cut off in an earlier session. What it was writing is kept as the "
                           "hidden file “%2” in the same folder: compare it with the note if something is missing.")
                .arg(windowTitleText(), QFileInfo(copies.first()).fileName()));
        m_recoveredNotice->show();
    } else {
        m_recoveredNotice->hide();
    }
    m_rawScreen->setDocumentReadOnly(editor.isReadOnly());
}

QStringList DocumentWindow::pendingRecoveredCopies() const
{
    QStringList copies;
    for (const QString &copy : m_session->editor->unfinishedSaveRepair().recoveredCopies) {
        if (!m_dismissedCopies.contains(copy))
            copies.append(copy);
    }
    return copies;
}

void DocumentWindow::onConflictChanged()
{
    if (!m_session->editor->conflict())
        return;
    // After the current frame, and only if nothing settled it meanwhile; a
    // close or quit under way asks about the conflict itself.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || !m_session->editor->conflict() || !m_windows || m_windows->isClosing(m_session))
            return;
        m_windows->resolveConflict(m_session, false);
    });
}

void DocumentWindow::onPointerDown()
{
    if (m_lastExternalCheck && m_lastExternalCheck->elapsed() < kPointerCheckIntervalMs)
        return;
    m_lastExternalCheck.emplace();
    m_lastExternalCheck->start();
    // After the press has reached its widget: a check that finds the note
    // changed may reload it at once, and a reload replaces the editor's view,
    // which must not happen while that view is still being handed the press.
    QTimer::singleShot(0, this, [this] {
        if (m_windows)
            m_windows->checkForExternalChange(m_session);
    });
}

QCoro::Task<> DocumentWindow::guardedOpen(QCoro::Task<> open)
{
    QPointer<DocumentWindow> self = this;
    std::optional<QString> failure;
    try {
        co_await open;
    } catch (const editor::FileSystemError &error) {
        failure = error.message();
    }
    if (failure && self)
        self->showOpenFailure(*failure);
}

void DocumentWindow::showOpenFailure(const QString &message)
{
    if (isVisible())
        showOpenFailed(this, message);
    else
        m_pendingOpenFailure = message;
}

void DocumentWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_pendingOpenFailure)
        return;
    // After the window is mapped, so the dialog has a parent on screen.
    QTimer::singleShot(0, this, [this, message = *std::exchange(m_pendingOpenFailure, std::nullopt)] {
        showOpenFailed(this, message);
    });
}

QCoro::Task<> DocumentWindow::saveDeletedNoteAgain()
{
    QPointer<DocumentWindow> self = this;
    const std::shared_ptr<editor::EditorController> editor = m_session->editor;
    std::optional<QString> failure;
    try {
        auto save = editor->saveAgain();
        co_await save;
    } catch (const editor::FileSystemError &error) {
        failure = error.message();
    }
    if (failure && self)
        showMessageDialog(self, texts::saveThisNoteFailed(), texts::saveFailedText(self->windowTitleText(), *failure));
}

QCoro::Task<> DocumentWindow::retrySave()
{
    const std::shared_ptr<editor::EditorController> editor = m_session->editor;
    try {
        auto save = editor->saveNow();
        co_await save;
    } catch (const std::exception &) {
        // The notice shows the new reason; a conflict asks on its own.
    }
}

void DocumentWindow::closeEvent(QCloseEvent *event)
{
    // The registry decides: it may ask first, and destroys the window itself.
    event->ignore();
    if (auto *handle = qobject_cast<RegularWindowHandle *>(&m_session->window()))
        handle->requestClose();
}

bool DocumentWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        onPointerDown();
    } else if (watched == this && event->type() == QEvent::Show && m_session->editor->conflict()) {
        onConflictChanged();
    } else if (watched == this && event->type() == QEvent::WindowActivate && !focusWidget()) {
        // Nothing holds the focus (the control that had it went away): the
        // document takes it, not the first button of the sidebar.
        focusMainArea();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace nobrel::app
