// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/editable_block.h"

namespace nobrel::framework {

// Compares and prints whole-block selections; two are equal only when both are edge selections
// with the same base and extent, so swapping two different edges makes them unequal.
bool EdgeSelection::equals(const NodeSelection &other) const
{
    const auto *edges = other.as<EdgeSelection>();
    return edges && edges->m_base == m_base && edges->m_extent == m_extent;
}

QString EdgeSelection::toString() const
{
    return QStringLiteral("[EdgeSelection] - base: %1, extent: %2").arg(m_base.toString(), m_extent.toString());
}

} // namespace nobrel::framework
