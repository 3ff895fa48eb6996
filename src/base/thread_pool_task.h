// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace nobrel::editor {

/// Runs blocking work (file access, parsing, serialising a snapshot) on the
/// thread pool and completes on the awaiting thread with its result or its
/// exception. `fn` must only touch values it owns or immutable shared data.
///
/// Hold the returned task in a named local before awaiting it: GCC 12
/// destroys temporaries of a co_await expression twice.
template<typename Fn>
auto runOnThreadPool(Fn fn) -> QCoro::Task<decltype(fn())>
{
    using Result = decltype(fn());
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(fn());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace nobrel::editor
