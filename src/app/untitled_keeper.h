// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

#include <memory>
#include <optional>

class QTimer;

namespace nobrel::app {

/// Keeps the text of untitled windows on disk, so that a crash or a killed
/// process does not take it along: an untitled document has no file of its
/// own to be autosaved into.
///
/// Each followed window's Markdown is written to "ID.md" in the folder half
/// a second after its last change (the autosave rule of notes), while the
/// window is untitled and holds more than white space; otherwise its copy is
/// removed. A copy goes when its window closes, when the text got a file, and
/// when a quit has answered for every window; copies left behind by a run
/// that ended otherwise come back at the next start (`leftBehind`).
///
/// Application state: the followed windows, each with its id and what was
/// last written for it. Writes run one after another off the user-interface
/// thread.
class UntitledKeeper : public QObject
{
    Q_OBJECT
public:
    /// A copy an earlier run left.
    struct Kept
    {
        QString id;
        QString markdown;
    };

    /// How long after the last change a window's text is written.
    static constexpr int keepDelayMs = 500;

    /// Whether a window's text is worth keeping: untitled, and more than
    /// white space.
    using Keeps = std::function<bool(const SessionPtr &session)>;

    explicit UntitledKeeper(QString folder, Keeps keeps, QObject *parent = nullptr);
    ~UntitledKeeper() override;

    /// "Nobrel/untitled" in the user's data folder ($XDG_DATA_HOME).
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    /// Follows the window's text from now on, under `id` (a new one when
    /// empty). Following a window again under another id moves its copy.
    void watch(const SessionPtr &session, QString id = QString());
    /// Stops following windows that are gone and removes their copies.
    void forgetAllBut(const QList<SessionPtr> &live);
    /// Every window was answered for (saved or discarded): no copy stays.
    void forgetAll();
    /// Writes every followed window's text now and waits for the disk: the
    /// process is about to end.
    void flush();
    /// The copies in the folder, oldest first; unreadable ones are skipped.
    QList<Kept> leftBehind() const;

private:
    struct Entry
    {
        std::weak_ptr<WindowSession> session;
        QString id;
        QTimer *timer = nullptr;
        /// What the copy on disk holds; none when there is none.
        std::optional<QString> written;
    };

    QString pathOf(const QString &id) const;
    void keep(Entry &entry);
    void remove(Entry &entry);
    void drop(WindowSession *session);

    QString m_folder;
    Keeps m_keeps;
    QHash<WindowSession *, Entry> m_entries;
    /// One writer thread: the copies of one window are written in order.
    QThreadPool m_writer;
};

} // namespace nobrel::app
