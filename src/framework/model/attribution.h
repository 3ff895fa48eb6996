// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QHashFunctions>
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
/// target has a scheme, and an optional title; they are equal when their
/// targets and titles are, whatever the parsed address. Colour attributions carry a 32-bit ARGB value and are equal
/// when the values are.
///
/// Code blocks carry thousands of colour spans that every keystroke copies,
/// shifts and compares, so an attribution is one plain 64-bit word: a colour
/// holds its value, and a name or link points at a record that is interned
/// for the life of the process (each distinct name, and each distinct link
/// target with its parsed address, is stored once and never freed). Span
/// lists therefore copy and compare as bytes and free with one deallocation.
class Attribution
{
public:
    enum class Type {
        Named = 0,
        Link = 1,
        Color = 2
    };

    /// The named attribution with the empty name.
    constexpr Attribution() = default;

    static Attribution named(const QString &name);
    /// A link to `target`. The address is parsed here when the target has a scheme.
    static Attribution link(const QString &target);
    /// A link with an explicitly given parsed address (or none).
    static Attribution link(const QString &target, std::optional<QUrl> url);
    /// A link with a title (the ‹"title"› after its target in Markdown,
    /// shown as its tooltip) and the parsed address given, or none.
    static Attribution titledLink(const QString &target, std::optional<QUrl> url, const QString &title);
    /// A link with a title whose address is `target` parsed strictly, when
    /// that gives a valid address with a scheme (else none). The parse of a
    /// target is remembered with its record: reading a note again, or a
    /// link that a note repeats, parses nothing.
    static Attribution strictLink(const QString &target, const QString &title);
    static Attribution color(quint32 argb) { return Attribution((quint64(argb) << 32) | quint64(Type::Color)); }

    static Attribution bold();
    static Attribution italics();
    static Attribution underline();
    static Attribution strikethrough();
    static Attribution code();

    Type type() const { return Type(m_bits & kTypeMask); }
    bool isNamed() const { return type() == Type::Named; }
    bool isLink() const { return type() == Type::Link; }
    bool isColor() const { return type() == Type::Color; }

    /// The name of a named attribution; empty for the other kinds.
    QString name() const;
    /// The target text of a link; empty for the other kinds.
    QString linkTarget() const;
    /// The parsed address of a link whose target has a scheme.
    const std::optional<QUrl> &linkUrl() const;
    /// The title of a link; empty when it has none, and for the other kinds.
    QString linkTitle() const;
    quint32 argb() const { return isColor() ? quint32(m_bits >> 32) : 0; }

    /// The address a click on this link opens: the parsed address when there
    /// is one; else the target unchanged when it contains "://", "mailto:"
    /// plus the target when it contains "@", and "https://" plus it otherwise.
    QUrl openableUrl() const;

    bool operator==(const Attribution &other) const
    {
        if (m_bits == other.m_bits)
            return true;
        // Names are interned by their text, so only two links (one target
        // given different parsed addresses) can be equal in different words.
        if (type() != Type::Link || other.type() != Type::Link)
            return false;
        return textEquals(other);
    }
    bool operator!=(const Attribution &other) const { return !(*this == other); }
    /// A total order used to keep span lists canonical; not meaningful to users.
    bool operator<(const Attribution &other) const;

    QString toString() const;

private:
    friend uint qHash(const Attribution &attribution, uint seed);
    struct Record;

    static constexpr quint64 kTypeMask = 3;

    constexpr explicit Attribution(quint64 bits) : m_bits(bits) {}
    static Attribution fromRecord(Type type, const Record *record);
    /// The record of a name or link; null for the empty name and for colours.
    const Record *record() const;
    const QString &text() const;
    bool textEquals(const Attribution &other) const;

    /// A colour: its value in the upper half and Type::Color below. A name or
    /// link: its record's address (records are aligned, so the two low bits
    /// are free) or'ed with its type. Zero is the empty name, which is what
    /// zero-filled memory must mean for a primitive type.
    quint64 m_bits = 0;
};

uint qHash(const Attribution &attribution, uint seed = 0);

} // namespace nobrel::framework

Q_DECLARE_TYPEINFO(nobrel::framework::Attribution, Q_PRIMITIVE_TYPE);
