// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spell_checker.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <Sonnet/Speller>

namespace nobrel::spelling {

/// The speller, made and touched only on the pool's one thread.
struct SpellChecker::Engine
{
    std::unique_ptr<Sonnet::Speller> speller;

    // Each job names its language, since jobs queued under different languages share this speller.
    // An empty `wanted` leaves the current language alone, which on a new speller is Sonnet's
    // default.
    Sonnet::Speller &follow(const QString &wanted)
    {
        if (!speller)
            speller = std::make_unique<Sonnet::Speller>();
        if (!wanted.isEmpty() && speller->language() != wanted)
            speller->setLanguage(wanted);
        return *speller;
    }
};

namespace {
struct Found
{
    QMap<QString, QString> languages;
    QString defaultLanguage;
};
} // namespace

SpellChecker::SpellChecker(const QString &language, QObject *parent)
    : QObject(parent), m_engine(std::make_shared<Engine>()), m_wanted(language)
{
    // The engine has no lock: this limit alone keeps two jobs from using the speller at once.
    m_pool.setMaxThreadCount(1);
    auto *watcher = new QFutureWatcher<Found>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Found found = watcher->result();
        dictionariesFound(found.languages, found.defaultLanguage);
    });
    // The job holds the engine and not `this`, so it reads no member that the UI thread may
    // change. Its result travels back by value.
    watcher->setFuture(QtConcurrent::run(&m_pool, [engine = m_engine] {
        Sonnet::Speller &speller = engine->follow(QString());
        return Found{speller.availableDictionaries(), speller.language()};
    }));
}

SpellChecker::~SpellChecker()
{
    m_pool.waitForDone();
}

void SpellChecker::dictionariesFound(const QMap<QString, QString> &languages, const QString &defaultLanguage)
{
    m_languages = languages;
    const QList<QString> codes = languages.values();
    // With de_DE and en_GB installed, a wanted fr_FR and a default of en_US both fail, and the
    // first code in order of description is taken.
    m_language = codes.contains(m_wanted) ? m_wanted : defaultLanguage;
    if (!codes.contains(m_language))
        m_language = codes.isEmpty() ? QString() : codes.first();
    // Set before the signals, so their slots already see the final state and startLookup no longer
    // turns back.
    m_ready = true;
    Q_EMIT ready();
    Q_EMIT verdictsChanged();
    startLookup();
}

void SpellChecker::setLanguage(const QString &code)
{
    if (!m_ready) {
        m_wanted = code;
        return;
    }
    if (code == m_language || !m_languages.values().contains(code))
        return;
    m_language = code;
    // A lookup already running still carries the old number, so its verdicts for the previous
    // language are dropped when it finishes.
    ++m_generation;
    m_verdicts.clear();
    m_queued.clear();
    Q_EMIT verdictsChanged();
}

void SpellChecker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT verdictsChanged();
}

std::optional<bool> SpellChecker::isMisspelt(const QString &word) const
{
    // Asked before the verdicts because setLanguage clears those but keeps the ignored words.
    if (m_ignored.contains(word))
        return false;
    const auto found = m_verdicts.constFind(word);
    if (found == m_verdicts.constEnd())
        return std::nullopt;
    return *found;
}

void SpellChecker::request(const QStringList &words)
{
    if (!isEnabled())
        return;
    // Only the call that fills an empty queue posts a lookup: three blocks requesting in one
    // layout pass give one batch. During a running lookup none is posted, as its finish handler
    // starts the next.
    const bool wasEmpty = m_queued.isEmpty();
    for (const QString &word : words) {
        if (!m_verdicts.contains(word) && !m_ignored.contains(word))
            m_queued.insert(word);
    }
    // Words asked for while a layout runs arrive one block at a time: they
    // go as one batch once the UI thread is back in its event loop.
    if (wasEmpty && !m_queued.isEmpty() && !m_running)
        QMetaObject::invokeMethod(this, &SpellChecker::startLookup, Qt::QueuedConnection);
}

void SpellChecker::startLookup()
{
    if (!m_ready || m_running || m_queued.isEmpty())
        return;
    m_running = true;
    const QStringList words(m_queued.begin(), m_queued.end());
    // Emptied now, so words requested during the lookup form the next batch.
    m_queued.clear();
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QHash<QString, bool>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        m_running = false;
        if (generation == m_generation) {
            const QHash<QString, bool> verdicts = watcher->result();
            // This may overwrite the entry `ignore` made while the batch ran; isMisspelt still
            // answers false, as it asks the ignored set first.
            for (auto it = verdicts.begin(); it != verdicts.end(); ++it)
                m_verdicts.insert(it.key(), it.value());
            Q_EMIT verdictsChanged();
        }
        // Needed even after dropped results, since words for the new language may have been queued
        // meanwhile. m_running must be false by now, or this call would return at once.
        startLookup();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [engine = m_engine, words, language = m_language] {
        Sonnet::Speller &speller = engine->follow(language);
        QHash<QString, bool> verdicts;
        verdicts.reserve(words.size());
        for (const QString &word : words)
            verdicts.insert(word, speller.isMisspelled(word));
        return verdicts;
    }));
}

QCoro::Task<QStringList> SpellChecker::suggestions(QString word, int limit)
{
    if (!hasDictionary())
        co_return QStringList();
    // Waits its turn behind a batch in progress, and keeps the language of the moment it was asked
    // for.
    QFuture<QStringList> looking = QtConcurrent::run(&m_pool, [engine = m_engine, word, language = m_language, limit] {
        QStringList found = engine->follow(language).suggest(word);
        if (found.size() > limit)
            found.erase(found.begin() + limit, found.end());
        return found;
    });
    co_return co_await looking;
}

void SpellChecker::addToDictionary(const QString &word)
{
    // Takes effect at once, ahead of the queued dictionary write. Without a dictionary it is all
    // that happens, and the word is accepted for this run only.
    ignore(word);
    if (hasDictionary()) {
        QtConcurrent::run(&m_pool, [engine = m_engine, word, language = m_language] {
            engine->follow(language).addToPersonal(word);
        });
    }
}

void SpellChecker::ignore(const QString &word)
{
    m_ignored.insert(word);
    m_verdicts.insert(word, false);
    Q_EMIT verdictsChanged();
}

} // namespace nobrel::spelling
