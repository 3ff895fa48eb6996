// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once
// What the storage of a styled text shares between the file that keeps a
// long text in chunks and the file with the text's editing operations.

#include "framework/model/styled_text.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace nobrel::framework::styled_text_storage {

/// Texts longer than this are kept in chunks; chunked texts that shrink to
/// half of it are kept whole again, so a text near the limit does not switch
/// back and forth on every keystroke.
inline int longTextLength = 16384;
/// The usual length of a chunk: what an edit in a long text copies.
inline int usualChunkLength = 2048;
inline std::atomic<int> joins{0};

/// The order of a canonical span list: by start, then end, then attribution.
inline bool spanBefore(const AttributionSpan &a, const AttributionSpan &b)
{
    if (a.start != b.start)
        return a.start < b.start;
    if (a.end != b.end)
        return a.end < b.end;
    return a.attribution < b.attribution;
}

} // namespace nobrel::framework::styled_text_storage

namespace nobrel::framework {

struct StyledText::Chunk
{
    QString text;
    QVector<AttributionSpan> spans;
};

class StyledText::Chunks
{
public:
    ChunkList list;
    /// Where each chunk starts, and the text's length last.
    std::vector<int> starts;
    bool anySpans = false;

    /// Fills in the starts once the list is complete.
    void finish()
    {
        starts.resize(list.size() + 1);
        int at = 0;
        anySpans = false;
        for (size_t i = 0; i < list.size(); ++i) {
            starts[i] = at;
            at += int(list[i]->text.size());
            anySpans = anySpans || !list[i]->spans.isEmpty();
        }
        starts.back() = at;
    }
    int count() const { return int(list.size()); }
    int length() const { return starts.back(); }
    int lengthOf(int index) const { return starts[size_t(index) + 1] - starts[size_t(index)]; }
    /// The chunk holding `offset`; the last one for the text's end.
    int chunkAt(int offset) const
    {
        const auto it = std::upper_bound(starts.begin(), starts.end() - 1, offset);
        return std::clamp(int(it - starts.begin()) - 1, 0, count() - 1);
    }
    /// The whole text, joined on first demand. Versions of a text are read
    /// from the saving thread too, hence the once-only guard.
    const StyledText &whole(const StyledText &owner) const
    {
        std::call_once(m_joinedOnce, [&] {
            m_joined = owner.joinChunks(0, count() - 1);
            ++styled_text_storage::joins;
        });
        return m_joined;
    }

private:
    mutable std::once_flag m_joinedOnce;
    mutable StyledText m_joined;
};

} // namespace nobrel::framework
