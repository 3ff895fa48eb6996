// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/untitled_keeper.h"

#include "controller/editor_controller.h"
#include "markdown/markdown_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>

namespace nobrel::app {

namespace {

// Saves the text of followed windows as Markdown files in one folder. Edits restart a window's
// timer; when it fires, `keep` compares the text with what was last queued and either hands a
// write to the one-thread pool or removes the copy. Removal happens on the calling thread and
// first waits for the pool, so a queued write can't bring a deleted file back. The entries are
// touched outside the pool's jobs, which work on their own copies of folder, path and bytes.
Q_LOGGING_CATEGORY(lcUntitled, "nobrel.app.untitled")

const char *const kSuffix = ".md";

/// Written whole or not at all: a crash while writing leaves the previous
/// copy in place.
void writeCopy(const QString &folder, const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    // Open to the owner alone, which keeps other ordinary accounts from listing or reading the
    // drafts.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcUntitled).noquote() << QStringLiteral("Keeping untitled text failed: ") + path
                                               + QStringLiteral(": ") + file.errorString();
}

void removeCopy(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(lcUntitled).noquote() << QStringLiteral("Removing kept untitled text failed: ") + path;
}

} // namespace

UntitledKeeper::UntitledKeeper(QString folder, Keeps keeps, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_keeps(std::move(keeps))
{
    m_writer.setMaxThreadCount(1);
}

UntitledKeeper::~UntitledKeeper()
{
    // Lets queued writes reach the disk before the members go.
    m_writer.waitForDone();
}

QString UntitledKeeper::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Nobrel/untitled");
}

QString UntitledKeeper::pathOf(const QString &id) const
{
    return m_folder + QLatin1Char('/') + id + QLatin1String(kSuffix);
}

void UntitledKeeper::watch(const SessionPtr &session, QString id)
{
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The bare pointer serves as the hash key; the entry itself holds the session weakly, so
    // following a window doesn't keep it alive.
    WindowSession *key = session.get();
    if (auto existing = m_entries.find(key); existing != m_entries.end()) {
        if (existing->id == id)
            return;
        // Must come before the id changes, because the old file's path is built from the old id.
        // It also clears `written`, so the next `keep` writes under the new id even if the text is
        // the same.
        remove(*existing);
        existing->id = id;
        existing->timer->start();
        return;
    }
    Entry entry;
    entry.session = session;
    entry.id = id;
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    entry.timer->setInterval(keepDelayMs);
    // Looks the entry up by key at each timeout: a reference into the hash could dangle after an
    // insertion or removal.
    connect(entry.timer, &QTimer::timeout, this, [this, key] {
        if (auto found = m_entries.find(key); found != m_entries.end())
            keep(*found);
    });
    // Every edit pings the formatting state; a new path comes with `changed`.
    QTimer *timer = entry.timer;
    // Starting a running timer begins its interval again: edits at 0 and 300 ms give one write at
    // 800 ms.
    connect(session->editor.get(), &editor::EditorController::changed, timer, qOverload<>(&QTimer::start));
    connect(session->editor.get(), &editor::EditorController::formattingStateChanges, timer,
            qOverload<>(&QTimer::start));
    m_entries.insert(key, entry);
}

void UntitledKeeper::keep(Entry &entry)
{
    const SessionPtr session = entry.session.lock();
    if (!session || session->isDisposed())
        return;
    if (!m_keeps(session)) {
        remove(entry);
        return;
    }
    const QString markdown = editor::documentToMarkdown(session->editor->document());
    // An empty optional differs from every string, so the first copy is written even with nothing
    // to compare it to.
    if (entry.written == markdown)
        return;
    entry.written = markdown;
    QtConcurrent::run(&m_writer, writeCopy, m_folder, pathOf(entry.id), markdown.toUtf8());
}

void UntitledKeeper::remove(Entry &entry)
{
    if (!entry.written)
        return;
    entry.written.reset();
    // At once, after any write still queued: the process may end right
    // after a window closed, and text the user discarded must not come back.
    m_writer.waitForDone();
    removeCopy(pathOf(entry.id));
}

void UntitledKeeper::drop(WindowSession *session)
{
    auto found = m_entries.find(session);
    if (found == m_entries.end())
        return;
    delete found->timer; // and with it its connections to the editor
    // Also a copy this run did not write yet: a restored window's copy is
    // its own from the start.
    found->written = QString();
    // `remove` returns early when `written` has no value; the empty string set above counts as one
    // and lets it reach the file.
    remove(*found);
    m_entries.erase(found);
}

void UntitledKeeper::forgetAllBut(const QList<SessionPtr> &live)
{
    // A copy of the keys, because `drop` erases from the hash while the loop runs.
    const QList<WindowSession *> followed = m_entries.keys();
    for (WindowSession *session : followed) {
        const bool alive = std::any_of(live.cbegin(), live.cend(),
                                       [session](const SessionPtr &other) { return other.get() == session; });
        if (!alive)
            drop(session);
    }
}

void UntitledKeeper::forgetAll()
{
    const QList<WindowSession *> followed = m_entries.keys();
    for (WindowSession *session : followed)
        drop(session);
}

void UntitledKeeper::flush()
{
    for (Entry &entry : m_entries) {
        // The text is handled right here, so a pending timeout has nothing left to do.
        entry.timer->stop();
        keep(entry);
    }
    m_writer.waitForDone();
}

QList<UntitledKeeper::Kept> UntitledKeeper::leftBehind() const
{
    QList<Kept> kept;
    // Sorting by time puts the newest first; reversing it gives the oldest first.
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({QStringLiteral("*.md")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "ID.md" gives back "ID", so `watch` with this id uses the same file again.
        kept.append({info.completeBaseName(), QString::fromUtf8(file.readAll())});
    }
    return kept;
}

} // namespace nobrel::app
