// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/attribution.h"

#include <QRegularExpression>

namespace nobrel::framework {

Attribution::Attribution(Type type, QString text, std::optional<QUrl> url)
    : m_record(new Record), m_type(type)
{
    m_record->text = std::move(text);
    m_record->url = std::move(url);
}

Attribution Attribution::bold()
{
    static const Attribution attribution(Type::Named, QStringLiteral("bold"), std::nullopt);
    return attribution;
}

Attribution Attribution::italics()
{
    static const Attribution attribution(Type::Named, QStringLiteral("italics"), std::nullopt);
    return attribution;
}

Attribution Attribution::underline()
{
    static const Attribution attribution(Type::Named, QStringLiteral("underline"), std::nullopt);
    return attribution;
}

Attribution Attribution::strikethrough()
{
    static const Attribution attribution(Type::Named, QStringLiteral("strikethrough"), std::nullopt);
    return attribution;
}

Attribution Attribution::code()
{
    static const Attribution attribution(Type::Named, QStringLiteral("code"), std::nullopt);
    return attribution;
}

Attribution Attribution::named(const QString &name)
{
    // The inline styles are named over and over; share their records.
    for (Attribution (*common)() : {&Attribution::bold, &Attribution::italics, &Attribution::code,
                                    &Attribution::underline, &Attribution::strikethrough}) {
        Attribution attribution = common();
        if (attribution.m_record->text == name)
            return attribution;
    }
    return Attribution(Type::Named, name, std::nullopt);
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
    return Attribution(Type::Link, target, std::move(url));
}

Attribution Attribution::link(const QString &target, std::optional<QUrl> url)
{
    return Attribution(Type::Link, target, std::move(url));
}

Attribution Attribution::color(quint32 argb)
{
    return Attribution(argb);
}

const std::optional<QUrl> &Attribution::linkUrl() const
{
    static const std::optional<QUrl> none;
    return m_type == Type::Link ? m_record->url : none;
}

QUrl Attribution::openableUrl() const
{
    if (m_type == Type::Color)
        return QUrl(QStringLiteral("https://"));
    const QString &text = m_record->text;
    if (m_record->url)
        return *m_record->url;
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    if (text.contains(QLatin1Char('@')))
        return QUrl(QStringLiteral("mailto:") + text);
    return QUrl(QStringLiteral("https://") + text);
}

bool Attribution::operator<(const Attribution &other) const
{
    if (m_type != other.m_type)
        return m_type < other.m_type;
    if (m_type == Type::Color)
        return m_argb < other.m_argb;
    return m_record != other.m_record && m_record->text < other.m_record->text;
}

QString Attribution::toString() const
{
    switch (m_type) {
    case Type::Named:
        return m_record->text;
    case Type::Link:
        return QStringLiteral("link(%1)").arg(m_record->text);
    case Type::Color:
        return QStringLiteral("color(#%1)").arg(m_argb, 8, 16, QLatin1Char('0'));
    }
    return {};
}

uint qHash(const Attribution &attribution, uint seed)
{
    const uint typeHash = ::qHash(int(attribution.type()), seed);
    if (attribution.isColor())
        return typeHash ^ ::qHash(attribution.argb(), seed);
    return typeHash ^ ::qHash(attribution.m_record->text, seed);
}

} // namespace nobrel::framework
