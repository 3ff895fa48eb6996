// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace nobrel::images {

/// The memory decoded images may take, shared by every window of the
/// process: one process holds every window's unsaved typing, and a note
/// full of large pictures must never bring the out-of-memory killer.
///
/// Decoding threads take what a decode needs (the full-size pixels some
/// formats produce before scaling, and the kept result) before they start,
/// and give back all but the result when done; the loader gives a result
/// back when it evicts it. Thread-safe.
class ImageMemoryBudget
{
public:
    /// 512 MB, the application's budget.
    static constexpr qint64 defaultBytes = 512LL * 1024 * 1024;

    explicit ImageMemoryBudget(qint64 totalBytes = defaultBytes);
    ImageMemoryBudget(const ImageMemoryBudget &) = delete;
    ImageMemoryBudget &operator=(const ImageMemoryBudget &) = delete;

    /// The process's budget.
    static ImageMemoryBudget &shared();

    qint64 total() const { return m_total; }
    qint64 used() const;

    /// Takes `bytes` of the budget. When they do not fit, asks the
    /// shortfall handler for room and waits up to `wait` for it; false when
    /// they never fit (more than the whole budget, or nothing was freed).
    bool acquire(qint64 bytes, std::chrono::milliseconds wait);
    /// Gives `bytes` back.
    void release(qint64 bytes);

    /// Told, from any thread, how many bytes a waiting decode lacks; the
    /// loader answers by evicting images that are not on screen.
    void setShortfallHandler(std::function<void(qint64 bytes)> handler);

private:
    const qint64 m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_used = 0;
    std::function<void(qint64)> m_shortfall;
};

} // namespace nobrel::images
