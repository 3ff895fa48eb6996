// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace nobrel::top_strip {

/// The counts of one text: words, Unicode code points, lines and whole
/// minutes of reading. The counted text is the note's Markdown (or the raw
/// source being edited), so Markdown's own characters count too.
struct DocumentCounts
{
    qint64 words = 0;
    qint64 characters = 0;
    qint64 lines = 1;
    qint64 minutes = 0;

    /// Words are the pieces between runs of white space (JavaScript's `\s`)
    /// that hold at least one letter or number; characters are code points,
    /// white space included; lines are the pieces between "\n"s, so the empty
    /// text has one; minutes are words / 200 rounded half away from zero.
    /// One pass, no allocation: it runs on the thread pool over whole notes.
    static DocumentCounts fromText(QStringView text);

    bool operator==(const DocumentCounts &o) const
    {
        return words == o.words && characters == o.characters && lines == o.lines && minutes == o.minutes;
    }
    bool operator!=(const DocumentCounts &o) const { return !(*this == o); }
};

/// Which count the pill shows, in the order of the count menu's rows.
enum class CountMode {
    minutes,
    lines,
    words,
    characters
};

inline constexpr std::array<CountMode, 4> allCountModes = {CountMode::minutes, CountMode::lines, CountMode::words,
                                                           CountMode::characters};

/// The preference value of a mode: "minutes", "lines", "words" or "characters".
QString countModeName(CountMode mode);
/// The mode whose name is exactly `name`, or nothing.
std::optional<CountMode> countModeFromName(const QString &name);
/// "Minute", "Line", "Word" or "Character".
QString unitWord(CountMode mode);
/// The count `mode` names, as shown: "< 1 Minute" for no minutes, otherwise
/// the number and the unit word, plural unless the number is 1.
QString label(CountMode mode, const DocumentCounts &counts);

} // namespace nobrel::top_strip
