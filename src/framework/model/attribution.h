// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QHashFunctions>
#include <QSharedData>
#include <QString>
#include <QUrl>

#include <optional>

namespace nobrel::framework {

/// A style that covers a span of `StyledText`.
///
/// Three kinds exist. Named attributions (the inline styles "bold",
/// "italics", "underline", "strikethrough", "code", and the block-type names)
/// are equal when their names are. Link attributions carry the target text
/// exactly as it is written in Markdown, plus the parsed address when the
/// target has a scheme; they are equal when their targets are, whatever the
/// parsed address. Colour attributions carry a 32-bit ARGB value and are equal
/// when the values are.
///
/// Code blocks carry thousands of colour spans that every keystroke copies and
/// shifts, so a colour is held inline and costs no allocation or reference
/// count; the text of a name or link lives in one shared, immutable record.
class Attribution
{
public:
    enum class Type { Named, Link, Color };

    static Attribution named(const QString &name);
    /// A link to `target`. The address is parsed here when the target has a scheme.
    static Attribution link(const QString &target);
    /// A link with an explicitly given parsed address (or none).
    static Attribution link(const QString &target, std::optional<QUrl> url);
    static Attribution color(quint32 argb);

    static Attribution bold();
    static Attribution italics();
    static Attribution underline();
    static Attribution strikethrough();
    static Attribution code();

    Type type() const { return m_type; }
    bool isNamed() const { return m_type == Type::Named; }
    bool isLink() const { return m_type == Type::Link; }
    bool isColor() const { return m_type == Type::Color; }

    /// The name of a named attribution; empty for the other kinds.
    QString name() const { return m_type == Type::Named ? m_record->text : QString(); }
    /// The target text of a link; empty for the other kinds.
    QString linkTarget() const { return m_type == Type::Link ? m_record->text : QString(); }
    /// The parsed address of a link whose target has a scheme.
    const std::optional<QUrl> &linkUrl() const;
    quint32 argb() const { return m_argb; }

    /// The address a click on this link opens: the parsed address when there
    /// is one; else the target unchanged when it contains "://", "mailto:"
    /// plus the target when it contains "@", and "https://" plus it otherwise.
    QUrl openableUrl() const;

    bool operator==(const Attribution &other) const
    {
        if (m_type != other.m_type)
            return false;
        if (m_type == Type::Color)
            return m_argb == other.m_argb;
        return m_record == other.m_record || m_record->text == other.m_record->text;
    }
    bool operator!=(const Attribution &other) const { return !(*this == other); }
    /// A total order used to keep span lists canonical; not meaningful to users.
    bool operator<(const Attribution &other) const;

    QString toString() const;

private:
    friend uint qHash(const Attribution &attribution, uint seed);

    /// The name or link target (and parsed address) of a non-colour attribution.
    struct Record : QSharedData
    {
        QString text;
        std::optional<QUrl> url;
    };

    Attribution(Type type, QString text, std::optional<QUrl> url);
    explicit Attribution(quint32 argb)
        : m_argb(argb), m_type(Type::Color)
    {
    }

    QExplicitlySharedDataPointer<Record> m_record; ///< null for colours
    quint32 m_argb = 0;
    Type m_type = Type::Named;
};

uint qHash(const Attribution &attribution, uint seed = 0);

} // namespace nobrel::framework

Q_DECLARE_TYPEINFO(nobrel::framework::Attribution, Q_MOVABLE_TYPE);
