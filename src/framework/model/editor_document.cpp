// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/editor_document.h"

namespace nobrel::framework {

bool EditorDocument::equals(const EditorDocument &other) const
{
    // Equal counts also keep theirs[i] in range in the loop below, which is bounded by this
    // document's list alone.
    if (blockCount() != other.blockCount())
        return false;
    const BlockList mine = blocks();
    const BlockList theirs = other.blocks();
    for (int i = 0; i < mine.size(); ++i) {
        if (!mine[i]->equals(*theirs[i]))
            return false;
    }
    return true;
}

EditorDocument::ListenerId EditorDocument::addChangeListener(ChangeListener listener)
{
    // Removal does not rewind the counter, so a later listener does not inherit a removed one's
    // id.
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void EditorDocument::removeChangeListener(ListenerId id)
{
    m_listeners.erase(id);
}

void EditorDocument::notifyChangeListeners(const DocumentChangeLog &log) const
{
    // Copy first: a listener may unregister itself or others while it runs.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        // The live map decides: if listener 1 removes listener 2, the copy still holds 2 but it is
        // skipped. A listener added meanwhile is not in the copy and first hears the next log.
        if (m_listeners.count(id))
            listener(log);
    }
}

} // namespace nobrel::framework
