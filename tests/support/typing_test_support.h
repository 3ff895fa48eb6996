// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// An editor built by `EditorController` (so with every handler and reaction
// in its real place), started from a builder document, driven the way the
// keyboard drives it: typed characters, Enter and keys through the keyboard
// actions the editor screen puts in front of the framework's.

#include "../framework/edit/doc_builder.h"
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "code_blocks/code_block_editing.h"
#include "controller/editor_controller.h"
#include "framework/edit/keyboard_actions.h"
#include "setup/editor_setup.h"
#include "typing/paste_rules.h"
#include "typing/typed_markdown_conversions.h"

#include <QStringList>

namespace nobrel::editor::typingtest {

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

struct TypingEditor
{
    std::shared_ptr<EditorController> controller = createEditorController();

    /// `withInlineRules` attaches the editor screen's inline Markdown plugin.
    explicit TypingEditor(const TestDoc &start, bool withInlineRules = true)
    {
        controller->editor().submit(makeRequest(ReplaceAllBlocksRequest(start.blocks)));
        if (start.selection)
            select(*start.selection);
        if (withInlineRules)
            controller->extensions().attachPlugins(controller->editor());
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
    /// A key through the features' key actions, then the framework's, as
    /// the editor screen asks them.
    KeyResult key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        KeyboardActionChain chain(controller->extensions().keyActions(controller->frameScheduler()));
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
