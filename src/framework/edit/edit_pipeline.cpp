// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_pipeline.h"

#include "framework/model/nobrel_assert.h"

namespace nobrel::framework {

// Runs edit requests as commands inside transactions and announces the result. The outermost
// transaction collects changes in one record, stores it in the history, lets the reactions fill a
// second record, and then notifies listeners with the events of both. Undo and redo replay stored
// steps instead, without running reactions or recording new history. The depth counter tells
// nested submissions from the outermost one, and the context's target decides which record
// receives a change.
Q_LOGGING_CATEGORY(lcEditPipeline, "nobrel.edit")

UnhandledRequestError::UnhandledRequestError(const EditRequest &request)
    : std::runtime_error(("No request handler accepted the request: " + request.toString()).toStdString())
{}

EditPipeline::EditPipeline(EditorDocument &document, EditComposer &composer)
    : m_document(document), m_composer(composer), m_context(document, composer)
{}

void EditPipeline::addTransactionListener(TransactionListener listener)
{
    m_transactionListeners.push_back(std::move(listener));
}

void EditPipeline::submit(const RequestList &requests)
{
    if (isInTransaction()) {
        ++m_depth;
        try {
            for (const EditRequestPtr &request : requests)
                executeRequest(*request);
        } catch (...) {
            // The count must be restored before the exception travels on, or the outer transaction
            // would not get back to depth 0.
            --m_depth;
            throw;
        }
        --m_depth;
        return;
    }

    startTransaction();
    if (m_depth == 0)
        return; // a follow-up round over the limit was refused
    try {
        for (const EditRequestPtr &request : requests)
            executeRequest(*request);
    } catch (...) {
        // What ran stays done: record it and tell the listeners, but do not
        // react to a half-finished submission.
        --m_depth;
        finishOutermost(false);
        throw;
    }
    endTransaction();
}

void EditPipeline::startTransaction()
{
    if (isInTransaction()) {
        ++m_depth;
        return;
    }
    beginOutermost();
}

void EditPipeline::endTransaction()
{
    NOBREL_ASSERT(m_depth > 0, return );
    --m_depth;
    // Inside the reactions' phase the reactions' record stays open until all
    // reactions ran; elsewhere the outermost end finishes the transaction.
    if (m_depth == 0 && !m_reacting)
        finishOutermost(true);
}

void EditPipeline::beginOutermost()
{
    bool followUp = false;
    if (m_notifying) {
        // A listener submitted while the previous transaction was being
        // announced: another round. A chain of rounds that never ends would
        // recurse until the stack runs out, so it is cut here.
        if (m_followUpRound >= maxFollowUpRounds) {
            qCWarning(lcEditPipeline, "Edit pipeline: reaction loop stopped after %d rounds", maxFollowUpRounds);
            return;
        }
        // Counts nested rounds, not submissions in total: a listener that submits twice in a row
        // uses round 1 both times, since each round is given back once it has been announced.
        ++m_followUpRound;
        followUp = true;
    }
    m_currentIsFollowUp = followUp;
    m_main = TransactionRecord();
    m_context.m_target = &m_main;
    m_context.m_earlier = nullptr;
    m_depth = 1;
}

void EditPipeline::executeRequest(const EditRequest &request)
{
    // A copy, so that a handler may change the list without upsetting this loop.
    const QVector<RequestHandler> handlers = m_handlers;
    // The first handler that returns a command wins, so the order of the list sets priority; a
    // null command passes the request on to the next.
    for (const RequestHandler &handler : handlers) {
        EditCommandPtr command = handler.handle(*this, request);
        if (!command)
            continue;
        CommandExecutor executor(m_context);
        command->execute(m_context, executor);
        return;
    }
    throw UnhandledRequestError(request);
}

void EditPipeline::finishOutermost(bool runReactions)
{
    // Copied because a listener called from notify() may open another transaction, which
    // overwrites the member.
    const bool followUp = m_currentIsFollowUp;
    TransactionRecord main = std::move(m_main);
    m_main = TransactionRecord();
    m_depth = 0;
    // Recorded before the reactions run, so that their entry lies on top and is undone first.
    m_history.record(main, false);

    ChangeList all = main.events;
    if (runReactions && !main.events.isEmpty() && !m_reactions.isEmpty()) {
        TransactionRecord reactionRecord;
        m_context.m_target = &reactionRecord;
        m_context.m_earlier = &main;
        m_reacting = true;
        const QVector<EditReactionPtr> reactions = m_reactions;
        for (const EditReactionPtr &reaction : reactions) {
            try {
                // The events are gathered afresh for each reaction, so a later one sees what
                // earlier ones did. One that throws is logged, its changes so far stay in the
                // record, and the next still runs.
                reaction->react(*this, m_context.eventsSoFar());
            } catch (const std::exception &error) {
                qCWarning(lcEditPipeline).noquote()
                    << "Edit pipeline: reaction" << reaction->name() << "failed:" << error.what();
            }
        }
        m_reacting = false;
        // A reaction that failed halfway may have left the count above 0.
        m_depth = 0;
        m_history.record(reactionRecord, true);
        all += reactionRecord.events;
    }
    // Both pointers refer to local records that end with this call, and listeners must start
    // transactions of their own.
    m_context.m_target = nullptr;
    m_context.m_earlier = nullptr;

    notify(all);
    if (followUp)
        --m_followUpRound;
}

void EditPipeline::notify(const ChangeList &events)
{
    // Notifications nest when a listener submits, so the inner one must not clear the flag while
    // the outer one is still running.
    const bool wasNotifying = m_notifying;
    m_notifying = true;
    const DocumentChangeLog log = documentEditsOf(events);
    if (!log.isEmpty())
        m_document.notifyChangeListeners(log);
    m_composer.notifyPending();
    if (!events.isEmpty()) {
        // Iterates over a copy, because a listener may add another one during the loop.
        const auto listeners = m_transactionListeners;
        for (const TransactionListener &listener : listeners)
            listener(events);
    }
    m_notifying = wasNotifying;
}

bool EditPipeline::replay(const HistoryEntry &entry, bool forward)
{
    NOBREL_ASSERT(!isInTransaction(), return false);
    TransactionRecord record;
    m_context.m_target = &record;
    if (forward) {
        for (const HistoryStep &step : entry.steps)
            m_context.apply(step, true);
    } else {
        // Backwards, because an index is valid only once the later steps are reverted: after
        // inserting X at 2 and then Y at 0, X sits at 3 until Y is gone.
        for (int i = entry.steps.size() - 1; i >= 0; --i)
            m_context.apply(entry.steps[i], false);
    }
    m_context.m_target = nullptr;
    // Keeps the next typed text from merging into the entry that is now on top of the undo stack.
    m_history.seal();
    notify(record.events);
    return true;
}

bool EditPipeline::undo()
{
    if (isInTransaction())
        return false;
    std::optional<HistoryEntry> entry = m_history.takeUndo();
    if (!entry)
        return false;
    // Moved across before the replay, so the stacks are up to date when listeners run.
    m_history.pushRedo(*entry);
    return replay(*entry, false);
}

bool EditPipeline::redo()
{
    if (isInTransaction())
        return false;
    std::optional<HistoryEntry> entry = m_history.takeRedo();
    if (!entry)
        return false;
    m_history.pushUndo(*entry);
    return replay(*entry, true);
}

} // namespace nobrel::framework
