// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/attribution.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <mutex>

namespace nobrel::framework {

/// The name or link target (and parsed address) of a non-colour attribution.
/// Aligned to at least four bytes, so its address leaves the type bits free.
struct alignas(8) Attribution::Record
{
    QString text;
    std::optional<QUrl> url;
    QString title;
    /// `url` is what `strictLink` makes of `text`; read and set under the
    /// table's lock only.
    mutable bool strictUrl = false;
};

namespace {

/// Every name and link record ever made. Attributions are copied by the
/// thousand and compared on every edit, so they hold a bare address; the
/// records therefore live as long as the process. Their number is that of
/// the distinct names and link targets seen, which stays small next to the
/// texts that carry them.
class RecordTable
{
public:
    static RecordTable &shared()
    {
        // Never destroyed: attributions in other static objects may outlive it.
        static RecordTable *const table = new RecordTable;
        return *table;
    }

    template<typename Record>
    const Record *named(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        const void *&record = m_names[name];
        if (!record)
            record = new Record{name, std::nullopt, QString()};
        return static_cast<const Record *>(record);
    }

    /// The record of `target` with exactly `url` and `title`; a target given
    /// different parsed addresses or titles keeps one record for each.
    template<typename Record>
    const Record *link(const QString &target, std::optional<QUrl> url, const QString &title)
    {
        std::lock_guard lock(m_mutex);
        return linkLocked<Record>(target, std::move(url), title);
    }

    /// The record of `target` and `title` with the address `parse` makes of
    /// the target. A target parsed before, under any title, is not parsed again.
    template<typename Record, typename Parse>
    const Record *parsedLink(const QString &target, const QString &title, Parse parse)
    {
        std::optional<QUrl> url;
        bool parsed = false;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_links.constFind(target);
            if (found != m_links.constEnd()) {
                for (const void *entry : *found) {
                    const auto *record = static_cast<const Record *>(entry);
                    if (!record->strictUrl)
                        continue;
                    if (record->title == title)
                        return record;
                    url = record->url;
                    parsed = true;
                }
            }
        }
        // Parsed without the lock: other threads' reads go on meanwhile.
        if (!parsed)
            url = parse(target);
        std::lock_guard lock(m_mutex);
        const Record *record = linkLocked<Record>(target, std::move(url), title);
        record->strictUrl = true;
        return record;
    }

private:
    /// The record of `target` with exactly `url` and `title`, made when there
    /// is none; the caller holds the lock.
    template<typename Record>
    const Record *linkLocked(const QString &target, std::optional<QUrl> url, const QString &title)
    {
        QVarLengthArray<const void *, 1> &records = m_links[target];
        for (const void *entry : records) {
            const auto *record = static_cast<const Record *>(entry);
            if (record->url == url && record->title == title)
                return record;
        }
        const Record *record = new Record{target, std::move(url), title};
        records.append(record);
        return record;
    }

    std::mutex m_mutex;
    QHash<QString, const void *> m_names;
    QHash<QString, QVarLengthArray<const void *, 1>> m_links;
};

} // namespace

Attribution Attribution::fromRecord(Type type, const Record *record)
{
    static_assert(alignof(Record) > kTypeMask);
    return Attribution(quint64(quintptr(record)) | quint64(type));
}

const Attribution::Record *Attribution::record() const
{
    if (isColor())
        return nullptr;
    return reinterpret_cast<const Record *>(quintptr(m_bits & ~kTypeMask));
}

const QString &Attribution::text() const
{
    static const QString empty;
    const Record *found = record();
    return found ? found->text : empty;
}

bool Attribution::textEquals(const Attribution &other) const
{
    return text() == other.text() && linkTitle() == other.linkTitle();
}

Attribution Attribution::bold()
{
    static const Attribution attribution = named(QStringLiteral("bold"));
    return attribution;
}

Attribution Attribution::italics()
{
    static const Attribution attribution = named(QStringLiteral("italics"));
    return attribution;
}

Attribution Attribution::underline()
{
    static const Attribution attribution = named(QStringLiteral("underline"));
    return attribution;
}

Attribution Attribution::strikethrough()
{
    static const Attribution attribution = named(QStringLiteral("strikethrough"));
    return attribution;
}

Attribution Attribution::code()
{
    static const Attribution attribution = named(QStringLiteral("code"));
    return attribution;
}

Attribution Attribution::named(const QString &name)
{
    if (name.isEmpty())
        return Attribution();
    return fromRecord(Type::Named, RecordTable::shared().named<Record>(name));
}

Attribution Attribution::link(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    std::optional<QUrl> url;
    if (scheme.match(target).hasMatch()) {
        QUrl parsed(target, QUrl::StrictMode);
        if (parsed.isValid())
            url = parsed;
    }
    return link(target, std::move(url));
}

Attribution Attribution::link(const QString &target, std::optional<QUrl> url)
{
    return fromRecord(Type::Link, RecordTable::shared().link<Record>(target, std::move(url), QString()));
}

Attribution Attribution::titledLink(const QString &target, std::optional<QUrl> url, const QString &title)
{
    return fromRecord(Type::Link, RecordTable::shared().link<Record>(target, std::move(url), title));
}

Attribution Attribution::strictLink(const QString &target, const QString &title)
{
    const auto parse = [](const QString &text) -> std::optional<QUrl> {
        QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
        return std::nullopt;
    };
    return fromRecord(Type::Link, RecordTable::shared().parsedLink<Record>(target, title, parse));
}

QString Attribution::name() const
{
    return isNamed() ? text() : QString();
}

QString Attribution::linkTarget() const
{
    return isLink() ? text() : QString();
}

const std::optional<QUrl> &Attribution::linkUrl() const
{
    static const std::optional<QUrl> none;
    return isLink() ? record()->url : none;
}

QString Attribution::linkTitle() const
{
    return isLink() ? record()->title : QString();
}

QUrl Attribution::openableUrl() const
{
    if (isColor())
        return QUrl(QStringLiteral("https://"));
    if (isLink() && record()->url)
        return *record()->url;
    const QString &target = text();
    if (target.contains(QLatin1String("://")))
        return QUrl(target);
    if (target.contains(QLatin1Char('@')))
        return QUrl(QStringLiteral("mailto:") + target);
    return QUrl(QStringLiteral("https://") + target);
}

bool Attribution::operator<(const Attribution &other) const
{
    if (type() != other.type())
        return type() < other.type();
    if (isColor())
        return argb() < other.argb();
    if (m_bits == other.m_bits)
        return false;
    if (text() != other.text())
        return text() < other.text();
    return linkTitle() < other.linkTitle();
}

QString Attribution::toString() const
{
    switch (type()) {
    case Type::Named: return text();
    case Type::Link:
        return linkTitle().isEmpty() ? QStringLiteral("link(%1)").arg(text())
                                     : QStringLiteral("link(%1 \"%2\")").arg(text(), linkTitle());
    case Type::Color: return QStringLiteral("color(#%1)").arg(argb(), 8, 16, QLatin1Char('0'));
    }
    return {};
}

uint qHash(const Attribution &attribution, uint seed)
{
    const uint typeHash = ::qHash(int(attribution.type()), seed);
    if (attribution.isColor())
        return typeHash ^ ::qHash(attribution.argb(), seed);
    return typeHash ^ ::qHash(attribution.text(), seed);
}

} // namespace nobrel::framework
