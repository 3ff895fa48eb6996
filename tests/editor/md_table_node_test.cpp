// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/md_table_node.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

// Both tables have the same id and cell texts but different cell ids, and only the first has
// alignments. They still compare equal, whereas a different table id is enough to make them
// unequal.
TEST(MdTableNodeTest, EqualityIgnoresMetadataAndCellIds)
{
    auto cell = [](const QString &id, const QString &text) { return std::make_shared<TextBlock>(id, StyledText(text)); };
    const MdTableNode a("t", {{cell("1", "A")}, {cell("2", "b")}}, {{MdTableKeys::tableAlignments, QStringList{"left"}}});
    const MdTableNode b("t", {{cell("x", "A")}, {cell("y", "b")}});
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(MdTableNode("u", {{cell("1", "A")}, {cell("2", "b")}})));
    EXPECT_EQ(a.columnCount(), 1);
    // A row past the end gives a null pointer; this table has only rows 0 and 1.
    EXPECT_EQ(a.cellAt(5, 0), nullptr);
}
