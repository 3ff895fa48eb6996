// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include "framework/edit/keyboard_actions.h"

#include <gtest/gtest.h>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

/// Every block is one visual line; up and down keep the offset (clamped).
class FakeLayout : public DocumentLayout
{
public:
    // Keeps a reference, so the document must outlive the layout.
    explicit FakeLayout(const EditorDocument &document) : m_document(document) {}
    std::optional<DocPosition> positionAbove(const DocPosition &p) const override { return vertical(p, -1); }
    std::optional<DocPosition> positionBelow(const DocPosition &p) const override { return vertical(p, 1); }
    std::optional<DocPosition> lineStart(const DocPosition &p) const override
    {
        // A block is a single line here, so its start is always offset 0, whatever position is
        // asked about.
        return DocPosition{p.blockId, NodePosition::text(0)};
    }
    std::optional<DocPosition> lineEnd(const DocPosition &p) const override
    {
        // The text pointer is used unchecked, so End may be pressed only in a block that has text.
        return DocPosition{p.blockId, NodePosition::text(textOf(*m_document.blockById(p.blockId))->length())};
    }
    // There is no viewport in these tests, so page moves have no target.
    std::optional<DocPosition> pageAbove(const DocPosition &) const override { return std::nullopt; }
    std::optional<DocPosition> pageBelow(const DocPosition &) const override { return std::nullopt; }

private:
    // Moves by whole blocks and keeps the offset, cut to the target's length. Up from "de|f" asks
    // for offset 2 in "abc" and gets it; offset 5 would become 3. The block moved to must have
    // text.
    std::optional<DocPosition> vertical(const DocPosition &p, int step) const
    {
        const int index = m_document.indexOf(p.blockId) + step;
        // Above the first or below the last block there is no target, and the caller is told so
        // instead of getting a clamped position.
        if (index < 0 || index >= m_document.blockCount())
            return std::nullopt;
        const BlockPtr block = m_document.blockAt(index);
        return DocPosition{block->id(),
                           NodePosition::text(std::min(p.position.asText().offset, textOf(*block)->length()))};
    }
    const EditorDocument &m_document;
};

// Wires the layout, the edit operations and the default key actions to one test editor. The
// members refer to the base class and to each other, so their order matters and an object must not
// be copied or moved: the layout's reference and the captured this pointer would still lead to the
// old one.
struct KeyboardEditor : TestEditor
{
    FakeLayout layout{document};
    // The layout is asked for through a function, so it is fetched when a key needs it.
    EditOperations operations{pipeline, [this] { return &layout; }};
    KeyboardActionChain chain{defaultKeyboardActions()};

    using TestEditor::TestEditor;
    // Sends one key press through the chain and returns whether an action took it. The text is
    // what the key would type; left empty, the press can work only as a command.
    KeyResult press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        // Built anew for each press; the chain is a member, so actions a test adds to it stay in
        // place.
        KeyboardContext context{pipeline, operations};
        return chain.handle(context, KeyInput{key, modifiers, text, KeyInput::Type::Press});
    }
};

// One key press and its result, in the same notation for text, caret and selection as the editing
// tests use.
struct KeyCase
{
    const char *name;
    TestDoc start;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString expected;
};
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultKeyMappingTest : public ::testing::TestWithParam<KeyCase>
{};

} // namespace

TEST_P(DefaultKeyMappingTest, MapsKeysToEdits)
{
    const KeyCase &c = GetParam();
    KeyboardEditor ed(c.start);
    // Checked besides the document, because a key that changes nothing visible could otherwise
    // pass as unhandled.
    EXPECT_EQ(ed.press(c.key, c.modifiers), KeyResult::handled);
    EXPECT_EQ(ed.describe(), c.expected);
}

// Horizontal moves go by user-visible character, so Left passes the two-unit emoji at once. They
// also stop at the edge of an image instead of jumping over it. With Shift the fixed end stays
// put: from "|abc" it remains at 0 while the caret goes to 1. Without Shift, Left on a selection
// goes to its start and no further, so "a^bc|" gives offset 1, not 2. Escape keeps the moving end.
// Qt reports Shift+Tab as Key_Backtab, which is why that key is used for outdenting.
INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultKeyMappingTest,
    ::testing::Values(
        KeyCase{"enterSplits", doc({para("a|b")}), Qt::Key_Return, Qt::NoModifier, "p: a\np: |b"},
        KeyCase{"shiftEnterSoftBreak", doc({para("a|b")}), Qt::Key_Return, Qt::ShiftModifier, "p: a\n|b"},
        KeyCase{"ctrlBackspaceWord", doc({para("one two|")}), Qt::Key_Backspace, Qt::ControlModifier, "p: one |"},
        KeyCase{"ctrlDeleteWord", doc({para("|one two")}), Qt::Key_Delete, Qt::ControlModifier, "p: | two"},
        KeyCase{"tabIndents", doc({bullet("a"), bullet("b|")}), Qt::Key_Tab, Qt::NoModifier, "ul0: a\nul1: b|"},
        KeyCase{"backtabOutdents", doc({bullet("a"), bullet("b|", 1)}), Qt::Key_Backtab, Qt::ShiftModifier,
                "ul0: a\nul0: b|"},
        KeyCase{"selectAll", doc({para("a|"), image("x.png")}), Qt::Key_A, Qt::ControlModifier, "p: ^a\nimg(x.png)|"},
        KeyCase{"leftByGrapheme", doc({para("a\U0001F600|")}), Qt::Key_Left, Qt::NoModifier, "p: a|\U0001F600"},
        KeyCase{"leftAcrossBlocks", doc({para("ab"), para("|c")}), Qt::Key_Left, Qt::NoModifier, "p: ab|\np: c"},
        KeyCase{"rightOntoImageEdge", doc({para("ab|"), image("x.png")}), Qt::Key_Right, Qt::NoModifier,
                "p: ab\n|img(x.png)"},
        KeyCase{"shiftRightExtends", doc({para("|abc")}), Qt::Key_Right, Qt::ShiftModifier, "p: ^a|bc"},
        KeyCase{"ctrlRightByWord", doc({para("|one two")}), Qt::Key_Right, Qt::ControlModifier, "p: one| two"},
        KeyCase{"leftCollapsesSelectionToItsStart", doc({para("a^bc|")}), Qt::Key_Left, Qt::NoModifier, "p: a|bc"},
        KeyCase{"upAsksTheLayout", doc({para("abc"), para("de|f")}), Qt::Key_Up, Qt::NoModifier, "p: ab|c\np: def"},
        KeyCase{"shiftEndAsksTheLayout", doc({para("a|bc")}), Qt::Key_End, Qt::ShiftModifier, "p: a^bc|"},
        KeyCase{"ctrlHomeToDocumentStart", doc({para("ab"), para("c|")}), Qt::Key_Home, Qt::ControlModifier,
                "p: |ab\np: c"},
        KeyCase{"escapeCollapses", doc({para("a^b|")}), Qt::Key_Escape, Qt::NoModifier, "p: ab|"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyboardActionChainTest, EarlierActionsWinAndTextIsTypedLast)
{
    KeyboardEditor ed(doc({para("|")}));
    // No shortcut claims a plain "x", so it reaches the action that types text.
    EXPECT_EQ(ed.press(Qt::Key_X, Qt::NoModifier, "x"), KeyResult::handled);
    EXPECT_EQ(ed.press(Qt::Key_X, Qt::ControlModifier, "\x18"), KeyResult::notHandled); // a shortcut, not text
    EXPECT_EQ(ed.press(Qt::Key_Up), KeyResult::handled); // nothing above, still consumed
    EXPECT_EQ(ed.describe(), "p: x|");

    QStringList seen;
    // Put at the front, this action sees a key before all default ones. For "y" it answers
    // handled, which ends the chain, so the letter is never typed; "z" is passed on and is.
    ed.chain.actions().prepend({QStringLiteral("app"), [&](KeyboardContext &, const KeyInput &key) {
                                    seen << key.text;
                                    return key.text == "y" ? KeyResult::handled : KeyResult::notHandled;
                                }});
    ed.press(Qt::Key_Y, Qt::NoModifier, "y");
    ed.press(Qt::Key_Z, Qt::NoModifier, "z");
    // Both keys are seen, although only one of them is consumed.
    EXPECT_EQ(seen, (QStringList{"y", "z"}));
    EXPECT_EQ(ed.describe(), "p: xz|");
}

TEST(KeyboardActionChainTest, StyleShortcutsToggleOverSelectionOrForTheNextText)
{
    KeyboardEditor ed(doc({para("^ab|")}));
    // With an expanded selection the shortcut restyles the selected text.
    ed.press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(textOf(*ed.document.blockById("b1"))->hasAttributionThroughout(Attribution::bold(), 0, 1));
    // End without Shift collapses the selection to offset 2. Without this step the next shortcut
    // would restyle "ab" instead of the text to come.
    ed.press(Qt::Key_End);
    ed.press(Qt::Key_I, Qt::ControlModifier);
    ed.press(Qt::Key_C, Qt::NoModifier, "c");
    // Taken after the last key press, so it shows the block as it is after "c" was typed.
    const StyledText &text = *textOf(*ed.document.blockById("b1"));
    EXPECT_TRUE(text.hasAttributionAt(Attribution::italics(), 2));
    EXPECT_TRUE(text.hasAttributionAt(Attribution::bold(), 2)); // carried on from the text before the caret
}

TEST(EditOperationsTest, PasteAsksTheHookFirstThenReplacesTheSelectionInOneStep)
{
    KeyboardEditor ed(doc({para("a^bc|d")}));
    int hookCalls = 0;
    // The hook is called before anything is changed. Returning true means it has dealt with the
    // paste, and the normal path is skipped.
    ed.operations.setPasteHook([&](EditPipeline &, const DocSelection &, const QString &text) {
        ++hookCalls;
        return text.startsWith("https://");
    });
    ed.operations.paste(QStringLiteral("https://example.com"));
    // The selection is still there too, so it is not deleted ahead of the hook's answer.
    EXPECT_EQ(ed.describe(), "p: a^bc|d");
    ed.operations.paste(QStringLiteral("X\nY"));
    // The hook is asked for the second paste as well, where it declines.
    EXPECT_EQ(hookCalls, 2);
    // "bc" is removed first; then "X" joins "a" and "Y" joins "d".
    EXPECT_EQ(ed.describe(), "p: aX\np: Y|d");
    // One undo restores the text and the selection, so the deletion and the insertion form one
    // entry.
    ed.pipeline.undo();
    EXPECT_EQ(ed.describe(), "p: a^bc|d");
}
