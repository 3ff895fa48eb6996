// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/attribution.h"

#include <QRegularExpression>

namespace nobrel::framework {

Attribution Attribution::named(const QString &name)
{
    return Attribution(Type::Named, name, std::nullopt, 0);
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
    return Attribution(Type::Link, target, std::move(url), 0);
}

Attribution Attribution::link(const QString &target, std::optional<QUrl> url)
{
    return Attribution(Type::Link, target, std::move(url), 0);
}

Attribution Attribution::color(quint32 argb)
{
    return Attribution(Type::Color, QString(), std::nullopt, argb);
}

QUrl Attribution::openableUrl() const
{
    if (m_url)
        return *m_url;
    if (m_text.contains(QLatin1String("://")))
        return QUrl(m_text);
    if (m_text.contains(QLatin1Char('@')))
        return QUrl(QStringLiteral("mailto:") + m_text);
    return QUrl(QStringLiteral("https://") + m_text);
}

bool Attribution::operator==(const Attribution &other) const
{
    if (m_type != other.m_type)
        return false;
    return m_type == Type::Color ? m_argb == other.m_argb : m_text == other.m_text;
}

bool Attribution::operator<(const Attribution &other) const
{
    if (m_type != other.m_type)
        return m_type < other.m_type;
    if (m_type == Type::Color)
        return m_argb < other.m_argb;
    return m_text < other.m_text;
}

QString Attribution::toString() const
{
    switch (m_type) {
    case Type::Named:
        return m_text;
    case Type::Link:
        return QStringLiteral("link(%1)").arg(m_text);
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
    return typeHash ^ ::qHash(attribution.isLink() ? attribution.linkTarget() : attribution.name(), seed);
}

} // namespace nobrel::framework
