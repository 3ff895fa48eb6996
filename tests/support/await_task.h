// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Runs a coroutine to its end from a test, spinning the event loop. Unlike
// QCoro::waitFor, a coroutine that throws rethrows here instead of leaving
// the nested loop running for ever.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace nobrel::testing {

namespace detail {
template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *failure, bool *done)
{
    try {
        *result = co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr *failure, bool *done)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}
/// Runs the event loop until `done`, waking on every event rather than
/// polling, so that thousands of short operations stay quick.
template<typename Predicate>
void spinUntil(Predicate done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wakeUp; // so that a wait with nothing left to happen still times out
    wakeUp.start(50);
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            throw std::runtime_error("coroutine did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
} // namespace detail

template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    detail::drive(std::move(task), &result, &failure, &done);
    detail::spinUntil([&] { return done; }, timeoutMs);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task, int timeoutMs = 10000)
{
    std::exception_ptr failure;
    bool done = false;
    detail::driveVoid(std::move(task), &failure, &done);
    detail::spinUntil([&] { return done; }, timeoutMs);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace nobrel::testing
