// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "typing/inline_typing_rules.h"
#include "typing/paste_rules.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

// Checks that pasting an address over selected text links that text, while other clipboard text
// replaces the selection. The tests go from the address check in pastedLinkUrl, through the paste
// operation and linkSelectionInEditor, up to Ctrl+V, which reads the clipboard. Expected texts
// come from linked(), whose end offset is inclusive, whereas the end of a selection is exclusive.
StyledText linked(const QString &text, const QString &url, int start, int end)
{
    StyledText result(text);
    result.addAttribution(Attribution::link(url), start, end);
    return result;
}

} // namespace

TEST(PasteRulesTest, WhichClipboardTextsAreAddresses)
{
    // The scheme is matched in either case and the address keeps its spelling; only the whitespace
    // around it goes. A bare host, a scheme with nothing behind it and schemes such as ftp or
    // javascript give no address.
    const struct
    {
        QString text;
        std::optional<QString> url;
    } cases[] = {
        {"https://example.com/a?b=c", QString("https://example.com/a?b=c")},
        {"  HTTP://Example.com \n", QString("HTTP://Example.com")},
        {"mailto:someone@example.com", QString("mailto:someone@example.com")},
        {"example.com", std::nullopt},
        {"www.example.com", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"https://example.com and more", std::nullopt},
        {"https://", std::nullopt},
        {"mailto:", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pastedLinkUrl(c.text), c.url) << c.text.toStdString();
}

TEST(PasteRulesTest, PastingAnAddressOverASelectionLinksIt)
{
    const struct
    {
        const char *what;
        TestDoc start;
        QString pasted;
        // The shape shows the selection but no links, so a linked row has the same shape as its
        // start; only expectedText proves that the link was added. In "read the docs now" the
        // selected words take offsets 5 to 12.
        QString expectedShape;
        StyledText expectedText;
    } cases[] = {
        {"a web address over a word", doc({para("read ^the docs| now")}), "https://example.com",
         "p: read ^the docs| now", linked("read the docs now", "https://example.com", 5, 12)},
        {"a selection made backwards", doc({para("|word^")}), "https://example.com", "p: |word^",
         linked("word", "https://example.com", 0, 3)},
        {"a mail address", doc({para("^mail me|")}), "mailto:me@example.com", "p: ^mail me|",
         linked("mail me", "mailto:me@example.com", 0, 6)},
        {"a host without a scheme pastes normally", doc({para("read ^the docs| now")}), "example.com",
         "p: read example.com| now", StyledText("read example.com now")},
        {"text with a space pastes normally", doc({para("^x|")}), "https://a.com b", "p: https://a.com b|",
         StyledText("https://a.com b")},
        {"across two blocks pastes normally", doc({para("a^b"), para("c|d")}), "https://example.com",
         "p: ahttps://example.com|d", StyledText("ahttps://example.comd")},
    };
    for (const auto &c : cases) {
        TypingEditor ed(c.start);
        ed.controller->operations().paste(c.pasted);
        EXPECT_EQ(ed.show(), c.expectedShape) << c.what;
        // The first block is enough even for the row with two blocks, because the paste joins
        // them: "a", the address and "d" end up in block 0.
        EXPECT_EQ(*textOf(*ed.block(0)), c.expectedText) << c.what;
    }
}

TEST(PasteRulesTest, ANewLinkReplacesTheLinksInTheSelection)
{
    // The old link covers offsets 2 to 4, the "e", the space and the "t", so it reaches across the
    // end of the selection.
    StyledText text = linked("one two", "https://old.example", 2, 4);
    TestDoc start;
    start.blocks = {ParagraphBlock::make(QStringLiteral("b1"), text)};
    const DocSelection selection{{QStringLiteral("b1"), NodePosition::text(0)},
                                 {QStringLiteral("b1"), NodePosition::text(3)}};
    start.selection = selection;
    TypingEditor ed(start);
    EXPECT_TRUE(linkSelectionInEditor(ed.editor(), selection, QStringLiteral("https://new.example")));
    // The selection from 0 to 3 covers "one", offsets 0 to 2. The new link takes over the "e"
    // there, and the old one survives on 3 to 4, outside the selection.
    StyledText expected = linked("one two", "https://new.example", 0, 2);
    expected.addAttribution(Attribution::link("https://old.example"), 3, 4);
    EXPECT_EQ(*textOf(*ed.block(0)), expected);
}

TEST(PasteRulesTest, LinkingNeedsTextOfOneBlock)
{
    TypingEditor ed(doc({para("ab"), para("cd")}));
    const auto at = [](const char *id, int offset) { return DocPosition{id, NodePosition::text(offset)}; };
    // Refused in turn: a selection across two blocks, a collapsed one, one that ends at 9 in a
    // text of length 2, and one in a block that does not exist. Each returns false, and the final
    // picture shows that neither paragraph changed.
    EXPECT_FALSE(linkSelectionInEditor(ed.editor(), {at("b1", 0), at("b2", 1)}, "https://a.com"));
    EXPECT_FALSE(linkSelectionInEditor(ed.editor(), DocSelection::collapsed(at("b1", 1)), "https://a.com"));
    EXPECT_FALSE(linkSelectionInEditor(ed.editor(), {at("b1", 0), at("b1", 9)}, "https://a.com"));
    EXPECT_FALSE(linkSelectionInEditor(ed.editor(), {at("gone", 0), at("gone", 1)}, "https://a.com"));
    EXPECT_EQ(ed.show(), "p: ab\np: cd");
}

TEST(PasteRulesTest, CtrlVLinksFromTheClipboardOrPastesAsUsual)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);

    // The clipboard outlives each editor below, so its text has to be set before the key press
    // that reads it.
    clipboard->setText(QStringLiteral("https://example.com"));
    {
        TypingEditor ed(doc({para("^docs|")}));
        EXPECT_EQ(ed.key(Qt::Key_V, Qt::ControlModifier), KeyResult::handled);
        EXPECT_EQ(*textOf(*ed.block(0)), linked("docs", "https://example.com", 0, 3));
    }
    clipboard->setText(QStringLiteral("plain words"));
    {
        TypingEditor ed(doc({para("^docs|")}));
        EXPECT_EQ(ed.key(Qt::Key_V, Qt::ControlModifier), KeyResult::handled);
        EXPECT_EQ(ed.show(), "p: plain words|");
    }
    {
        // With a caret the key is someone else's (the controller's paste command).
        TypingEditor ed(doc({para("docs|")}));
        // The clipboard still holds "plain words" here, so the unchanged document shows that
        // nothing was pasted before the key was passed on.
        EXPECT_EQ(ed.key(Qt::Key_V, Qt::ControlModifier), KeyResult::notHandled);
        EXPECT_EQ(ed.show(), "p: docs|");
    }
}
