// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace nobrel::spelling {

/// Sonnet's verdicts on words, for all windows: which words are misspelt
/// in the chosen language, looked up off the UI thread and kept.
///
/// Every Sonnet call runs on one pool thread of its own, one after another:
/// a dictionary (Hunspell's) must not be asked from two threads at once,
/// and Sonnet shares one per language. Even finding the dictionaries runs
/// there (loading Sonnet's plugins and a dictionary takes tens of
/// milliseconds, which start-up must not wait for): until `ready`, there
/// is no dictionary and nothing is marked. The UI thread only reads the kept
/// verdicts; a word without one is queued and `verdictsChanged` tells when
/// a batch has been looked up. A machine without dictionaries has no
/// verdicts and nothing is ever marked.
///
/// Application state: the language, whether checking is on, and the words
/// ignored for this run.
class SpellChecker : public QObject
{
    Q_OBJECT
public:
    /// Sonnet's default language when `language` is empty or not installed.
    explicit SpellChecker(const QString &language = {}, QObject *parent = nullptr);
    ~SpellChecker() override;

    /// The dictionaries have been looked for (`ready` was emitted).
    bool isReady() const { return m_ready; }
    /// Some dictionary is installed (false until ready).
    bool hasDictionary() const { return !m_languages.isEmpty(); }
    /// The installed dictionaries: their descriptions to their codes.
    const QMap<QString, QString> &languages() const { return m_languages; }
    /// The code of the language words are checked in ("en_US").
    QString language() const { return m_language; }
    /// Checks in `code` from now on (forgetting the verdicts of the old
    /// one); nothing when that dictionary is not installed. Before ready,
    /// the wish is kept for then.
    void setLanguage(const QString &code);
    bool isEnabled() const { return m_enabled && hasDictionary(); }
    void setEnabled(bool enabled);

    /// Whether `word` is misspelt, once looked up; none before (it is then
    /// worth a `request`). Ignored words are never misspelt.
    std::optional<bool> isMisspelt(const QString &word) const;
    /// Queues the words without a verdict for lookup.
    void request(const QStringList &words);
    /// No lookup is queued or running.
    bool isIdle() const { return m_ready && m_queued.isEmpty() && !m_running; }
    /// At most `limit` replacements for `word`, best first.
    QCoro::Task<QStringList> suggestions(QString word, int limit = 5);
    /// Adds `word` to the user's personal dictionary (shared with the
    /// desktop's other Sonnet programs).
    void addToDictionary(const QString &word);
    /// Accepts `word` in every note until the program ends.
    void ignore(const QString &word);

Q_SIGNALS:
    /// The dictionaries were found (or found missing).
    void ready();
    /// Verdicts arrived or were dropped (another language, a word accepted,
    /// checking switched): what is marked may differ now.
    void verdictsChanged();

private:
    struct Engine;
    void startLookup();
    void dictionariesFound(const QMap<QString, QString> &languages, const QString &defaultLanguage);

    QThreadPool m_pool;
    std::shared_ptr<Engine> m_engine;
    QMap<QString, QString> m_languages;
    QString m_language;
    bool m_enabled = true;
    QHash<QString, bool> m_verdicts;
    QSet<QString> m_ignored;
    QSet<QString> m_queued;
    bool m_running = false;
    bool m_ready = false;
    /// The language asked for before the dictionaries were found.
    QString m_wanted;
    /// Grows with each change of language: lookups of an older one are dropped.
    quint64 m_generation = 0;
};

} // namespace nobrel::spelling
