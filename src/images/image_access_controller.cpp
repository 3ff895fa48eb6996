// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_access_controller.h"

#include "base/thread_pool_task.h"
#include "images/images_logging.h"

#include <QFile>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <dirent.h>

namespace nobrel::images {

namespace {

const QString kGrantAccess = QStringLiteral("Grant Access");
const QString kTimedOut = QStringLiteral("timed out");
const QString kUnknownError = QStringLiteral("unknown error");

// The end of a background restore, reported to whoever still waits for it.
// The waiter sleeps on `wake`, a single-shot timer set to the time limit; the
// restore's end sets it to fire at once.
struct RestoreState
{
    bool done = false;
    QString failure;
    // Shared between the restore and its waiter, so after a time-out the restore still has a live
    // timer to start, even though nobody waits on it any more.
    std::unique_ptr<QTimer> wake = std::make_unique<QTimer>();
};

// Catches whatever the restore throws and turns it into `failure`, as no caller awaits this task.
// Both parameters are taken by value, so they live in the coroutine for as long as it runs.
QCoro::Task<> runRestore(QPointer<ImageAccessController> controller, std::shared_ptr<RestoreState> state)
{
    try {
        QCoro::Task<> restoring = controller->restoreGrants();
        co_await restoring;
    } catch (const std::exception &error) {
        state->failure = QString::fromUtf8(error.what());
    } catch (...) {
        state->failure = kUnknownError;
    }
    // `done` is set before the timer is restarted, because the woken waiter tells a finished
    // restore from a time-out by this flag alone.
    state->done = true;
    state->wake->start(0);
}

} // namespace

// --- don't ask again -----------------------------------------------------------

QStringList DontAskAgainStore::read() const
{
    return m_settings->value(key).toStringList();
}

void DontAskAgainStore::add(const QString &path)
{
    // The list is read afresh for each change, and a path already in it causes no write, which
    // keeps the order of first adding.
    QStringList paths = read();
    if (paths.contains(path))
        return;
    paths.append(path);
    m_settings->setValue(key, paths);
}

bool DontAskAgainStore::contains(const QString &path) const
{
    return read().contains(path);
}

void DontAskAgainStore::remove(const QString &path)
{
    QStringList paths = read();
    if (paths.removeAll(path) == 0)
        return;
    m_settings->setValue(key, paths);
}

// --- picker --------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ImageFolderPicker::pick(QString folder)
{
    // Held locally because the picker may be gone by the time the user has chosen; after the first
    // wait no member is touched.
    std::shared_ptr<native::NativeImageAccess> access = m_access;
    QCoro::Task<std::optional<QString>> choosing = m_chooser(folder, kGrantAccess);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen)
        co_return std::nullopt;
    // A grant that cannot be saved does not void the choice: the path is still returned, and
    // `grant` checks for itself whether the folder became readable.
    try {
        QCoro::Task<> saving = access->saveGrant(*chosen);
        co_await saving;
    } catch (const std::exception &error) {
        qCWarning(lcImages).noquote() << "Saving image folder grant for " + *chosen
                                             + " failed: " + QString::fromUtf8(error.what());
    }
    co_return chosen;
}

// --- controller ----------------------------------------------------------------

QCoro::Task<bool> canReadFolder(QString folder)
{
    QCoro::Task<bool> listing = editor::runOnThreadPool([folder] {
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        // `readdir` returns null both at the end of a folder and on an error, so only `errno`,
        // cleared beforehand, tells them apart.
        if (!dir)
            return false;
        // Reading the first entry is where some file systems report refusal.
        errno = 0;
        ::readdir(dir);
        // Taken before `closedir`, which may change `errno` itself.
        const bool ok = errno == 0;
        ::closedir(dir);
        return ok;
    });
    co_return co_await listing;
}

ImageAccessController::ImageAccessController(channel::BinaryMessenger *messenger, QSettings *settings,
                                             ImageFolderPicker::Chooser chooser, ImageProbe probe, QObject *parent)
    : QObject(parent), m_access(std::make_shared<native::NativeImageAccess>(messenger)),
      m_picker(std::move(chooser), m_access), m_dontAsk(settings),
      m_probe(probe ? std::move(probe) : ImageProbe(&probeImageFile)), m_canRead(&canReadFolder),
      m_remoteImages(settings)
{
    // A change of the remote image policy is passed on as `changed` without raising `generation`.
    connect(&m_remoteImages, &RemoteImagePolicy::changed, this, &ImageAccessController::changed);
}

void ImageAccessController::gainAccess()
{
    // Raised before the signal, so that a slot reading `generation` sees the new value.
    ++m_generation;
    Q_EMIT changed();
}

QCoro::Task<> ImageAccessController::restoreGrants()
{
    QPointer<ImageAccessController> self(this);
    std::shared_ptr<native::NativeImageAccess> access = m_access;
    QCoro::Task<QStringList> restoring = access->restoreGrants();
    const QStringList paths = co_await restoring;
    // The controller may have been destroyed during the wait; its members are used only after this
    // check.
    if (!self)
        co_return;
    for (const QString &path : paths)
        m_granted.insert(canonical(path));
    if (!paths.isEmpty())
        gainAccess();
}

QCoro::Task<bool> ImageAccessController::restoreGrantsAtStart(std::chrono::milliseconds limit)
{
    auto state = std::make_shared<RestoreState>();
    state->wake->setSingleShot(true);
    state->wake->start(limit);
    // The task is not kept: the restore runs at once up to its first suspension and then goes on
    // by itself, owning its share of `state`.
    runRestore(QPointer<ImageAccessController>(this), state);
    // A restore that ended without suspending has already set `done`, and there is nothing to wait
    // for. Otherwise the timer fires at the limit or earlier: with 3000 ms and a restore ending
    // after 200 ms, it is restarted at 0 and wakes this coroutine just after 200 ms.
    if (!state->done) {
        auto waiting = qCoro(state->wake.get(), &QTimer::timeout);
        co_await waiting;
    }
    if (!state->done) {
        qCWarning(lcImages).noquote() << "Restoring image folder access failed: " + kTimedOut;
        co_return false;
    }
    // A null `failure` means that no exception was caught.
    if (!state->failure.isNull()) {
        qCWarning(lcImages).noquote() << "Restoring image folder access failed: " + state->failure;
        co_return false;
    }
    co_return true;
}

QCoro::Task<ImageReadState> ImageAccessController::probe(QString path)
{
    ImageProbe probe = m_probe;
    QCoro::Task<ImageReadState> probing = probe(path);
    co_return co_await probing;
}

QCoro::Task<QStringList> ImageAccessController::foldersNeedingAccess(const framework::EditorDocument &document,
                                                                     const std::optional<QString> &documentPath)
{
    return unreadableImageFolders(document, documentPath, m_probe);
}

QCoro::Task<QStringList> ImageAccessController::grant(QStringList folders, std::function<bool()> shouldContinue)
{
    QPointer<ImageAccessController> self(this);
    std::shared_ptr<native::NativeImageAccess> access = m_access;
    FolderReadCheck canRead = m_canRead;
    QStringList readable;
    bool gained = false;
    for (const QString &folder : folders) {
        QCoro::Task<bool> checking = canRead(folder);
        // A folder that is readable already needs no question, and does not count as access
        // gained.
        if (co_await checking) {
            readable.append(folder);
            if (self)
                m_granted.insert(canonical(folder));
            continue;
        }
        // Stopping here leaves the remaining folders unchecked, but those found readable so far
        // are still returned. An empty `shouldContinue` never stops the loop.
        if (!self || (shouldContinue && !shouldContinue()))
            break;
        QCoro::Task<std::optional<QString>> picking = m_picker.pick(folder);
        const std::optional<QString> chosen = co_await picking;
        if (!self)
            break;
        if (!chosen)
            continue;
        const QString picked = canonical(*chosen);
        // The folder asked for is checked again, not the one picked, since the user may pick a
        // parent: for /a/b, picking /a succeeds if /a/b can now be listed, and /a is what
        // `m_granted` records.
        QCoro::Task<bool> rechecking = canRead(folder);
        if (co_await rechecking) {
            readable.append(folder);
            if (self)
                m_granted.insert(picked);
            gained = true;
            continue;
        }
        if (!self)
            break;
        // The choice does not cover the folder asked for. A grant that was
        // there before, or one above the folder, stays; any other grant the
        // picker just saved is withdrawn again.
        const QString wanted = canonical(folder);
        // With /a/b wanted and still unreadable, picking /a keeps its grant, while picking /a/c
        // has it withdrawn unless /a/c was granted before. Picking /a/b itself withdraws nothing.
        if (m_granted.contains(picked) || (picked != wanted && isSameOrInside(wanted, picked)))
            continue;
        if (picked != wanted) {
            QCoro::Task<> forgetting = access->forgetGrant(*chosen);
            co_await forgetting;
        }
    }
    // Announced once after the loop, so three folders gained in one call raise `generation` by one
    // and reload the images once.
    if (gained && self)
        gainAccess();
    co_return readable;
}

} // namespace nobrel::images
