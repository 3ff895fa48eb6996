// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The Open Recent list of the whole application: the five files opened most
// recently, each paired with a bookmark the host keeps under the entry's id,
// so that a file renamed or moved meanwhile is still found in a later run.

#include "native/native_clients.h"
#include "recent_files/recent_notes.h"

#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace nobrel::recent_files {

enum class RecentOpenOutcome {
    ready, ///< the file can be opened; a path is given
    removed, ///< the entry is gone; nothing to tell the user
    unavailable, ///< the file cannot be opened; a failure is given
};

enum class RecentFailure {
    volumeUnavailable, ///< its drive is not mounted; the entry stays
    accessDenied, ///< permission lost; the entry was removed
    gone, ///< moved, deleted or in the Trash; the entry was removed
};

enum class FileLocation {
    cloud,
    volume,
    other
};

/// What `prepareOpen` found.
struct RecentPrepareResult
{
    std::optional<RecentFailure> failure;
    RecentOpenOutcome outcome = RecentOpenOutcome::removed;
    std::optional<QString> path;
};

/// The message the Open Recent command shows for a failure.
QString recentFailureMessage(RecentFailure failure);

/// The Open Recent list with its bookmarks. Application state, shared by
/// every window; each window reports the files it opens.
class RecentFilesController : public QObject
{
    Q_OBJECT
public:
    inline static const QString prefsKey = QStringLiteral("recentFiles");
    static constexpr int limit = 5;

    /// `recordFilter` decides whether opening a path is recorded (the
    /// application passes one that leaves out the welcome note); `settings`
    /// must outlive the controller.
    RecentFilesController(channel::BinaryMessenger *messenger, QSettings *settings,
                          std::function<bool(const QString &path)> recordFilter = {}, QObject *parent = nullptr);

    QList<RecentNote> entries() const { return m_notes.entries(); }
    QSet<QString> unavailableIds() const { return m_unavailable; }

    /// Records that a file was opened or created; never throws (failures are
    /// logged).
    QCoro::Task<> recordOpened(QString path);
    /// Checks the entry and prepares it for opening: resolves its bookmark,
    /// follows a rename or move, drops entries whose file is gone.
    QCoro::Task<RecentPrepareResult> prepareOpen(QString id);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> clear();
    /// Stops notifying.
    void dispose() { m_disposed = true; }

    /// One label per entry: name, " — " and a short folder, the full folder
    /// where two short labels would be alike, " (not available)" for marked ids.
    static QStringList recentMenuLabels(const QList<RecentNote> &entries, const QSet<QString> &unavailableIds);
    static FileLocation fileLocationOf(const QString &path);
    /// The message for a file that could not be opened in time, or none
    /// when `error` is not a time-out of the file system.
    static std::optional<QString> timedOutOpenMessage(const std::exception &error, const std::optional<QString> &path);

Q_SIGNALS:
    void changed();

private:
    void notify();
    QCoro::Task<> forgetEvicted(QStringList ids);
    static bool isInTrash(const QString &path);

    std::shared_ptr<native::NativeFileAccess> m_access;
    RecentNotes m_notes;
    std::function<bool(const QString &)> m_recordFilter;
    QSet<QString> m_unavailable;
    bool m_disposed = false;
};

} // namespace nobrel::recent_files
