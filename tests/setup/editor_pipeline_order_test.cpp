// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "setup/editor_setup.h"

#include "../support/md_table_test_support.h"
#include "../support/typing_test_support.h"
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;
using namespace nobrel::framework;

namespace {

// Builds editors from made-up features, from the application's own setup and from no features at
// all, and compares the names in their pipelines with expected lists built around the framework's
// defaults. The other tests send keys to a typing editor and read the document or the selection,
// where a handler's place shows as behaviour. The made-up reactions do nothing but carry a name,
// and the made-up handlers answer with an empty command, so only their places can be observed. A
// controller a test creates itself is disposed at the end of that test.
class NamedReaction : public EditReaction
{
public:
    explicit NamedReaction(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    void react(EditPipeline &, const ChangeList &) override {}

private:
    QString m_name;
};

constexpr Precedence allPrecedences[] = {Precedence::highest, Precedence::high, Precedence::normal, Precedence::low,
                                         Precedence::lowest};

// Joins the feature and the integer value of the precedence, so a feature called "first" and a
// precedence of value 2 give "first2". The names are unique per feature and precedence, and the
// expected lists use the same function, so the actual enum values do not matter.
QString nameOf(Precedence precedence, const QString &feature)
{
    return feature + QString::number(int(precedence));
}

/// Two features with a handler and a reaction at every precedence, added
/// lowest first, so that the order can only come from the precedences and
/// then from the features' order.
EditorExtensions everyPrecedenceAddedBackToFront()
{
    EditorExtensions extensions;
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
        EditorFeature feature;
        // The index is signed because the loop ends by falling below zero. With five precedences
        // it runs 4, 3, 2, 1, 0, from lowest to highest.
        for (int i = int(std::size(allPrecedences)) - 1; i >= 0; --i) {
            const Precedence precedence = allPrecedences[i];
            // The handler inside has an empty name; the test expects the pipeline to show the name
            // given to the entry around it. Its null command leaves a request to the next handler.
            feature.handlers.append({nameOf(precedence, name), precedence, [](const FeatureContext &) {
                                         return RequestHandler{QString(), [](EditPipeline &, const EditRequest &) {
                                                                   return EditCommandPtr();
                                                               }};
                                     }});
            // Captured by value below, because the factory runs after this function has returned
            // and its locals are gone.
            const QString reaction = nameOf(precedence, name);
            feature.reactions.append(
                {precedence, [reaction](const FeatureContext &) { return std::make_shared<NamedReaction>(reaction); }});
        }
        extensions.features << feature;
    }
    return extensions;
}

QStringList names(const QVector<RequestHandler> &handlers)
{
    QStringList result;
    for (const RequestHandler &handler : handlers)
        result.append(handler.name);
    return result;
}

// Reactions are asked through the virtual name(), while the overload for handlers reads a field.
QStringList names(const QVector<EditReactionPtr> &reactions)
{
    QStringList result;
    for (const EditReactionPtr &reaction : reactions)
        result.append(reaction->name());
    return result;
}

} // namespace

TEST(EditorPipelineOrderTest, PrecedenceFixesTheOrderThenTheFeaturesOrder)
{
    auto controller = EditorController::create({}, everyPrecedenceAddedBackToFront());
    // Taken from the framework instead of being spelled out, so a new default handler does not
    // break this test; only the place of the whole group is fixed.
    const QStringList framework = names(defaultRequestHandlers());
    // The guard is expected even before the features' handlers of highest precedence.
    QStringList expected{QStringLiteral("_readOnlyGuard")};
    for (const Precedence precedence : allPrecedences) {
        // The framework's group goes in just before the features' normal handlers, and
        // replaceAllBlocks just before their low ones. The whole order is guard, highest, high,
        // framework, normal, replaceAllBlocks, low, lowest.
        if (precedence == Precedence::normal)
            expected += framework;
        if (precedence == Precedence::low)
            expected += QStringLiteral("replaceAllBlocks");
        // Within one precedence the features' order decides, so a feature's handlers are spread
        // over the list and not kept together.
        expected << nameOf(precedence, QStringLiteral("first")) << nameOf(precedence, QStringLiteral("second"));
    }
    EXPECT_EQ(names(controller->editor().requestHandlers()), expected);

    // Reactions follow another rule than handlers: the framework's defaults all come first, before
    // even the highest precedence of a feature.
    expected = names(defaultReactions());
    for (const Precedence precedence : allPrecedences)
        expected << nameOf(precedence, QStringLiteral("first")) << nameOf(precedence, QStringLiteral("second"));
    EXPECT_EQ(names(controller->editor().reactions()), expected);
    controller->dispose();
}

// The application's handlers and reactions stand where they always stood:
// the order is behaviour (the first handler to answer wins).
TEST(EditorPipelineOrderTest, TheApplicationsHandlersAndReactionsKeepTheirPlaces)
{
    auto controller = createEditorController();
    const QStringList framework = names(defaultRequestHandlers());
    // The six handlers after the guard must be asked before the framework's, or a general handler
    // could answer an edit in a table or a code block first.
    QStringList handlers{"_readOnlyGuard",
                         "tableEdgeDeleteUpstreamHandler",
                         "tableEdgeDeleteDownstreamHandler",
                         "tableToggleAttributionsHandler",
                         "tableCellPasteHandler",
                         "tableCellInsertTextHandler",
                         "codeBlockNewlineHandler"};
    handlers += framework;
    // From here on a handler gets a request only when the framework's handlers have left it
    // unanswered.
    handlers += QStringList{"_pasteParsedContentHandler",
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
    EXPECT_EQ(names(controller->editor().requestHandlers()), handlers);

    // Four defaults are expected under an application name but at the default's own position, so
    // the names are swapped in place and not appended. The anchors keep a longer name that merely
    // contains one of these words unchanged. If a default is renamed, its pattern matches nothing
    // and the comparison below fails.
    QStringList reactions = names(defaultReactions());
    reactions.replaceInStrings(QRegularExpression(QStringLiteral("^headerConversion$")),
                               QStringLiteral("MdHeaderConversionReaction"));
    reactions.replaceInStrings(QRegularExpression(QStringLiteral("^blockquoteConversion$")),
                               QStringLiteral("MdBlockquoteConversionReaction"));
    reactions.replaceInStrings(QRegularExpression(QStringLiteral("^bulletListConversion$")),
                               QStringLiteral("MdBulletListConversionReaction"));
    reactions.replaceInStrings(QRegularExpression(QStringLiteral("^numberedListConversion$")),
                               QStringLiteral("MdNumberedListConversionReaction"));
    reactions += QStringList{
        "CodeBlockConversionReaction",     "PipeTableConversionReaction",     "TaskConversionReaction",
        "CodeBlockCloseFenceReaction",     "CodeBlockHighlightReaction",      "ImageMarkdownConversionReaction",
        "TableCellComposerStylesReaction", "TableCellLinkConversionReaction", "TableCellInlineStyleReaction"};
    EXPECT_EQ(names(controller->editor().reactions()), reactions);
    controller->dispose();
}

TEST(EditorPipelineOrderTest, WithoutFeaturesTheGuardStillComesFirstAndReplaceAllIsThere)
{
    auto controller = EditorController::create({}, EditorExtensions{});
    const QStringList handlers = names(controller->editor().requestHandlers());
    // Asserted, since first() and last() need a list that is not empty.
    ASSERT_FALSE(handlers.isEmpty());
    EXPECT_EQ(handlers.first(), "_readOnlyGuard");
    // With no features there are no low or lowest handlers to follow it, so it ends the list.
    EXPECT_EQ(handlers.last(), "replaceAllBlocks");
    EXPECT_EQ(names(controller->editor().reactions()), names(defaultReactions()));
    controller->dispose();
}

TEST(EditorPipelineOrderTest, EnterInACodeBlockWinsOverTheFrameworksEnter)
{
    // The bar marks the caret, both in the text given here and in what show() returns.
    TypingEditor ed(doc({code("let x|"), para("after")}));
    ed.enter();
    EXPECT_EQ(ed.show(), "code: let x⏎|\np: after") << "a new line in the block, not a new paragraph";
}

TEST(EditorPipelineOrderTest, TabInATableCellMovesToTheNextCell)
{
    TypingEditor ed(doc({tabletest::table({{"a", "b"}, {"c", "d"}}), para("after")}));
    const QString id = ed.block(0)->id();
    // The numbers are row, column and offset: the caret stands after "a" in the first cell. Tab
    // should take it to row 0, column 1, offset 1, which is the end of "b".
    ed.select(tabletest::caretIn(id, 0, 0, 1));
    ed.key(Qt::Key_Tab);
    // Asserted because the selection is dereferenced on the next line.
    ASSERT_TRUE(ed.controller->selection());
    EXPECT_EQ(ed.controller->selection()->extent.position, tabletest::cell(0, 1, 1))
        << "Tab goes to the table, not to the code block's indent nor the framework's";
}

TEST(EditorPipelineOrderTest, TheReadOnlyGuardStopsEditsBeforeAnyFeatureSeesThem)
{
    // A table and a code block are used because both have handlers of their own ahead of the
    // framework's, and the guard has to come before those too.
    TypingEditor ed(doc({tabletest::table({{"a", "b"}, {"c", "d"}}), code("x|")}));
    ed.controller->setReadOnly(true);
    ed.type(QStringLiteral("y"));
    ed.enter();
    // The first letter and Enter went to the code block; this puts the caret after "c", so the
    // next letter is aimed at the table.
    ed.select(tabletest::caretIn(ed.block(0)->id(), 1, 0, 1));
    ed.type(QStringLiteral("z"));
    const auto *table = ed.block(0)->as<MdTableNode>();
    ASSERT_TRUE(table);
    EXPECT_EQ(tabletest::gridOf(*table), (QVector<QStringList>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(ed.block(1)->as<ParagraphBlock>()->text().text(), QStringLiteral("x"));
}
