// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/attribution.h"
#include "framework/model/positions.h"

#include <QVector>

#include <functional>
#include <map>
#include <optional>

namespace nobrel::framework {

class EditContext;
class EditPipeline;

/// The editing state next to the document: the selection, the preference
/// styles (the attributions the next typed text takes) and the input
/// method's composing region, plus the interaction mode.
///
/// The selection is document state (undo restores it and autosave ignores
/// it); the composing region mirrors what the platform input method shows.
/// Only commands change the composer, through the `EditContext` they are given,
/// so every change is recorded and can be undone; that is why the setters are
/// private. Readers inside a transaction see the value current within it;
/// listeners are told once, after the transaction, that something changed.
class EditComposer
{
public:
    using Listener = std::function<void()>;
    using ListenerId = int;

    const OptionalSelection &selection() const { return m_selection; }
    /// The attributions the next typed text takes, in a stable order.
    const QVector<Attribution> &preferenceStyles() const { return m_preferenceStyles; }
    const std::optional<DocRange> &composingRegion() const { return m_composingRegion; }
    bool isInteractionMode() const { return m_interactionMode; }

    /// Called after every transaction that moved the selection.
    ListenerId addSelectionListener(Listener listener);
    /// Called after every transaction that changed any composer field.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

private:
    friend class EditContext;
    friend class EditPipeline;

    void setSelection(const OptionalSelection &selection);
    void setPreferenceStyles(QVector<Attribution> styles);
    void setComposingRegion(const std::optional<DocRange> &region);
    void setInteractionMode(bool on);
    /// Calls the listeners for what changed since the last call.
    void notifyPending();

    OptionalSelection m_selection;
    QVector<Attribution> m_preferenceStyles;
    std::optional<DocRange> m_composingRegion;
    bool m_interactionMode = false;

    bool m_selectionChanged = false;
    bool m_otherChanged = false;
    std::map<ListenerId, Listener> m_selectionListeners;
    std::map<ListenerId, Listener> m_listeners;
    ListenerId m_nextListenerId = 1;
};

} // namespace nobrel::framework
