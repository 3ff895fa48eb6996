// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/editor_controller.h"

#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// Does nothing when run and only carries a name, so a pipeline filled with these can be checked
// for order alone.
class NamedReaction : public EditReaction
{
public:
    explicit NamedReaction(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    void react(EditPipeline &, const ChangeList &) override {}

private:
    QString m_name;
};

/// Every slot filled with a stand-in named after it, filled in reverse so
/// that the order cannot come from the order of registration.
EditorExtensions allSlotsFilled()
{
    EditorExtensions extensions;
    const QVector<HandlerSlot> &order = handlerSlotOrder();
    // Walks the fixed slot order from the end, so the last slot is registered first. If the
    // controller simply kept insertion order, the expected lists below would not match.
    for (auto slot = order.rbegin(); slot != order.rend(); ++slot) {
        extensions.handlers[*slot] = [](EditorController &) {
            // The handler returns a null command for whatever it is given. That is enough here,
            // because these tests read the handler list and submit no request.
            return RequestHandler{QString(), [](EditPipeline &, const EditRequest &) { return EditCommandPtr(); }};
        };
    }
    // Counts down through the enum's integer values, so it relies on the slots being contiguous,
    // with MdHeaderConversion the lowest and TableCellInlineStyle the highest. A slot added
    // outside that range would stay unfilled.
    for (int i = int(ReactionSlot::TableCellInlineStyle); i >= int(ReactionSlot::MdHeaderConversion); --i) {
        const ReactionSlot slot = ReactionSlot(i);
        // The slot is captured by value because the factory is called later, when this loop
        // variable no longer exists.
        extensions.reactions[slot] = [slot](EditorController &) {
            return std::make_shared<NamedReaction>(reactionSlotName(slot));
        };
    }
    return extensions;
}

// Keeps the order and any duplicates, so comparing the result with an expected list checks
// position, count and spelling at once.
QStringList names(const QVector<RequestHandler> &handlers)
{
    QStringList result;
    for (const RequestHandler &handler : handlers)
        result.append(handler.name);
    return result;
}

// The counterpart for reactions, which give their name through a virtual method and not a field.
// It keeps order and duplicates in the same way.
QStringList names(const QVector<EditReactionPtr> &reactions)
{
    QStringList result;
    for (const EditReactionPtr &reaction : reactions)
        result.append(reaction->name());
    return result;
}

} // namespace

// With every slot filled, the list has three parts: the guard and six slots that come before the
// framework's handlers, the framework's own handlers, and fourteen entries after them.
TEST(EditorPipelineOrderTest, HandlersStandInTheirFixedOrder)
{
    auto controller = EditorController::create({}, allSlotsFilled());
    QStringList expected = {"_readOnlyGuard",
                            "tableEdgeDeleteUpstreamHandler",
                            "tableEdgeDeleteDownstreamHandler",
                            "tableToggleAttributionsHandler",
                            "tableCellPasteHandler",
                            "tableCellInsertTextHandler",
                            "codeBlockNewlineHandler"};
    // The middle part is read from the framework and not spelled out, so a change to its default
    // handlers doesn't break this test, while a slot landing on the wrong side of them does.
    expected += names(defaultRequestHandlers());
    // One of these is not tied to the extensions: replaceAllBlocks is also present when no slot is
    // filled, as a later test shows. Here it has to stand between the code block handlers and the
    // table handlers.
    expected += QStringList{"_pasteParsedContentHandler",
                            "convertToCodeBlockHandler",
                            "exitCodeBlockHandler",
                            "changeCodeBlockLanguageHandler",
                            "replaceAllBlocks",
                            "pasteAttributedTextInTableHandler",
                            "insertTableRowHandler",
                            "replaceTableWithParagraphHandler",
                            "insertTableRowStructureHandler",
                            "removeTableRowHandler",
                            "insertTableColumnHandler",
                            "removeTableColumnHandler",
                            "replaceTextMatchesHandler",
                            "replaceTableCellTextHandler"};
    EXPECT_EQ(names(controller->editor().requestHandlers()), expected);
    controller->dispose();
}

// Extension reactions end up in two ways. Some take a position among the framework's reactions,
// and the others follow after the last of those.
TEST(EditorPipelineOrderTest, ReactionsReplaceInPlaceThenAppendInTheirFixedOrder)
{
    auto controller = EditorController::create({}, allSlotsFilled());
    // The list is written out in full because replaced entries make it differ from the framework's
    // defaults. The two Md names stand at indexes 2 and 5, among the framework's reactions, while
    // the nine names from CodeBlockConversionReaction on are appended.
    const QStringList expected = {"composerStyleUpkeep",
                                  "linkDetection",
                                  "MdHeaderConversionReaction",
                                  "bulletListConversion",
                                  "numberedListConversion",
                                  "MdBlockquoteConversionReaction",
                                  "horizontalRuleConversion",
                                  "pastedImageUrlConversion",
                                  "dashConversion",
                                  "subTaskIndentUpkeep",
                                  "CodeBlockConversionReaction",
                                  "PipeTableConversionReaction",
                                  "TaskConversionReaction",
                                  "CodeBlockCloseFenceReaction",
                                  "CodeBlockHighlightReaction",
                                  "ImageMarkdownConversionReaction",
                                  "TableCellComposerStylesReaction",
                                  "TableCellLinkConversionReaction",
                                  "TableCellInlineStyleReaction"};
    EXPECT_EQ(names(controller->editor().reactions()), expected);
    controller->dispose();
}

TEST(EditorPipelineOrderTest, WithoutExtensionsTheGuardStillComesFirstAndReplaceAllIsThere)
{
    // Empty extensions leave each slot unfilled, so what remains is what the controller sets up by
    // itself.
    auto controller = EditorController::create({}, EditorExtensions{});
    const QStringList handlers = names(controller->editor().requestHandlers());
    // Stops the test here on an empty list, since first() and last() must not be called on one.
    ASSERT_FALSE(handlers.isEmpty());
    EXPECT_EQ(handlers.first(), "_readOnlyGuard");
    EXPECT_EQ(handlers.last(), "replaceAllBlocks");
    // No slot is filled, so nothing is replaced or appended and the reactions must equal the
    // framework's list exactly.
    EXPECT_EQ(names(controller->editor().reactions()), names(defaultReactions()));
    controller->dispose();
}

TEST(EditorPipelineOrderTest, TheTypingRulesFillTheirSlots)
{
    auto controller = EditorController::create();
    const QStringList handlers = names(controller->editor().requestHandlers());
    const int newline = handlers.indexOf("codeBlockNewlineHandler");
    // indexOf() gives -1 for a missing name, and -1 would pass the less-than check that follows,
    // so presence is settled first.
    ASSERT_GE(newline, 0);
    EXPECT_LT(newline, handlers.indexOf("newlineAtCaret")) << "Enter in a code block wins over the framework's";
    const int convert = handlers.indexOf("convertToCodeBlockHandler");
    EXPECT_GT(convert, handlers.indexOf("paste"));
    // The three code block handlers must be direct neighbours: if the first is at index n, the
    // others are at n + 1 and n + 2.
    EXPECT_EQ(handlers.indexOf("exitCodeBlockHandler"), convert + 1);
    EXPECT_EQ(handlers.indexOf("changeCodeBlockLanguageHandler"), convert + 2);

    const QStringList reactions = names(controller->editor().reactions());
    // mid() takes a start and a length, so this covers indexes 0 to 9 and the next check covers 10
    // to 15. Reactions after index 15 are left open.
    EXPECT_EQ(reactions.mid(0, 10), (QStringList{"composerStyleUpkeep", "linkDetection", "MdHeaderConversionReaction",
                                                 "bulletListConversion", "numberedListConversion",
                                                 "MdBlockquoteConversionReaction", "horizontalRuleConversion",
                                                 "pastedImageUrlConversion", "dashConversion", "subTaskIndentUpkeep"}));
    EXPECT_EQ(reactions.mid(10, 6), (QStringList{"CodeBlockConversionReaction", "PipeTableConversionReaction",
                                                 "TaskConversionReaction", "CodeBlockCloseFenceReaction",
                                                 "CodeBlockHighlightReaction", "ImageMarkdownConversionReaction"}));
    controller->dispose();
}

TEST(EditorPipelineOrderTest, DefaultEditorsTakePastedContentAndFindReplacementsAtTheirSlots)
{
    auto controller = EditorController::create();
    const QStringList list = names(controller->editor().requestHandlers());
    const int paste = int(list.indexOf(QStringLiteral("_pasteParsedContentHandler")));
    ASSERT_GE(paste, 0);
    // The handler must come after the last framework handler and before replaceAllBlocks. Only
    // this relative place is checked, so other handlers may stand in between.
    EXPECT_GT(paste, int(list.indexOf(names(defaultRequestHandlers()).last())));
    EXPECT_LT(paste, int(list.indexOf(QStringLiteral("replaceAllBlocks"))));
    const int replace = int(list.indexOf(QStringLiteral("replaceTextMatchesHandler")));
    ASSERT_GE(replace, 0);
    // The two replacement handlers must be adjacent, with the one for text matches first.
    EXPECT_EQ(replace + 1, int(list.indexOf(QStringLiteral("replaceTableCellTextHandler"))));
    controller->dispose();
}
