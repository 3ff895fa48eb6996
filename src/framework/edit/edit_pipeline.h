// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_command.h"
#include "framework/edit/edit_history.h"
#include "framework/edit/edit_requests.h"

#include <QLoggingCategory>
#include <QVector>

#include <functional>
#include <map>
#include <stdexcept>

namespace nobrel::framework {

Q_DECLARE_LOGGING_CATEGORY(lcEditPipeline)

class EditPipeline;

/// A request handler: answers a command for the requests it takes, nothing
/// (nullptr) for the others. The name lets the application find, replace and
/// pin the order of entries.
struct RequestHandler
{
    QString name;
    std::function<EditCommandPtr(EditPipeline &editor, const EditRequest &request)> handle;
};

/// Runs after each outermost submission, once, in list order, with the change
/// events of the transaction so far. It may submit further requests; they join
/// the open work and form the reactions' history entry.
class EditReaction
{
public:
    virtual ~EditReaction() = default;
    virtual QString name() const = 0;
    virtual void react(EditPipeline &editor, const ChangeList &changes) = 0;
};
using EditReactionPtr = std::shared_ptr<EditReaction>;

/// Raised when no handler takes a request; names the request.
class UnhandledRequestError : public std::runtime_error
{
public:
    explicit UnhandledRequestError(const EditRequest &request);
};

/// The one road every change of a document and its composer takes.
///
/// A caller submits requests. Each is offered to the handlers in list order;
/// the first that answers a command wins, and the command runs against the
/// `EditContext`. A submission made while none is open starts a transaction;
/// submissions made from inside a command, a reaction or an explicit
/// transaction join it. When the outermost submission ends:
///
/// 1. its recorded steps become a history entry (merged into the previous one
///    by the history's grouping policy);
/// 2. the reactions run once each, in list order; what they cause forms one
///    further history entry, so undo reverts their work first;
/// 3. the document's change listeners are called once with every document
///    edit of the transaction, reactions' included (not at all when nothing in
///    the document changed), then the composer's listeners, then the
///    pipeline's own transaction listeners with every change event.
///
/// A submission started by a listener is a follow-up round; a chain of more
/// than `maxFollowUpRounds` rounds is cut with a logged error instead of
/// recursing forever. A failing reaction is logged and the others still run.
///
/// The handler and reaction lists are plain ordered lists: the application
/// inserts its own entries at the front and appends them at the back after
/// the framework's defaults were installed.
class EditPipeline
{
public:
    static constexpr int maxFollowUpRounds = 8;
    using TransactionListener = std::function<void(const ChangeList &)>;

    EditPipeline(EditorDocument &document, EditComposer &composer);
    EditPipeline(const EditPipeline &) = delete;
    EditPipeline &operator=(const EditPipeline &) = delete;

    const EditorDocument &document() const { return m_document; }
    const EditComposer &composer() const { return m_composer; }

    QVector<RequestHandler> &requestHandlers() { return m_handlers; }
    QVector<EditReactionPtr> &reactions() { return m_reactions; }

    /// Runs the requests in order. Throws `UnhandledRequestError` for a
    /// request no handler takes; what ran before it stays done and recorded.
    void submit(const RequestList &requests);
    void submit(const EditRequestPtr &request) { submit(RequestList{request}); }

    /// Opens a transaction explicitly: every submission until the matching
    /// `endTransaction` joins one unit (one history entry, one round of
    /// reactions). Prefer `EditTransaction`, which also closes on errors.
    void startTransaction();
    void endTransaction();
    bool isInTransaction() const { return m_depth > 0 || m_reacting; }

    EditHistory &history() { return m_history; }
    const EditHistory &history() const { return m_history; }
    /// Reverts the last history entry; false when there is none.
    bool undo();
    /// Re-applies the last undone entry; false when there is none.
    bool redo();

    /// Called after every transaction (and undo or redo) with all its change events.
    void addTransactionListener(TransactionListener listener);

private:
    void executeRequest(const EditRequest &request);
    void beginOutermost();
    void finishOutermost(bool runReactions);
    void notify(const ChangeList &events);
    bool replay(const HistoryEntry &entry, bool forward);

    EditorDocument &m_document;
    EditComposer &m_composer;
    EditContext m_context;
    EditHistory m_history;
    QVector<RequestHandler> m_handlers;
    QVector<EditReactionPtr> m_reactions;
    std::vector<TransactionListener> m_transactionListeners;

    TransactionRecord m_main;
    int m_depth = 0;
    bool m_reacting = false;
    bool m_notifying = false;
    int m_followUpRound = 0;
    bool m_currentIsFollowUp = false;
};

/// Keeps one transaction open for its lifetime, also when an error leaves the scope.
class EditTransaction
{
public:
    explicit EditTransaction(EditPipeline &pipeline) : m_pipeline(pipeline) { m_pipeline.startTransaction(); }
    ~EditTransaction() { m_pipeline.endTransaction(); }
    EditTransaction(const EditTransaction &) = delete;
    EditTransaction &operator=(const EditTransaction &) = delete;

private:
    EditPipeline &m_pipeline;
};

} // namespace nobrel::framework
