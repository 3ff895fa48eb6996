// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QVector>

#include <functional>
#include <utility>

namespace nobrel::framework {

/// Runs work after the next frame has been drawn.
///
/// Some edits create content that has no geometry until the view has laid it
/// out (a new table row); a caret placed into it before then would have no
/// rectangle. Such edits hand the caret placement to this interface. The
/// editing layer knows no pixels, so the view drives it; tests drive it by hand.
///
/// Callbacks usually refer to the editor that scheduled them: whoever owns a
/// scheduler drops its pending callbacks (`clear`) before that editor goes.
class FrameScheduler
{
public:
    virtual ~FrameScheduler() = default;
    /// Runs `callback` once, after the next frame.
    virtual void afterNextFrame(std::function<void()> callback) = 0;
};

/// A scheduler whose frames are announced by calling `frameDrawn`: the view
/// calls it after painting, tests call it to stand for a frame.
class QueuedFrameScheduler final : public FrameScheduler
{
public:
    void afterNextFrame(std::function<void()> callback) override { m_pending.append(std::move(callback)); }

    /// Runs what was waiting for this frame. Work scheduled while it runs
    /// waits for the frame after.
    void frameDrawn()
    {
        const QVector<std::function<void()>> due = std::exchange(m_pending, {});
        for (const auto &callback : due)
            callback();
    }
    bool hasPending() const { return !m_pending.isEmpty(); }
    void clear() { m_pending.clear(); }

private:
    QVector<std::function<void()>> m_pending;
};

} // namespace nobrel::framework
