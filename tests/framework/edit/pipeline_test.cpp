// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include "framework/edit/core_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

/// Records the events it sees and optionally submits something.
class RecordingReaction : public EditReaction
{
public:
    // The log is not owned and must outlive the reaction. Left empty, the callback makes a
    // reaction that only records.
    RecordingReaction(QString name, QStringList *log, std::function<void(EditPipeline &)> act = {})
        : m_name(std::move(name)), m_log(log), m_act(std::move(act))
    {}
    QString name() const override { return m_name; }
    void react(EditPipeline &editor, const ChangeList &changes) override
    {
        // Written before the callback runs, so the count never includes events the reaction causes
        // itself, and the entry is there even if the callback throws.
        m_log->append(QStringLiteral("%1:%2").arg(m_name).arg(changes.size()));
        // Calling an empty std::function would throw.
        if (m_act)
            m_act(editor);
    }

private:
    QString m_name;
    QStringList *m_log;
    std::function<void(EditPipeline &)> m_act;
};

// A request type that no handler answers, used to provoke the error for unhandled requests.
struct CustomRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(CustomRequest)
};

} // namespace

TEST(EditPipelineTest, FirstHandlerThatAnswersWinsAndLaterOnesNeverSeeTheRequest)
{
    TestEditor ed(doc({para("a|")}), false);
    QStringList seen;
    // Has to be a reference: with a copy the pipeline would never see the added handlers.
    auto &handlers = ed.pipeline.requestHandlers();
    // Returning null means "not mine", so the search goes on to the next handler. That lets this
    // one watch requests without affecting them.
    handlers.prepend({QStringLiteral("observer"), [&](EditPipeline &, const EditRequest &r) -> EditCommandPtr {
                          seen << QStringLiteral("observer:") + r.name();
                          return nullptr;
                      }});
    // Placed second, after the observer and ahead of the default handlers. Its command does
    // nothing, but it still counts as an answer and keeps the text from being inserted.
    handlers.insert(1, {QStringLiteral("blocker"), [&](EditPipeline &, const EditRequest &r) -> EditCommandPtr {
                            // The cast gives null for other request types, which are then passed
                            // on.
                            if (r.as<InsertTextAtCaretRequest>())
                                return std::make_unique<NoOpCommand>();
                            return nullptr;
                        }});
    ed.type(QStringLiteral("x"));
    EXPECT_EQ(ed.describe(), "p: a|");
    EXPECT_EQ(seen, QStringList{"observer:InsertTextAtCaretRequest"});
}

TEST(EditPipelineTest, UnhandledRequestRaisesAnErrorNamingItAndKeepsWhatRanBefore)
{
    TestEditor ed(doc({para("a|")}), false);
    try {
        // Requests run one after another, so "b" is already inserted when the second one turns out
        // to have no handler.
        ed.pipeline.submit({makeRequest(InsertTextAtCaretRequest(QStringLiteral("b"))), makeRequest(CustomRequest())});
        FAIL() << "expected an error";
    } catch (const UnhandledRequestError &error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("CustomRequest"));
    }
    EXPECT_EQ(ed.describe(), "p: ab|");
    // The finished part is not rolled back. It is recorded as usual and can be undone.
    EXPECT_TRUE(ed.pipeline.history().canUndo());
    // The transaction must be closed even when an error leaves submit; otherwise later submissions
    // would join it and never finish.
    EXPECT_FALSE(ed.pipeline.isInTransaction());
    ed.pipeline.undo();
    EXPECT_EQ(ed.describe(), "p: a|");
}

TEST(EditPipelineTest, ReactionsRunOnceEachInOrderAfterTheOutermostSubmission)
{
    TestEditor ed(doc({para("a|")}), false);
    QStringList log;
    // The first reaction submits; the second must see that submission's events too,
    // and nested submissions from commands must not run reactions again.
    ed.pipeline.reactions() = {
        std::make_shared<RecordingReaction>(
            "one", &log, [](EditPipeline &e) { e.submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("!")))); }),
        std::make_shared<RecordingReaction>("two", &log),
    };
    ed.pipeline.submit({makeRequest(InsertTextAtCaretRequest(QStringLiteral("b"))),
                        makeRequest(InsertTextAtCaretRequest(QStringLiteral("c")))});
    // Each insertion adds two events. The first reaction sees the four from "b" and "c"; the
    // second also sees the two from "!". Two log entries in total show that the reaction's own
    // submission starts no new pass.
    EXPECT_EQ(log, (QStringList{"one:4", "two:6"}));
    EXPECT_EQ(ed.describe(), "p: abc!|");
}

TEST(EditPipelineTest, ReactionsWorkIsAFurtherHistoryEntryUndoneFirst)
{
    TestEditor ed(doc({para("|")}));
    // The typed space completes the heading prefix, and a reaction then removes the prefix and
    // changes the block's type.
    ed.type(QStringLiteral("# "));
    EXPECT_EQ(ed.describe(), "h1: |");
    // Only the conversion is undone, so someone who really wanted "# " in the text gets it back
    // with one undo.
    ASSERT_TRUE(ed.pipeline.undo());
    EXPECT_EQ(ed.describe(), "p: # |");
    // Both typed characters are one entry, separate from the conversion.
    ASSERT_TRUE(ed.pipeline.undo());
    EXPECT_EQ(ed.describe(), "p: |");
    // Redo goes the other way round: first the typing, then the conversion.
    ASSERT_TRUE(ed.pipeline.redo());
    ASSERT_TRUE(ed.pipeline.redo());
    EXPECT_EQ(ed.describe(), "h1: |");
}

TEST(EditPipelineTest, ListenersAreCalledOnceWithTheWholeLogAndNotForSelectionOnlyChanges)
{
    TestEditor ed(doc({para("|"), para("x")}));
    QVector<DocumentChangeLog> logs;
    int selectionPings = 0;
    ed.document.addChangeListener([&](const DocumentChangeLog &log) { logs.append(log); });
    ed.composer.addSelectionListener([&] { ++selectionPings; });

    ed.type(QStringLiteral("# "), 0); // two transactions; the second converts to a heading
    // One call for each transaction, even though the second holds several edits. ASSERT protects
    // the index used next.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[1].size(), 3); // typed space, then the reactions' type change and prefix deletion
    for (const DocumentEdit &edit : logs[1])
        EXPECT_EQ(edit.blockId, "b1");

    // Start again from zero, so that the checks below count only what the selection change causes.
    logs.clear();
    selectionPings = 0;
    ed.submit(SetSelectionRequest(DocSelection::collapsed({"b2", NodePosition::text(1)}),
                                  SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction));
    // The document's text and blocks are unchanged, so its listeners stay silent and only the
    // selection listener is called.
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(selectionPings, 1);
}

TEST(EditPipelineTest, NestedSubmissionsAndExplicitTransactionsJoinOneUnit)
{
    TestEditor ed(doc({para("|")}), false);
    int transactions = 0;
    ed.pipeline.addTransactionListener([&](const ChangeList &) { ++transactions; });
    {
        // Lives until the closing brace. The submissions inside join it, and the listeners are
        // called when it is destroyed.
        EditTransaction transaction(ed.pipeline);
        ed.submit(InsertTextAtCaretRequest(QStringLiteral("a")));
        ed.submit(NewlineAtCaretRequest(QStringLiteral("n")));
        ed.submit(InsertTextAtCaretRequest(QStringLiteral("b")));
        // Checked inside the scope, where the transaction is still open.
        EXPECT_EQ(transactions, 0);
    }
    EXPECT_EQ(transactions, 1);
    EXPECT_EQ(ed.describe(), "p: a\np: b|");
    // Text, split and text again share one entry, so the single undo below also takes the added
    // block away.
    EXPECT_EQ(ed.pipeline.history().undoEntries().size(), 1);
    ed.pipeline.undo();
    EXPECT_EQ(ed.describe(), "p: |");
}

TEST(EditPipelineTest, ListenerThatKeepsSubmittingIsStoppedAfterAFixedNumberOfRounds)
{
    TestEditor ed(doc({para("|")}), false);
    int rounds = 0;
    // Each call submits again, which would go on forever without a limit.
    ed.pipeline.addTransactionListener([&](const ChangeList &) {
        ++rounds;
        ed.submit(InsertTextAtCaretRequest(QStringLiteral("x")));
    });
    ed.type(QStringLiteral("a"));
    // The extra one is the call for the typed "a" itself; the others are follow-up rounds.
    EXPECT_EQ(rounds, EditPipeline::maxFollowUpRounds + 1);
    EXPECT_FALSE(ed.pipeline.isInTransaction());
    // There is one "x" fewer than there were calls, because the submission made in the last call
    // doesn't reach the document. With a limit of 3 that would be 4 calls and "axxx".
    EXPECT_EQ(ed.describe(), "p: a" + QString(EditPipeline::maxFollowUpRounds, 'x') + "|");
}

TEST(EditPipelineTest, FailingReactionIsLoggedAndTheOthersStillRun)
{
    TestEditor ed(doc({para("|")}), false);
    QStringList log;
    // Replaces the whole list, so the event counts below come from these two reactions alone.
    ed.pipeline.reactions() = {
        std::make_shared<RecordingReaction>("bad", &log,
                                            [](EditPipeline &e) { e.submit(makeRequest(CustomRequest())); }),
        std::make_shared<RecordingReaction>("good", &log),
    };
    ed.type(QStringLiteral("a"));
    // Both see the same two events, as the failed request added none. The error doesn't reach the
    // code that typed "a" either, or the test would end before this line.
    EXPECT_EQ(log, (QStringList{"bad:2", "good:2"}));
    EXPECT_EQ(ed.describe(), "p: a|");
}

TEST(EditPipelineTest, BadInputDoesNothing)
{
    TestEditor ed(doc({para("ab|"), image("x.png")}));
    const QString before = ed.describe();
    // Three ways for a position to be wrong: no such block, an offset beyond the two characters of
    // "b1", and a text position in an image.
    const DocPosition missing{"nope", NodePosition::text(0)};
    const DocPosition outOfBounds{"b1", NodePosition::text(9)};
    const DocPosition wrongKind{"b2", NodePosition::text(0)};
    // Besides bad positions the list covers blocks of the wrong kind, unknown ids and ids already
    // taken. In contrast to a request without a handler, these are accepted and end without
    // effect, so no error is raised.
    const RequestList requests{
        makeRequest(InsertTextAtRequest(missing, "x")),
        makeRequest(InsertTextAtRequest(outOfBounds, "x")),
        makeRequest(InsertTextAtRequest(wrongKind, "x")),
        makeRequest(DeleteRangeRequest({{"b1", NodePosition::text(0)}, outOfBounds})),
        makeRequest(DeleteRangeRequest({missing, {"b1", NodePosition::text(1)}})),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(outOfBounds), SelectionChangeKind::caretPlacement,
                                        SelectionReasons::userInteraction)),
        makeRequest(SetBlockTypeRequest("b2", BlockTypes::header1)),
        makeRequest(ReplaceBlockRequest("nope", ParagraphBlock::make("z", {}))),
        makeRequest(ReplaceBlockRequest("b1", ParagraphBlock::make("b2", {}))), // duplicate id
        makeRequest(InsertBlockAfterRequest("b1", ParagraphBlock::make("b2", {}))),
        makeRequest(ToggleStylesRequest({missing, outOfBounds}, {Attribution::bold()})),
        makeRequest(TaskToParagraphRequest("b1")),
        makeRequest(ParagraphToTaskRequest("b2")),
        makeRequest(IndentListItemRequest("b1")),
        makeRequest(PasteRequest(wrongKind, "x")),
        makeRequest(NewlineAtCaretRequest("b2")), // id already taken
    };
    // All requests go to the same editor, so a failure can carry over into the checks after it;
    // the first one reported is the one to look at.
    for (const EditRequestPtr &request : requests) {
        ed.submit(request);
        EXPECT_EQ(ed.describe(), before) << request->toString().toStdString();
    }
    // There may be no entry at all, so the pointer is tested first. An entry that holds just a
    // selection change is allowed, but none may claim a document edit.
    EXPECT_FALSE(ed.pipeline.history().lastEntry() && ed.pipeline.history().lastEntry()->containsDocumentEdit());
}
