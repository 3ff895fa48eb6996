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

class NamedReaction : public EditReaction
{
public:
    explicit NamedReaction(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    void react(EditPipeline &, const ChangeList &) override {}

private:
    QString m_name;
};

/// Two features that fill every slot between them with stand-ins named after
/// the slot, registered back to front, so that the order can only come from
/// the slots.
EditorExtensions allSlotsFilledBackToFront()
{
    EditorFeature late;
    EditorFeature early;
    const QVector<HandlerSlot> &order = handlerSlotOrder();
    for (int i = int(order.size()) - 1; i >= 0; --i) {
        EditorFeature &feature = i % 2 ? late : early;
        feature.handlers[order[i]] = [](const FeatureContext &) {
            return RequestHandler{QString(), [](EditPipeline &, const EditRequest &) { return EditCommandPtr(); }};
        };
    }
    for (int i = int(ReactionSlot::TableCellInlineStyle); i >= int(ReactionSlot::MdHeaderConversion); --i) {
        const ReactionSlot slot = ReactionSlot(i);
        (i % 2 ? late : early).reactions[slot] = [slot](const FeatureContext &) {
            return std::make_shared<NamedReaction>(reactionSlotName(slot));
        };
    }
    EditorExtensions extensions;
    extensions.features << late << early;
    return extensions;
}

QStringList names(const QVector<RequestHandler> &handlers)
{
    QStringList result;
    for (const RequestHandler &handler : handlers)
        result.append(handler.name);
    return result;
}

QStringList names(const QVector<EditReactionPtr> &reactions)
{
    QStringList result;
    for (const EditReactionPtr &reaction : reactions)
        result.append(reaction->name());
    return result;
}

} // namespace

TEST(EditorPipelineOrderTest, SlotsFixTheOrderWhateverOrderTheFeaturesComeIn)
{
    auto controller = EditorController::create({}, allSlotsFilledBackToFront());
    const QStringList handlers = names(controller->editor().requestHandlers());
    const QStringList framework = names(defaultRequestHandlers());
    // Every slot's handler stands after the one of the slot before it, and the
    // framework's own stand together at their slot.
    int previous = -1;
    for (const HandlerSlot slot : handlerSlotOrder()) {
        const QString name = slot == HandlerSlot::FrameworkDefaults ? framework.first() : handlerSlotName(slot);
        const int at = int(handlers.indexOf(name));
        ASSERT_GT(at, previous) << name.toStdString();
        previous = slot == HandlerSlot::FrameworkDefaults ? at + int(framework.size()) - 1 : at;
    }
    EXPECT_EQ(handlers.size(), handlerSlotOrder().size() - 1 + framework.size());

    // The heading, block quote and list rules replace the framework's in
    // place; the rest follow the framework's reactions in slot order.
    const QStringList reactions = names(controller->editor().reactions());
    QStringList expected = names(defaultReactions());
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^headerConversion$")),
                              reactionSlotName(ReactionSlot::MdHeaderConversion));
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^blockquoteConversion$")),
                              reactionSlotName(ReactionSlot::MdBlockquoteConversion));
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^bulletListConversion$")),
                              reactionSlotName(ReactionSlot::MdBulletListConversion));
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^numberedListConversion$")),
                              reactionSlotName(ReactionSlot::MdNumberedListConversion));
    for (const ReactionSlot slot : appendedReactionSlotOrder())
        expected.append(reactionSlotName(slot));
    EXPECT_EQ(reactions, expected);
    controller->dispose();
}

TEST(EditorPipelineOrderTest, WithoutFeaturesTheGuardStillComesFirstAndReplaceAllIsThere)
{
    auto controller = EditorController::create({}, EditorExtensions{});
    const QStringList handlers = names(controller->editor().requestHandlers());
    ASSERT_FALSE(handlers.isEmpty());
    EXPECT_EQ(handlers.first(), "_readOnlyGuard");
    EXPECT_EQ(handlers.last(), "replaceAllBlocks");
    EXPECT_EQ(names(controller->editor().reactions()), names(defaultReactions()));
    controller->dispose();
}

TEST(EditorPipelineOrderTest, EnterInACodeBlockWinsOverTheFrameworksEnter)
{
    TypingEditor ed(doc({code("let x|"), para("after")}));
    ed.enter();
    EXPECT_EQ(ed.show(), "code: let x⏎|\np: after") << "a new line in the block, not a new paragraph";
}

TEST(EditorPipelineOrderTest, TabInATableCellMovesToTheNextCell)
{
    TypingEditor ed(doc({tabletest::table({{"a", "b"}, {"c", "d"}}), para("after")}));
    const QString id = ed.block(0)->id();
    ed.select(tabletest::caretIn(id, 0, 0, 1));
    ed.key(Qt::Key_Tab);
    ASSERT_TRUE(ed.controller->selection());
    EXPECT_EQ(ed.controller->selection()->extent.position, tabletest::cell(0, 1, 1))
        << "Tab goes to the table, not to the code block's indent nor the framework's";
}

TEST(EditorPipelineOrderTest, TheReadOnlyGuardStopsEditsBeforeAnyFeatureSeesThem)
{
    TypingEditor ed(doc({tabletest::table({{"a", "b"}, {"c", "d"}}), code("x|")}));
    ed.controller->setReadOnly(true);
    ed.type(QStringLiteral("y"));
    ed.enter();
    ed.select(tabletest::caretIn(ed.block(0)->id(), 1, 0, 1));
    ed.type(QStringLiteral("z"));
    const auto *table = ed.block(0)->as<MdTableNode>();
    ASSERT_TRUE(table);
    EXPECT_EQ(tabletest::gridOf(*table), (QVector<QStringList>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(ed.block(1)->as<ParagraphBlock>()->text().text(), QStringLiteral("x"));
}
