// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace nobrel::framework {

enum class TextAffinity {
    Upstream,
    Downstream
};

/// An offset into a text block's text (UTF-16 code units) with an affinity.
struct TextOffsetPosition
{
    int offset = 0;
    TextAffinity affinity = TextAffinity::Downstream;

    bool operator==(const TextOffsetPosition &o) const { return offset == o.offset && affinity == o.affinity; }
    bool operator!=(const TextOffsetPosition &o) const { return !(*this == o); }
    QString toString() const;
};

/// Before (upstream) or after (downstream) a block that has no text position.
struct EdgePosition
{
    enum Edge {
        Upstream,
        Downstream
    };
    Edge edge = Upstream;

    static EdgePosition upstream() { return {Upstream}; }
    static EdgePosition downstream() { return {Downstream}; }
    bool isUpstream() const { return edge == Upstream; }
    bool isDownstream() const { return edge == Downstream; }
    bool operator==(const EdgePosition &o) const { return edge == o.edge; }
    bool operator!=(const EdgePosition &o) const { return !(*this == o); }
    QString toString() const;
};

/// A position inside an application block that is neither text nor an edge
/// (a table cell, say). The application derives from it; the framework only
/// compares, hashes and prints it.
class CustomPosition
{
public:
    virtual ~CustomPosition() = default;
    virtual bool equals(const CustomPosition &other) const = 0;
    virtual size_t hash() const = 0;
    virtual QString toString() const = 0;
    /// The position kind's name, used in error messages ("MdTableCellPosition").
    virtual QString kindName() const = 0;
};

/// A position inside one block: a text offset, an edge, or a custom position.
class NodePosition
{
public:
    NodePosition() : m_value(TextOffsetPosition{}) {}
    NodePosition(TextOffsetPosition p) : m_value(p) {} // NOLINT: implicit on purpose
    NodePosition(EdgePosition p) : m_value(p) {} // NOLINT
    NodePosition(std::shared_ptr<const CustomPosition> p) : m_value(std::move(p)) {} // NOLINT

    static NodePosition text(int offset, TextAffinity affinity = TextAffinity::Downstream)
    {
        return TextOffsetPosition{offset, affinity};
    }
    static NodePosition upstream() { return EdgePosition::upstream(); }
    static NodePosition downstream() { return EdgePosition::downstream(); }

    bool isText() const { return std::holds_alternative<TextOffsetPosition>(m_value); }
    bool isEdge() const { return std::holds_alternative<EdgePosition>(m_value); }
    bool isCustom() const { return std::holds_alternative<std::shared_ptr<const CustomPosition>>(m_value); }

    /// The text position; only valid when `isText()`.
    const TextOffsetPosition &asText() const { return std::get<TextOffsetPosition>(m_value); }
    /// The edge position; only valid when `isEdge()`.
    const EdgePosition &asEdge() const { return std::get<EdgePosition>(m_value); }
    /// The custom position as T, or nullptr when it is no T.
    template<typename T>
    const T *as() const
    {
        if (!isCustom())
            return nullptr;
        return dynamic_cast<const T *>(std::get<std::shared_ptr<const CustomPosition>>(m_value).get());
    }
    const CustomPosition *custom() const
    {
        return isCustom() ? std::get<std::shared_ptr<const CustomPosition>>(m_value).get() : nullptr;
    }

    /// The kind's name for messages: "TextOffsetPosition", "EdgePosition" or the custom kind.
    QString kindName() const;

    bool operator==(const NodePosition &other) const;
    bool operator!=(const NodePosition &other) const { return !(*this == other); }
    QString toString() const;

private:
    std::variant<TextOffsetPosition, EdgePosition, std::shared_ptr<const CustomPosition>> m_value;
};

/// A position in a document: a block id and a position inside that block.
struct DocPosition
{
    QString blockId;
    NodePosition position;

    bool operator==(const DocPosition &o) const { return blockId == o.blockId && position == o.position; }
    bool operator!=(const DocPosition &o) const { return !(*this == o); }
    QString toString() const;
};

/// A start and an end position.
struct DocRange
{
    DocPosition start;
    DocPosition end;

    bool operator==(const DocRange &o) const { return start == o.start && end == o.end; }
    bool operator!=(const DocRange &o) const { return !(*this == o); }
};

/// A base (where the selection started) and an extent (the end that moves);
/// a caret when the two are equal.
struct DocSelection
{
    DocPosition base;
    DocPosition extent;

    static DocSelection collapsed(const DocPosition &position) { return {position, position}; }
    bool isCollapsed() const { return base == extent; }
    bool operator==(const DocSelection &o) const { return base == o.base && extent == o.extent; }
    bool operator!=(const DocSelection &o) const { return !(*this == o); }
    QString toString() const;
};

/// The selection may be absent.
using OptionalSelection = std::optional<DocSelection>;

} // namespace nobrel::framework
