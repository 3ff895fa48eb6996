// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

// Every level survives its one-character form, deep items and tight lists
// included, and the block helpers read the quotes and the item continued.
TEST(ContainerContext, LevelsSurviveTheirStringAndTellQuotesAndItems)
{
    const QVector<ContainerLevel> levels{
        {ContainerLevel::Kind::Quote, 0, false}, {ContainerLevel::Kind::Item, 0, false},
        {ContainerLevel::Kind::Item, 3, true},   {ContainerLevel::Kind::Item, 25, false},
        {ContainerLevel::Kind::Item, 26, true},  {ContainerLevel::Kind::Item, 4000, false},
        {ContainerLevel::Kind::Quote, 0, false},
    };
    const QString context = containerString(levels);
    EXPECT_EQ(context.left(3), QStringLiteral(">aD"));
    EXPECT_EQ(containerLevels(context), levels);

    const auto quote =
        ParagraphBlock::make(QStringLiteral("q"), StyledText(QStringLiteral("x")), BlockTypes::blockquote)
            ->withMetadataValue(MarkdownKeys::container, QStringLiteral(">b"));
    EXPECT_EQ(quoteDepthOf(*quote), 2);
    EXPECT_EQ(continuedItemIndentOf(*quote), 1);
    const auto plain = ParagraphBlock::make(QStringLiteral("p"), StyledText(QStringLiteral("x")));
    EXPECT_EQ(quoteDepthOf(*plain), 0);
    EXPECT_EQ(continuedItemIndentOf(*plain), -1);
}
