// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The controller's editing commands hand over to `EditingCommands` over the
// current editor; only the system clipboard is dealt with here.
#include "controller/editor_controller.h"

#include "controller/clipboard_content.h"
#include "controller/editing_commands.h"
#include "code_blocks/code_block_highlight_reaction.h"
#include "markdown/markdown_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace nobrel::editor {

namespace {

/// The system clipboard, or nullptr in a program without a GUI.
QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

EditingCommands EditorController::commands()
{
    return EditingCommands(*m_operations);
}

void EditorController::replaceDocumentFromRawText(const QString &text, int offset)
{
    // The session reads it: with untouched Markdown kept, the typed text is
    // what the file is to hold, byte for byte.
    commands().replaceDocumentFromRawBlocks(m_session->readTypedSource(text), offset);
}

void EditorController::toggleBold() { commands().toggleBold(); }
void EditorController::toggleItalics() { commands().toggleItalics(); }
void EditorController::toggleStrikethrough() { commands().toggleStrikethrough(); }
void EditorController::selectAll() { commands().selectAll(); }
void EditorController::toggleTask() { commands().toggleTask(); }
void EditorController::insertTable() { commands().insertTable(); }
void EditorController::insertTableRow(bool above) { commands().insertTableRow(above); }
void EditorController::insertTableColumn(bool before) { commands().insertTableColumn(before); }
void EditorController::deleteTableRow() { commands().deleteTableRow(); }
void EditorController::deleteTableColumn() { commands().deleteTableColumn(); }
void EditorController::deleteTable() { commands().deleteTable(); }

bool EditorController::caretInTable() const
{
    return EditingCommands(*m_operations).caretInTable();
}

void EditorController::linkSelection(const framework::DocSelection &selection, const QString &address)
{
    commands().linkSelection(selection, address);
}

void EditorController::applyLink(const QString &linkText, const framework::DocRange &range, const QString &target,
                                 const QString &title)
{
    commands().applyLink(linkText, range, target, title);
}

std::optional<QString> EditorController::selectionToMarkdown() const
{
    return EditingCommands(*m_operations).selectionToMarkdown();
}

void EditorController::copy()
{
    const std::optional<QString> markdown = selectionToMarkdown();
    QClipboard *clipboard = systemClipboard();
    if (markdown && clipboard)
        clipboard->setMimeData(mimeDataForMarkdown(*markdown));
}

void EditorController::cut()
{
    // Without a clipboard to hold it, the selection must not be deleted.
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    if (const std::optional<QString> markdown = commands().cut())
        clipboard->setMimeData(mimeDataForMarkdown(*markdown));
}

void EditorController::paste()
{
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    const QString text = markdownFromMimeData(clipboard->mimeData());
    if (text.size() >= kBackgroundPasteLength && commands().pasteReadsMarkdown(text)) {
        pasteInBackground(text);
        return;
    }
    try {
        commands().paste(text);
    } catch (const MarkdownParseError &) {
        // Text the reader refuses still arrives, line by line as plain text.
        m_operations->paste(text);
    }
}

QCoro::Task<> EditorController::pasteInBackground(QString text)
{
    // Reading a large paste takes longer than a frame; the UI thread only
    // inserts the blocks. The paste goes where the selection is when they
    // are ready, unless another document was loaded meanwhile.
    const std::shared_ptr<EditorController> self = shared_from_this();
    const quint64 generation = m_editorGeneration;
    // The code blocks are coloured there too: a paste full of code would
    // otherwise spend as long colouring on this thread as inserting.
    struct Read
    {
        framework::BlockList blocks;
        PrimedHighlightStates highlighting;
    };
    QFuture<std::optional<Read>> reading = QtConcurrent::run([text]() -> std::optional<Read> {
        try {
            Read read{markdownToDocument(text).blocks(), {}};
            read.highlighting = highlightCodeBlocksAhead(read.blocks);
            return read;
        } catch (const MarkdownParseError &) {
            return std::nullopt;
        }
    });
    const std::optional<Read> read = co_await reading;
    if (m_disposed || generation != m_editorGeneration)
        co_return;
    if (!read) {
        m_operations->paste(text);
        co_return;
    }
    CodeBlockHighlightReaction *highlight = CodeBlockHighlightReaction::of(editor());
    if (highlight)
        highlight->adopt(read->highlighting);
    const auto forget = qScopeGuard([&] {
        if (highlight)
            highlight->forgetMissing(editor(), read->highlighting);
    });
    commands().paste(text, read->blocks);
}

} // namespace nobrel::editor
