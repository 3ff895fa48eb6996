// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/syntax_colors.h"

namespace nobrel::editor {

// Maps a highlighter class name to a fixed opaque colour by exact, case-sensitive comparison. Two
// pairs of names share a colour. An empty or unknown name gives no value, so callers have to test
// the result before using it.
std::optional<quint32> highlightClassColor(const QString &className)
{
    if (className.isEmpty())
        return std::nullopt;
    if (className == QLatin1String("keyword"))
        return 0xFF9B2393;
    if (className == QLatin1String("string"))
        return 0xFF1C6C00;
    if (className == QLatin1String("comment"))
        return 0xFF707070;
    if (className == QLatin1String("number") || className == QLatin1String("literal"))
        return 0xFF1C00CF;
    if (className == QLatin1String("title") || className == QLatin1String("built_in"))
        return 0xFF0E5FA3;
    return std::nullopt;
}

} // namespace nobrel::editor
