// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_memory_budget.h"

namespace nobrel::images {

// Counts bytes of pixels against a fixed total, under one mutex. A request that does not fit asks
// the handler for room, then sleeps until a release makes space or the wait ends.
ImageMemoryBudget::ImageMemoryBudget(qint64 totalBytes) : m_total(totalBytes) {}

ImageMemoryBudget &ImageMemoryBudget::shared()
{
    // Never deleted, so threads still running at exit can give bytes back.
    static ImageMemoryBudget *budget = new ImageMemoryBudget;
    return *budget;
}

qint64 ImageMemoryBudget::used() const
{
    const std::lock_guard lock(m_mutex);
    return m_used;
}

bool ImageMemoryBudget::acquire(qint64 bytes, std::chrono::milliseconds wait)
{
    if (bytes > m_total)
        return false;
    std::unique_lock lock(m_mutex);
    if (m_used + bytes <= m_total) {
        m_used += bytes;
        return true;
    }
    const std::function<void(qint64)> shortfall = m_shortfall;
    // With a total of 512, 500 used and 20 asked, 8 are missing.
    const qint64 missing = m_used + bytes - m_total;
    if (shortfall) {
        // Outside the lock: the handler gives room back through release().
        lock.unlock();
        shortfall(missing);
        lock.lock();
    }
    // Rechecks the sum after each wake-up, since another thread may have taken the freed room
    // first.
    if (!m_freed.wait_for(lock, wait, [&] { return m_used + bytes <= m_total; }))
        return false;
    m_used += bytes;
    return true;
}

void ImageMemoryBudget::release(qint64 bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_used = std::max<qint64>(0, m_used - bytes);
    }
    m_freed.notify_all();
}

void ImageMemoryBudget::setShortfallHandler(std::function<void(qint64 bytes)> handler)
{
    const std::lock_guard lock(m_mutex);
    m_shortfall = std::move(handler);
}

} // namespace nobrel::images
