// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_languages.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;

// Checks the language table by its size and both ends, and the lookup of names by code: null gives
// the plain text entry, and an unlisted code such as lua comes back unchanged.
TEST(CodeBlockLanguagesTest, NamesComeFromTheMenuTableElseTheCodeItself)
{
    ASSERT_EQ(codeBlockLanguages().size(), 21);
    EXPECT_EQ(codeBlockLanguages().first().name, QStringLiteral("Plain text"));
    EXPECT_EQ(codeBlockLanguages().last().code, QStringLiteral("markdown"));
    EXPECT_EQ(codeBlockLanguageName(QString()), QStringLiteral("Plain text"));
    EXPECT_EQ(codeBlockLanguageName(QStringLiteral("cs")), QStringLiteral("C#"));
    EXPECT_EQ(codeBlockLanguageName(QStringLiteral("lua")), QStringLiteral("lua"));
}
