// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The controller's editing commands hand over to `EditingCommands` over the
// current editor; only the system clipboard is dealt with here.
#include "controller/editor_controller.h"

#include "code_blocks/code_block_highlight_reaction.h"
#include "controller/clipboard_content.h"
#include "controller/editing_commands.h"
#include "html_markdown/html_to_markdown.h"
#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>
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

void EditorController::toggleBold()
{
    commands().toggleBold();
}
void EditorController::toggleItalics()
{
    commands().toggleItalics();
}
void EditorController::toggleStrikethrough()
{
    commands().toggleStrikethrough();
}
void EditorController::selectAll()
{
    commands().selectAll();
}
void EditorController::toggleTask()
{
    commands().toggleTask();
}
void EditorController::toggleInlineCode()
{
    commands().toggleInlineCode();
}
void EditorController::setHeadingLevel(int level)
{
    commands().setHeadingLevel(level);
}
void EditorController::insertTable(int rows, int columns)
{
    commands().insertTable(rows, columns);
}
void EditorController::alignTableColumn(const QString &alignment)
{
    commands().alignTableColumn(alignment);
}

bool EditorController::canInsertTable() const
{
    return EditingCommands(*m_operations).canInsertTable();
}
void EditorController::insertTableRow(bool above)
{
    commands().insertTableRow(above);
}
void EditorController::insertTableColumn(bool before)
{
    commands().insertTableColumn(before);
}
void EditorController::deleteTableRow()
{
    commands().deleteTableRow();
}
void EditorController::deleteTableColumn()
{
    commands().deleteTableColumn();
}
void EditorController::deleteTable()
{
    commands().deleteTable();
}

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
        clipboard->setMimeData(mimeDataForSelection(*markdown));
}

QMimeData *EditorController::mimeDataForSelection(const QString &markdown) const
{
    const EditingCommands commands(*m_operations);
    const std::optional<QString> code = commands.selectedCode();
    if (!code)
        return mimeDataForMarkdown(markdown);
    // A piece of one line pasted into prose is inline code there; more
    // than that stays a code block.
    const QString &block = textOf(*m_document->blockById(m_composer->selection()->extent.blockId))->text();
    const bool piece = !code->contains(u'\n') && code->size() < block.size();
    return mimeDataForCode(*code, piece ? codeSpanMarkdown(*code) : markdown);
}

void EditorController::cut()
{
    // Without a clipboard to hold it, the selection must not be deleted.
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    const std::optional<QString> markdown = selectionToMarkdown();
    if (!markdown)
        return;
    QMimeData *data = mimeDataForSelection(*markdown);
    if (commands().cut())
        clipboard->setMimeData(data);
    else
        delete data;
}

void EditorController::paste()
{
    if (QClipboard *clipboard = systemClipboard())
        pasteFrom(clipboard->mimeData());
}

void EditorController::pasteFrom(const QMimeData *data)
{
    if (!data || !m_composer->selection())
        return;
    // Code takes the text as it is, whatever else the clipboard offers.
    if (commands().selectionInCodeBlock()) {
        commands().pasteIntoCodeBlock(plainTextFromMimeData(data));
        return;
    }
    if (m_filesPaste && data->hasUrls() && !data->hasFormat(kMarkdownMimeType)) {
        QStringList files;
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                files << url.toLocalFile();
        }
        if (!files.isEmpty() && files.size() == data->urls().size()) {
            m_filesPaste(files);
            return;
        }
    }
    // A picture alone (a screenshot): text beside a picture (a spreadsheet's
    // cells with their rendering) is what the user copied.
    if (m_imagePaste && !data->hasText() && !data->hasFormat(kMarkdownMimeType)) {
        for (const QString &type : {QStringLiteral("image/png"), QStringLiteral("image/jpeg")}) {
            if (data->hasFormat(type)) {
                m_imagePaste(data->data(type));
                return;
            }
        }
    }
    const ClipboardText content = pasteTextOf(data);
    if (content.kind == ClipboardText::Kind::none)
        return;
    if (content.kind == ClipboardText::Kind::html) {
        pasteHtml(content.text, data ? data->text() : QString());
        return;
    }
    pasteMarkdown(content.text);
}

void EditorController::pastePlainText()
{
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    commands().pastePlainText(plainTextFromMimeData(clipboard->mimeData()));
}

void EditorController::pasteMarkdown(const QString &text)
{
    if (text.size() >= kBackgroundPasteLength && commands().pasteReadsMarkdown(text)) {
        pasteInBackground(text, {});
        return;
    }
    if (!commands().pasteReadsMarkdown(text)) {
        commands().paste(text);
        return;
    }
    framework::BlockList blocks;
    try {
        blocks = markdownToDocument(text).blocks();
    } catch (const MarkdownParseError &) {
        // Text the reader refuses still arrives, line by line as plain text.
        m_operations->paste(text);
        return;
    }
    const PrimedHighlightStates highlighting = highlightCodeBlocksAhead(blocks);
    pasteParsed(text, blocks, highlighting);
}

void EditorController::pasteParsed(const QString &text, const framework::BlockList &blocks,
                                   const PrimedHighlightStates &highlighting)
{
    // Code arrives coloured, and the colouring reaction takes over the
    // states behind the colours: it then finds nothing to change, and the
    // paste stays one undo step.
    CodeBlockHighlightReaction *highlight = CodeBlockHighlightReaction::of(editor());
    if (highlight)
        highlight->adopt(highlighting);
    const auto forget = qScopeGuard([&] {
        if (highlight)
            highlight->forgetMissing(editor(), highlighting);
    });
    commands().paste(text, blocks);
}

void EditorController::pasteHtml(const QString &html, const QString &plainText)
{
    if (html.size() >= kBackgroundPasteLength) {
        pasteInBackground(plainText, html);
        return;
    }
    const std::optional<QString> markdown = html_markdown::htmlToMarkdown(html);
    if (markdown && !markdown->isEmpty())
        pasteMarkdown(*markdown);
    else
        commands().pastePlainText(plainText);
}

QCoro::Task<> EditorController::pasteInBackground(QString text, QString html)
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
        QString markdown;
        framework::BlockList blocks;
        PrimedHighlightStates highlighting;
    };
    // HTML is converted there too; when it gives nothing (or is too large
    // to convert) the plain text beside it is pasted instead.
    QFuture<std::optional<Read>> reading = QtConcurrent::run([text, html]() -> std::optional<Read> {
        try {
            QString markdown = text;
            if (!html.isNull()) {
                const std::optional<QString> converted = html_markdown::htmlToMarkdown(html);
                if (!converted || converted->isEmpty())
                    return std::nullopt;
                markdown = *converted;
            }
            Read read{markdown, markdownToDocument(markdown).blocks(), {}};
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
        commands().pastePlainText(text);
        co_return;
    }
    if (!commands().pasteReadsMarkdown(read->markdown)) {
        // The selection moved into a table or code meanwhile.
        commands().paste(read->markdown);
        co_return;
    }
    pasteParsed(read->markdown, read->blocks, read->highlighting);
}

} // namespace nobrel::editor
