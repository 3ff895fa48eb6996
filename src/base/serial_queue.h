// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace nobrel::editor {

/// Runs asynchronous operations one after another, in the order they were
/// submitted, so that the file operations of one document (loads, writes,
/// checks, conflict resolutions, closes) never interleave.
///
/// A failed operation never blocks the ones behind it: its error goes to its
/// own caller and the next operation starts anyway. Lives on the UI thread;
/// the caller keeps the queue alive until its operations end (the editor
/// controller keeps itself alive while any of its coroutines runs).
class SerialQueue
{
public:
    template<typename T>
    using Operation = std::function<QCoro::Task<T>()>;

    /// Runs `operation` now when the queue is idle, otherwise when every
    /// operation submitted before it has completed (succeeded or failed).
    /// Completes with the operation's own result or error.
    template<typename T>
    QCoro::Task<T> run(Operation<T> operation)
    {
        auto previous = m_tail;
        auto mine = std::make_shared<Gate>();
        m_tail = mine;
        if (previous)
            co_await GateAwaiter{previous.get()};
        // Opens the gate for the next operation on every exit path, errors
        // included, and empties the queue when nothing came after this one.
        TailRelease release{this, mine};
        auto task = operation();
        co_return co_await task;
    }

    /// No operation is running or waiting.
    bool isIdle() const { return !m_tail; }

private:
    /// A one-shot event: the coroutines waiting on it resume once it opens.
    struct Gate
    {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;

        void release()
        {
            open = true;
            const auto resume = std::exchange(waiters, {});
            for (auto waiter : resume)
                waiter.resume();
        }
    };

    /// Awaits a gate through a pointer: GCC 12 may await a copy of an
    /// awaitable given by reference, and a copied gate is never opened.
    struct GateAwaiter
    {
        Gate *gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    struct TailRelease
    {
        SerialQueue *queue;
        std::shared_ptr<Gate> gate;
        ~TailRelease()
        {
            if (queue->m_tail == gate)
                queue->m_tail.reset();
            gate->release();
        }
    };

    std::shared_ptr<Gate> m_tail;
};

} // namespace nobrel::editor
