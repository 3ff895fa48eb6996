// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Positions and selections printed by their text form, so that a failed
// comparison shows where the caret was instead of their bytes.

#include "framework/model/positions.h"

#include <ostream>

namespace nobrel::framework {

inline void PrintTo(const TextOffsetPosition &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
inline void PrintTo(const EdgePosition &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
inline void PrintTo(const NodePosition &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
inline void PrintTo(const DocPosition &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
inline void PrintTo(const DocSelection &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}

} // namespace nobrel::framework
