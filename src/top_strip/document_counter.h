// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "top_strip/document_counts.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace nobrel::editor {
class EditorController;
class RawSourceController;
} // namespace nobrel::editor

namespace nobrel::top_strip {

/// The work that yields the counted text; it runs on the thread pool, so it
/// may only touch what it holds itself (a snapshot, a shared string).
using CountedTextWork = std::function<QString()>;
/// Called on the UI thread when a count starts: takes what the count needs
/// there, cheaply, and hands back the work that serialises it.
using CountedTextSource = std::function<CountedTextWork()>;

/// The counted text of a window: the raw source being edited while raw
/// mode is on (edits not yet applied to the document included), otherwise
/// the document written as Markdown. Taking it costs O(1) on the UI thread:
/// a snapshot of the blocks, or a shared copy of the raw text. `rawSource`
/// may be null (no raw mode); both must outlive the source.
CountedTextSource countedTextOf(std::shared_ptr<editor::EditorController> editor,
                                editor::RawSourceController *rawSource);

/// Keeps the counts of one window's counted text, recounting 300 ms after
/// the last change so that a burst of typing recounts once. Counting never
/// runs on the UI thread: the text is serialised and counted on the thread
/// pool, and a count overtaken by a newer one is dropped.
///
/// View state of one window; it belongs to the count pill.
class DocumentCounter : public QObject
{
    Q_OBJECT
public:
    static constexpr int recountDelayMs = 300;

    explicit DocumentCounter(CountedTextSource source, QObject *parent = nullptr);
    ~DocumentCounter() override;

    /// The last counts computed; those of the empty text until the first
    /// count ends.
    const DocumentCounts &counts() const { return m_counts; }
    /// Whether a count has ended since the counter was made.
    bool hasCounted() const { return m_hasCounted; }
    bool isRecountPending() const { return m_timer.isActive(); }

    /// The counted text may have changed: restarts the 300 ms wait.
    void scheduleRecount();
    /// Counts now (dropping a pending recount); completes when the counts
    /// are in, or when a newer count overtook this one.
    QCoro::Task<> recountNow();
    /// Stops a pending recount and drops a count under way.
    void cancel();

Q_SIGNALS:
    /// New counts are in (also when they equal the old ones).
    void countsChanged();

private:
    CountedTextSource m_source;
    DocumentCounts m_counts;
    bool m_hasCounted = false;
    QTimer m_timer;
    /// Grows with every count that starts; a count that ends after a newer
    /// one started is dropped.
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nobrel::top_strip
