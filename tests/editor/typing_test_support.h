// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// An editor built by `EditorController` (so with every handler and reaction
// in its real place), started from a builder document, driven the way the
// keyboard drives it: typed characters, Enter and keys through the keyboard
// actions the editor screen puts in front of the framework's.

#include "../framework/edit/doc_builder.h"
#include "editor/code_block_editing.h"
#include "editor/editor_controller.h"
#include "editor/markdown_keys.h"
#include "editor/md_table_node.h"
#include "editor/paste_rules.h"
#include "editor/typed_markdown_conversions.h"
#include "framework/edit/keyboard_actions.h"

#include <QStringList>

namespace nobrel::editor::typingtest {

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

struct TypingEditor
{
    std::shared_ptr<EditorController> controller = EditorController::create();

    /// `withInlineRules` attaches the editor screen's inline Markdown plugin.
    explicit TypingEditor(const TestDoc &start, bool withInlineRules = true)
    {
        controller->editor().submit(makeRequest(ReplaceAllBlocksRequest(start.blocks)));
        if (start.selection)
            select(*start.selection);
        if (withInlineRules)
            CodeBlockSafeMarkdownPlugin().attach(controller->editor());
    }
    ~TypingEditor() { controller->dispose(); }

    EditPipeline &editor() { return controller->editor(); }
    const EditorDocument &document() const { return controller->document(); }
    BlockPtr block(int index) const { return document().blockAt(index); }

    void select(const DocSelection &selection)
    {
        editor().submit(makeRequest(
            SetSelectionRequest(selection, SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
    /// Types `text` one character at a time, as the keyboard does.
    void type(const QString &text)
    {
        for (const QChar c : text)
            editor().submit(makeRequest(InsertTextAtCaretRequest(QString(c))));
    }
    /// A key through the screen's code block and paste actions, then the framework's.
    KeyResult key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        KeyboardActionChain chain({pasteUrlOverSelectionAsLink(), tabToIndentCodeBlock()});
        chain.actions() += defaultKeyboardActions();
        KeyboardContext context{editor(), controller->operations()};
        KeyInput input;
        input.key = key;
        input.modifiers = modifiers;
        return chain.handle(context, input);
    }
    void enter() { key(Qt::Key_Return); }

    /// The document one block a line: "p: text", "h2: …", "quote: …",
    /// "code: …" or "code[lang]: …", "ul0: …", "task[x]0: …", "img(url, alt)",
    /// "table[rows x columns]"; "|" marks the caret, "^" the base, "\n" in
    /// text shows as "⏎".
    QString show() const
    {
        const OptionalSelection &selection = controller->selection();
        QStringList lines;
        for (const BlockPtr &block : document().blocks()) {
            const EditorDocument single(BlockList{block});
            QString line = describe(single, selection);
            if (isCodeBlock(*block)) {
                const QString language = block->metadataValue(MarkdownKeys::codeLanguage).toString();
                if (!language.isEmpty())
                    line.replace(0, 4, QStringLiteral("code[%1]").arg(language));
            } else if (const auto *image = block->as<ImageBlock>()) {
                line = QStringLiteral("img(%1, %2)").arg(image->url(), image->altText());
            } else if (const auto *table = block->as<MdTableNode>()) {
                line = QStringLiteral("table[%1x%2]").arg(table->rowCount()).arg(table->columnCount());
            }
            lines << line.replace(QLatin1Char('\n'), QChar(0x23CE));
        }
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace nobrel::editor::typingtest
