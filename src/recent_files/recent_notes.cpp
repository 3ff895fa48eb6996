// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "recent_files/recent_notes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace nobrel::recent_files {

namespace {

// Keeps a newest-first list in memory and mirrors it to the settings as JSON. Public methods that
// touch the list first load it through `ensureLoaded`, which parses the stored text element by
// element. `record`, `remove` and `clear` change the loaded list and then call `save`, which
// writes the whole array and emits `changed`, so listeners already see the new state. Position in
// the list, not `openedAt`, decides the order.
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kTarget = QStringLiteral("target");
const QString kOpenedAt = QStringLiteral("openedAt");

std::atomic<quint64> idCounter{0};

// An element is kept only when every field has its type; a timestamp that
// is no date fails the whole load.
std::optional<RecentNote> noteFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(kId), name = object.value(kName), target = object.value(kTarget),
                     openedAt = object.value(kOpenedAt);
    if (!id.isString() || !name.isString() || !target.isString() || !openedAt.isDouble())
        return std::nullopt;
    const double ms = openedAt.toDouble();
    // JSON numbers arrive as doubles. A fraction such as 1500.5 marks this element alone as
    // malformed, and its neighbours are still loaded.
    if (ms != std::floor(ms))
        return std::nullopt;
    // Tested before the cast below, because converting a double outside the range of qint64 is
    // undefined. The exception is caught in `ensureLoaded`, which then starts with an empty list.
    if (std::abs(ms) > 8.64e15)
        throw std::out_of_range("timestamp out of range");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    if (!when.isValid())
        throw std::out_of_range("timestamp out of range");
    return RecentNote{id.toString(), name.toString(), target.toString(), when.toLocalTime()};
}

} // namespace

RecentNotes::RecentNotes(QSettings *settings, int limit, QString prefsKey, QObject *parent)
    : QObject(parent), m_settings(settings), m_limit(limit), m_prefsKey(std::move(prefsKey))
{}

void RecentNotes::ensureLoaded() const
{
    if (m_loaded)
        return;
    // Set before parsing, so an absent or unreadable value is not read again on each call. From
    // here on the list in memory counts, and the next `save` overwrites the stored text.
    m_loaded = true;
    const QVariant stored = m_settings->value(m_prefsKey);
    if (!stored.isValid())
        return;
    try {
        const QJsonDocument json = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (!json.isArray())
            return;
        QList<RecentNote> entries;
        for (const QJsonValue &value : json.array()) {
            if (std::optional<RecentNote> note = noteFrom(value))
                entries.append(*note);
        }
        // Assigned only after the whole loop, so a throw halfway never leaves a partial list
        // behind.
        m_entries = entries;
    } catch (const std::exception &) {
        m_entries.clear();
    }
}

void RecentNotes::save()
{
    QJsonArray array;
    for (const RecentNote &note : std::as_const(m_entries)) {
        QJsonObject object;
        object.insert(kId, note.id);
        object.insert(kName, note.name);
        object.insert(kTarget, note.target);
        object.insert(kOpenedAt, double(note.openedAt.toMSecsSinceEpoch()));
        array.append(object);
    }
    m_settings->setValue(m_prefsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    Q_EMIT changed();
}

// Joins the clock in microseconds with a counter. The counter separates ids made within one
// microsecond; the clock separates runs, since the counter starts at 0 each time.
QString RecentNotes::makeId()
{
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return QStringLiteral("n%1-%2").arg(micros).arg(idCounter++);
}

// Works on the text alone and follows no links on disk. "/private/var//a/../b.md" is cleaned to
// "/private/var/b.md", and dropping the first 8 characters leaves "/var/b.md" with its leading
// slash.
QString RecentNotes::identityOf(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(QLatin1String("/private/")) ? clean.mid(8) : clean;
}

QList<RecentNote> RecentNotes::entries() const
{
    ensureLoaded();
    return m_entries;
}

std::optional<RecentNote> RecentNotes::byId(const QString &id) const
{
    ensureLoaded();
    for (const RecentNote &note : m_entries) {
        if (note.id == id)
            return note;
    }
    return std::nullopt;
}

RecentRecordResult RecentNotes::record(const QString &name, const QString &target, const std::optional<QString> &id)
{
    ensureLoaded();
    const QString identity = identityOf(target);
    std::optional<QString> existing;
    // An id no longer in the list is ignored, and the search by target decides instead.
    if (id && byId(*id))
        existing = *id;
    if (!existing) {
        for (const RecentNote &note : std::as_const(m_entries)) {
            if (note.target == identity) {
                existing = note.id;
                break;
            }
        }
    }
    RecentRecordResult result;
    result.isNew = !existing;
    result.id = existing ? *existing : makeId();
    QList<RecentNote> kept;
    // Rebuilds the list without the recorded entry and without others for its target. If n1 is
    // recorded under the path that n2 holds, n1 moves to the front with that path and n2 is
    // evicted.
    for (const RecentNote &note : std::as_const(m_entries)) {
        if (note.id == result.id)
            continue;
        if (note.target == identity) {
            result.evicted.append(note.id);
            continue;
        }
        kept.append(note);
    }
    kept.prepend(RecentNote{result.id, name, identity, QDateTime::currentDateTime()});
    // A loop, because a loaded list is not trimmed and may be several entries too long. With a
    // limit of 5 and five entries, a new file pushes out the last one.
    while (kept.size() > m_limit)
        result.evicted.append(kept.takeLast().id);
    m_entries = kept;
    save();
    return result;
}

void RecentNotes::remove(const QString &id)
{
    ensureLoaded();
    const int before = m_entries.size();
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&id](const RecentNote &note) { return note.id == id; }),
        m_entries.end());
    // An unknown id causes neither a write nor a signal.
    if (m_entries.size() != before)
        save();
}

QStringList RecentNotes::clear()
{
    ensureLoaded();
    if (m_entries.isEmpty())
        return {};
    QStringList ids;
    for (const RecentNote &note : std::as_const(m_entries))
        ids.append(note.id);
    m_entries.clear();
    save();
    return ids;
}

} // namespace nobrel::recent_files
