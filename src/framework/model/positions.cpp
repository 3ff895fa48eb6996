// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/positions.h"

namespace nobrel::framework {

QString TextOffsetPosition::toString() const
{
    // Chaining arg() works here because a number put in for %1 cannot contain a place marker
    // itself.
    return QStringLiteral("[TextOffsetPosition] - %1, affinity: %2")
        .arg(offset)
        .arg(affinity == TextAffinity::Upstream ? QStringLiteral("upstream") : QStringLiteral("downstream"));
}

QString EdgePosition::toString() const
{
    return QStringLiteral("[EdgePosition] - %1")
        .arg(isUpstream() ? QStringLiteral("upstream") : QStringLiteral("downstream"));
}

QString NodePosition::kindName() const
{
    if (isText())
        return QStringLiteral("TextOffsetPosition");
    if (isEdge())
        return QStringLiteral("EdgePosition");
    // Only the custom kind is left, and its pointer is dereferenced, so it must not be null.
    return custom()->kindName();
}

bool NodePosition::operator==(const NodePosition &other) const
{
    // Different kinds are never equal; checking first also keeps asText() and asEdge() from
    // throwing on `other`.
    if (m_value.index() != other.m_value.index())
        return false;
    if (isText())
        return asText() == other.asText();
    if (isEdge())
        return asEdge() == other.asEdge();
    // Both are custom, but their derived types may differ; that is left to the left side's
    // equals().
    return custom()->equals(*other.custom());
}

QString NodePosition::toString() const
{
    if (isText())
        return asText().toString();
    if (isEdge())
        return asEdge().toString();
    return custom()->toString();
}

QString DocPosition::toString() const
{
    // The two-argument arg() substitutes in one pass, so a block id containing "%2" is printed
    // unchanged.
    return QStringLiteral("[DocPosition] - %1: %2").arg(blockId, position.toString());
}

QString DocSelection::toString() const
{
    return QStringLiteral("[DocSelection] - base: (%1), extent: (%2)").arg(base.toString(), extent.toString());
}

} // namespace nobrel::framework
