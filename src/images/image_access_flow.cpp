// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_access_flow.h"

#include "images/images_logging.h"

#include <QPointer>

namespace nobrel::images {

using editor::EditorController;

namespace {

// Whether the window still shows the document the flow was started for.
struct Staleness
{
    // Shared ownership keeps the editor valid for as long as a suspended flow or a connected
    // lambda holds a copy of this check.
    std::shared_ptr<EditorController> editor;
    std::optional<QString> documentPath;
    std::function<bool()> isShown;

    bool operator()() const
    {
        // An unset path counts as a value too: a flow started on an unsaved document turns stale
        // once that document gets a path. An empty isShown counts as shown.
        return editor->isDisposed() || editor->path() != documentPath || (isShown && !isShown());
    }
};

} // namespace

QCoro::Task<ImageAccessFlowResult> runImageAccessFlow(ImageAccessController *controllerPointer,
                                                      ImageAccessWindow window,
                                                      std::shared_ptr<EditorController> editor, bool manual)
{
    // Becomes null if the controller is destroyed while the flow is suspended, so it is tested
    // after every await and before the next use.
    QPointer<ImageAccessController> controller(controllerPointer);
    const std::optional<QString> documentPath = editor->path();
    Staleness stale;
    stale.editor = editor;
    stale.documentPath = documentPath;
    stale.isShown = window.isShown;

    QCoro::Task<QStringList> finding = controller->foldersNeedingAccess(editor->document(), documentPath);
    const QStringList folders = co_await finding;
    if (stale() || !controller)
        co_return ImageAccessFlowResult::declined;
    if (folders.isEmpty())
        co_return ImageAccessFlowResult::nothingToGrant;

    if (documentPath) {
        // Reached only with folders to grant, so a manual run that finds none leaves the don't-ask
        // list as it was. A document without a path skips the list.
        if (manual)
            controller->unsuppress(*documentPath);
        else if (controller->isSuppressed(*documentPath))
            co_return ImageAccessFlowResult::notAsked;
    }

    // Another document in the window closes the dialog: its answer would be
    // about images this window no longer shows.
    auto dismiss = std::make_shared<DismissFlag>();
    // The lambda owns both the editor and the flag, so the connection keeps them alive, the editor
    // through its own signal. Both ways out of the dialog have to disconnect to break that cycle.
    const QMetaObject::Connection watch =
        QObject::connect(editor.get(), &EditorController::changed, dismiss.get(), [stale, dismiss] {
            if (stale())
                dismiss->set();
        });
    std::optional<ImageAccessChoice> choice;
    try {
        QCoro::Task<std::optional<ImageAccessChoice>> asking = window.showGrantDialog(dismiss, folders);
        choice = co_await asking;
    } catch (...) {
        QObject::disconnect(watch);
        throw;
    }
    QObject::disconnect(watch);

    if (stale() || !choice || !controller)
        co_return ImageAccessFlowResult::declined;

    if (choice->grant) {
        QCoro::Task<QStringList> granting = controller->grant(folders, [stale] { return !stale(); });
        const QStringList readable = co_await granting;
        if (stale() || !controller)
            co_return ImageAccessFlowResult::declined;
        // With the box ticked, 2 of 3 folders readable still suppresses later questions, though
        // the result is `granted`; with 3 of 3 the list is left alone.
        if (choice->dontAskAgain && documentPath && readable.size() < folders.size())
            controller->suppress(*documentPath);
        co_return readable.isEmpty() ? ImageAccessFlowResult::declined : ImageAccessFlowResult::granted;
    }
    if (choice->dontAskAgain && documentPath)
        controller->suppress(*documentPath);
    co_return ImageAccessFlowResult::declined;
}

QCoro::Task<ImageAccessFlowResult> runManualImageAccessFlow(ImageAccessController *controller, ImageAccessWindow window,
                                                            std::shared_ptr<EditorController> editor)
{
    QCoro::Task<ImageAccessFlowResult> running = runImageAccessFlow(controller, window, editor, true);
    const ImageAccessFlowResult result = co_await running;
    // The window may have closed during the await, so it is asked again before a message is shown
    // in it.
    if (result == ImageAccessFlowResult::nothingToGrant && (!window.isShown || window.isShown())
        && window.showMessage) {
        QCoro::Task<> telling = window.showMessage(kAllImagesReadableMessage);
        co_await telling;
    }
    co_return result;
}

// --- automatic check -------------------------------------------------------------

ImageAccessOnOpen::ImageAccessOnOpen(std::shared_ptr<EditorController> editor, ImageAccessController *controller,
                                     ImageAccessWindow window, framework::FrameScheduler *frames, SkipPredicate skip,
                                     QObject *parent)
    : QObject(parent), m_controller(controller), m_window(std::move(window)), m_frames(frames), m_skip(std::move(skip))
{
    // Comes after the initializers because it calls editorChanged(), which may already use m_skip
    // and m_frames for a document that is open now.
    setEditor(std::move(editor));
}

ImageAccessOnOpen::~ImageAccessOnOpen()
{
    *m_alive = false;
    QObject::disconnect(m_listener);
}

void ImageAccessOnOpen::setEditor(std::shared_ptr<EditorController> editor)
{
    // m_lastSeen is kept, so a new editor showing the same path starts no second check.
    QObject::disconnect(m_listener);
    m_editor = std::move(editor);
    m_listener = connect(m_editor.get(), &EditorController::changed, this, &ImageAccessOnOpen::editorChanged);
    editorChanged();
}

bool ImageAccessOnOpen::stillShows(const QString &path) const
{
    return (!m_window.isShown || m_window.isShown()) && !m_editor->isDisposed() && m_editor->path() == path;
}

void ImageAccessOnOpen::editorChanged()
{
    const std::optional<QString> path = m_editor->path();
    if (path == m_lastSeen)
        return;
    // Recorded before the skip test, so further signals for a skipped path return early.
    m_lastSeen = path;
    if (!path || (m_skip && m_skip(*path))) {
        m_pending.reset();
        return;
    }
    if (!m_running) {
        start(*path);
        return;
    }
    // While A runs, opening B and then C leaves C pending; going back to A clears it.
    if (*m_running == *path)
        m_pending.reset();
    else
        m_pending = *path;
}

void ImageAccessOnOpen::start(const QString &path)
{
    // Set before the frame arrives, so a path change in between becomes pending instead of
    // starting a second check.
    m_running = path;
    std::weak_ptr<bool> alive = m_alive;
    m_frames->afterNextFrame([this, alive, path] {
        if (alive.lock() && *alive.lock())
            runCheck(path);
    });
}

// `path` is taken by value because the coroutine outlives the callback that passes it.
QCoro::Task<> ImageAccessOnOpen::runCheck(QString path)
{
    std::shared_ptr<bool> alive = m_alive;
    if (stillShows(path)) {
        // A failed check has to reach the reset below; otherwise m_running would stay set and
        // later paths would only wait in m_pending.
        try {
            QCoro::Task<ImageAccessFlowResult> running = runImageAccessFlow(m_controller, m_window, m_editor);
            co_await running;
        } catch (const std::exception &error) {
            qCWarning(lcImages).noquote()
                << "Image access check for " + path + " failed: " + QString::fromUtf8(error.what());
        }
    }
    // The object may have been destroyed during the await; the local flag can still be read,
    // members cannot.
    if (!*alive)
        co_return;
    m_running.reset();
    // Emptied before start(), so the same path is not taken up again when that check ends.
    const std::optional<QString> next = std::exchange(m_pending, std::nullopt);
    if (next && stillShows(*next))
        start(*next);
}

} // namespace nobrel::images
