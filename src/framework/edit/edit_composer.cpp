// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_composer.h"

#include <algorithm>

namespace nobrel::framework {

// Holds the composer's state changes and tells listeners about them later. Each setter stores a
// value only if it differs and raises a flag; notifyPending turns the flags into calls, selection
// listeners before general ones. Both listener maps draw ids from one counter.
EditComposer::ListenerId EditComposer::addSelectionListener(Listener listener)
{
    const ListenerId id = m_nextListenerId++;
    m_selectionListeners.emplace(id, std::move(listener));
    return id;
}

EditComposer::ListenerId EditComposer::addListener(Listener listener)
{
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void EditComposer::removeListener(ListenerId id)
{
    // An id lives in just one of the maps, so erasing it from both is enough, and an unknown id
    // does nothing.
    m_selectionListeners.erase(id);
    m_listeners.erase(id);
}

void EditComposer::setSelection(const OptionalSelection &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_selectionChanged = true;
}

void EditComposer::setPreferenceStyles(QVector<Attribution> styles)
{
    // Sorting first brings duplicates together for unique, and makes the comparison below
    // independent of the caller's order: {b, a, b} equals a stored {a, b}.
    std::sort(styles.begin(), styles.end());
    styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
    if (styles == m_preferenceStyles)
        return;
    m_preferenceStyles = std::move(styles);
    m_otherChanged = true;
}

void EditComposer::setComposingRegion(const std::optional<DocRange> &region)
{
    if (region == m_composingRegion)
        return;
    m_composingRegion = region;
    m_otherChanged = true;
}

void EditComposer::setInteractionMode(bool on)
{
    if (on == m_interactionMode)
        return;
    m_interactionMode = on;
    m_otherChanged = true;
}

void EditComposer::notifyPending()
{
    const bool selectionChanged = std::exchange(m_selectionChanged, false);
    const bool anyChanged = selectionChanged || std::exchange(m_otherChanged, false);
    // Copies: a listener may remove itself or others while it runs.
    if (selectionChanged) {
        const auto listeners = m_selectionListeners;
        for (const auto &[id, listener] : listeners) {
            // If listener 1 removes listener 2, the copy still holds 2, but this lookup finds
            // nothing and skips it.
            if (m_selectionListeners.count(id))
                listener();
        }
    }
    if (anyChanged) {
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners) {
            if (m_listeners.count(id))
                listener();
        }
    }
}

} // namespace nobrel::framework
