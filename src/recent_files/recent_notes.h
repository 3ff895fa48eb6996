// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The list behind Open Recent: a bounded most-recently-used list of files,
// newest first, stored as JSON text under one preferences key. It knows
// nothing of bookmarks; the recent files controller pairs entries with them
// by id.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace nobrel::recent_files {

/// One entry. `target` is the file's path in identity form (`identityOf`).
struct RecentNote
{
    QString id;
    QString name;
    QString target;
    QDateTime openedAt;
};

/// What `RecentNotes::record` did.
struct RecentRecordResult
{
    QStringList evicted; ///< ids that left the list
    QString id; ///< the recorded entry's id
    bool isNew = false; ///< no existing entry was reused
};

/// The persistent list. The stored value is a JSON array of objects with the
/// keys "id", "name", "target" and "openedAt" (milliseconds since the epoch),
/// newest first. Corrupt data never stops the application: bad elements are
/// skipped, an unreadable value reads as an empty list.
class RecentNotes : public QObject
{
    Q_OBJECT
public:
    /// Reads and writes `settings`, which must outlive the list. The stored
    /// value is read on first use.
    explicit RecentNotes(QSettings *settings, int limit = 20, QString prefsKey = QStringLiteral("recentNotes"),
                         QObject *parent = nullptr);

    int limit() const { return m_limit; }
    const QString &prefsKey() const { return m_prefsKey; }

    QList<RecentNote> entries() const;
    /// Puts the file at the front, reusing the entry with `id` or, failing
    /// that, the one with the same target; drops other entries for the target
    /// and the oldest beyond the limit.
    RecentRecordResult record(const QString &name, const QString &target, const std::optional<QString> &id = {});
    void remove(const QString &id);
    /// Empties the list; yields the ids dropped.
    QStringList clear();
    std::optional<RecentNote> byId(const QString &id) const;

    /// The path normalized, with a leading "/private" dropped so that macOS's
    /// aliases of /var, /tmp and /etc name one entry.
    static QString identityOf(const QString &path);

Q_SIGNALS:
    void changed();

private:
    void ensureLoaded() const;
    void save();
    QString makeId();

    QSettings *m_settings;
    int m_limit;
    QString m_prefsKey;
    mutable bool m_loaded = false;
    mutable QList<RecentNote> m_entries;
};

} // namespace nobrel::recent_files
