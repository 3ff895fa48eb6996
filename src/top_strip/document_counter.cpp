// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/document_counter.h"

#include "base/thread_pool_task.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "markdown/markdown_writer.h"

namespace nobrel::top_strip {

// Counts the text of one window without blocking the UI thread, folding a burst of changes into
// one count. Data moves in two steps: the source picks the raw text or a block snapshot on the UI
// thread, then the work it returns builds the string on the thread pool, where it is counted. Each
// count takes a generation number, and its result is published only if that number is still
// current.
CountedTextSource countedTextOf(std::shared_ptr<editor::EditorController> editor,
                                editor::RawSourceController *rawSource)
{
    std::weak_ptr<editor::EditorController> weak = editor;
    return [weak, rawSource]() -> CountedTextWork {
        if (rawSource && rawSource->isActive()) {
            QString text = rawSource->textState().text;
            return [text] { return text; };
        }
        const auto held = weak.lock();
        if (!held || held->isDisposed())
            return [] { return QString(); };
        framework::BlockSnapshot snapshot = held->document().snapshot();
        return [snapshot]() mutable {
            QString markdown = editor::documentToMarkdown(snapshot.toList());
            // Let go of the blocks here, on the pool, rather than wherever
            // the last copy of the work happens to be destroyed.
            snapshot = framework::BlockSnapshot();
            return markdown;
        };
    };
}

DocumentCounter::DocumentCounter(CountedTextSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(recountDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { recountNow(); });
}

DocumentCounter::~DocumentCounter()
{
    *m_alive = false;
}

void DocumentCounter::scheduleRecount()
{
    m_timer.start();
}

void DocumentCounter::cancel()
{
    m_timer.stop();
    // Stopping the timer cannot reach a count already on the pool, so the number moves on and that
    // count fails the check in recountNow.
    ++m_generation;
}

QCoro::Task<> DocumentCounter::recountNow()
{
    m_timer.stop();
    const quint64 generation = ++m_generation;
    // The coroutine's own copy of the flag outlives the counter; after the await it must be tested
    // before any member is read.
    const std::shared_ptr<bool> alive = m_alive;
    CountedTextWork work = m_source ? m_source() : CountedTextWork([] { return QString(); });
    auto countTask = editor::runOnThreadPool([work = std::move(work)]() mutable {
        const QString text = work();
        // Frees what the work captured before counting begins.
        work = nullptr;
        return DocumentCounts::fromText(text);
    });
    const DocumentCounts counts = co_await countTask;
    if (!*alive || generation != m_generation)
        co_return;
    m_counts = counts;
    m_hasCounted = true;
    Q_EMIT countsChanged();
}

} // namespace nobrel::top_strip
