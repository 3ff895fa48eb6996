// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/editor_controller.h"

#include "code_blocks/code_highlighter.h"
#include "blocks/markdown_keys.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"
#include "blocks/md_table_node.h"
#include "framework/edit/core_commands.h"

#include <QLoggingCategory>

// Owns one editor's document, composer, pipeline and operations, and ties them to saving. Edits
// pass the read-only guard at the head of the pipeline; the resulting document change marks the
// controller dirty and schedules an autosave. Table sizes set by the user are kept beside the
// document and dropped once the table's shape changes. Setting up a document builds the parts in
// order of dependence and dropping them goes the other way. Disposal blocks further edits first
// and then starts the last save, which keeps the controller alive until it is done.
Q_LOGGING_CATEGORY(lcEditorController, "nobrel.editor.controller")

namespace nobrel::editor {

using namespace nobrel::framework;

// The controller has to be owned by a shared pointer: autosave and disposal obtain pointers to it
// through `weak_from_this` and `shared_from_this`.
std::shared_ptr<EditorController> EditorController::create(std::shared_ptr<DocumentStore> store,
                                                           EditorExtensions extensions)
{
    return std::make_shared<EditorController>(Private{}, std::move(store), std::move(extensions));
}

EditorController::EditorController(Private, std::shared_ptr<DocumentStore> store, EditorExtensions extensions)
    : m_store(store ? std::move(store) : std::make_shared<FileDocumentStore>()), m_extensions(std::move(extensions))
{
    // The editor's parts exist from construction on, so methods can use `m_document` and
    // `m_editor` before a file is opened.
    initializeEditor(safeMarkdownToDocumentWithParser(QString()).blocks());
}

EditorController::~EditorController()
{
    // Every running operation holds the controller, so nothing is queued any
    // more. Pending edits of a controller that was never disposed are written
    // by nobody; say so rather than lose them quietly.
    if (!m_disposed && m_dirty && m_path && !m_readOnly)
        qCWarning(lcEditorController) << "Editor controller: dropped without dispose, unsaved edits of" << *m_path;
    dropEditor();
}

BlockList highlightCodeBlocksOnLoad(const BlockList &blocks)
{
    BlockList result = blocks;
    for (BlockPtr &block : result) {
        const auto *paragraph = block->as<ParagraphBlock>();
        if (!paragraph || block->kind() != BlockKind::Paragraph || !paragraph->isCodeBlock())
            continue;
        const StyledText highlighted = highlightCode(paragraph->text().text(),
                                                     paragraph->metadataValue(MarkdownKeys::codeLanguage).toString());
        // Blocks are shared, so a changed one is replaced by a new block and never altered in
        // place. One whose styles already match keeps its pointer.
        if (!(highlighted == paragraph->text()))
            block = paragraph->withText(highlighted);
    }
    return result;
}

// An earlier editor must be dropped first: assigning `m_document` destroys the document that an
// old pipeline still refers to.
void EditorController::initializeEditor(const BlockList &blocks)
{
    m_tableSizeOverrides.clear();
    // Placements waiting for a frame belong to the document being replaced.
    m_frames.clear();
    ++m_editorGeneration;
    m_document = std::make_unique<EditorDocument>(blocks);
    m_composer = std::make_unique<EditComposer>();
    m_composer->addSelectionListener([this] { Q_EMIT formattingStateChanges(); });

    m_editor = std::make_unique<EditPipeline>(*m_document, *m_composer);
    const FeatureContext context{m_frames};
    m_editor->requestHandlers() = buildRequestHandlers(readOnlyGuard(), m_extensions, context);
    m_editor->reactions() = buildReactions(m_extensions, context);

    m_layoutKey = std::make_shared<DocumentLayoutKey>();
    std::weak_ptr<DocumentLayoutKey> key = m_layoutKey;
    // The layout is looked up at each call and may be null, as it comes and goes with the view.
    // The weak pointer keeps the operations from holding an old key alive.
    m_operations = std::make_unique<EditOperations>(*m_editor, [key]() -> const DocumentLayout * {
        const auto held = key.lock();
        return held ? held->layout : nullptr;
    });
    if (const EditorFeature::PasteHookFactory *pasteHook = m_extensions.pasteHook())
        m_operations->setPasteHook((*pasteHook)(context));

    // Registered last, so that setting up the document does not mark it dirty.
    m_documentListener = m_document->addChangeListener([this](const DocumentChangeLog &log) { onDocumentChange(log); });
}

void EditorController::dropEditor()
{
    // After `dispose` the listener id is already 0, so the destructor can run this without
    // removing it twice.
    if (m_document && m_documentListener)
        m_document->removeChangeListener(m_documentListener);
    m_documentListener = 0;
    m_frames.clear();
    // The pipeline and the operations refer to the document and composer.
    m_operations.reset();
    m_editor.reset();
    m_composer.reset();
    m_document.reset();
}

RequestHandler EditorController::readOnlyGuard()
{
    return {handlerSlotName(HandlerSlot::ReadOnlyGuard), [this](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                // A disposed controller's document must not change either:
                // its last save may still be on its way to the disk.
                if (!m_readOnly && !m_disposed)
                    return nullptr;
                // Null passes the request on to the next handlers, while the no-op command below
                // uses it up. These kinds touch the selection or input state and not the blocks,
                // so selecting and copying still work; a new request kind stays blocked until it
                // is listed here.
                if (request.as<ClearPreferenceStylesRequest>() || request.as<InteractionModeRequest>()
                    || request.as<DropComposingRegionRequest>() || request.as<ComposingRegionRequest>()
                    || request.as<SetSelectionRequest>() || request.as<DropSelectionRequest>())
                    return nullptr;
                return std::make_unique<NoOpCommand>();
            }};
}

void EditorController::onDocumentChange(const DocumentChangeLog &log)
{
    // Sent before the check below, so the toolbar state also follows changes that do not count as
    // edits.
    Q_EMIT formattingStateChanges();
    if (m_suppressDirty || m_disposed)
        return;
    dropStaleTableSizeOverrides(log);
    m_dirty = true;
    std::weak_ptr<EditorController> weak = weak_from_this();
    m_autosave.schedule([weak]() -> QCoro::Task<void> {
        // The scheduler belongs to the controller, so the timer cannot fire
        // after it is gone; the weak pointer only avoids a cycle.
        if (auto self = weak.lock()) {
            // `self` lives in the coroutine's frame, so the controller cannot go away while the
            // save is suspended.
            auto task = self->autosaveTick();
            co_await task;
        }
    });
}

void EditorController::dropStaleTableSizeOverrides(const DocumentChangeLog &log)
{
    if (m_tableSizeOverrides.isEmpty())
        return;
    bool removed = false;
    for (const DocumentEdit &edit : log) {
        const auto entry = m_tableSizeOverrides.find(edit.blockId);
        if (entry == m_tableSizeOverrides.end())
            continue;
        const BlockPtr block = m_document->blockById(edit.blockId);
        const auto *table = block ? block->as<MdTableNode>() : nullptr;
        // Sizes are stored by row and column index, so they would land on the wrong cells once the
        // shape changes. Typing in a 3-row table keeps them; adding a row makes it 4 against the
        // captured 3 and drops them.
        if (!table || std::optional<int>(table->rowCount()) != entry->capturedRowCount
            || std::optional<int>(table->columnCount()) != entry->capturedColumnCount) {
            m_tableSizeOverrides.erase(entry);
            removed = true;
        }
    }
    if (removed)
        notifyListeners();
}

// The shape is captured when a table gets its first override and not refreshed later. The
// reference points into the container, so use it at once and do not keep it.
TableSizeOverrides &EditorController::tableOverridesFor(const QString &tableId)
{
    auto entry = m_tableSizeOverrides.find(tableId);
    if (entry == m_tableSizeOverrides.end()) {
        TableSizeOverrides overrides;
        const BlockPtr block = m_document->blockById(tableId);
        if (const auto *table = block ? block->as<MdTableNode>() : nullptr) {
            overrides.capturedRowCount = table->rowCount();
            overrides.capturedColumnCount = table->columnCount();
        }
        entry = m_tableSizeOverrides.insert(tableId, overrides);
    }
    return *entry;
}

void EditorController::setTableColumnWidth(const QString &tableId, int column, double width)
{
    // Sizes bypass the pipeline: setting one adds no undo step and does not mark the document
    // dirty.
    tableOverridesFor(tableId).columnWidths[column] = width;
    notifyListeners();
}

void EditorController::setTableRowHeight(const QString &tableId, int row, double height)
{
    tableOverridesFor(tableId).rowHeights[row] = height;
    notifyListeners();
}

void EditorController::goToNode(const QString &id)
{
    const BlockPtr block = m_document->blockById(id);
    if (!block)
        return;
    const NodePosition start = block->as<TextBlock>() ? NodePosition::text(0) : NodePosition::upstream();
    // A selection request passes the read-only guard, so navigation works in read-only mode too.
    m_editor->submit(makeRequest(SetSelectionRequest(DocSelection::collapsed({id, start}),
                                                     SelectionChangeKind::caretPlacement,
                                                     SelectionReasons::userInteraction)));
}

void EditorController::undo()
{
    if (m_readOnly || m_disposed)
        return;
    const HistoryEntry *last = m_editor->history().lastEntry();
    if (!last)
        return;
    // Undoing an entry without document edits, such as a caret move, must not mark the note as
    // unsaved. The entry is inspected before the undo, which changes the history.
    m_suppressDirty = !last->containsDocumentEdit();
    try {
        m_editor->undo();
    } catch (...) {
        // Left set, the flag would keep later edits from being marked dirty and saved.
        m_suppressDirty = false;
        throw;
    }
    m_suppressDirty = false;
}

void EditorController::redo()
{
    if (m_readOnly || m_disposed)
        return;
    m_editor->redo();
}

void EditorController::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    notifyListeners();
}

bool EditorController::hasContent() const
{
    // Judged by the Markdown, so a document whose blocks write only whitespace has no content.
    // This serialises the whole document at each call.
    return !documentToMarkdown(*m_document).trimmed().isEmpty();
}

void EditorController::setConflict(std::optional<DocumentConflict> conflict)
{
    if (m_conflict == conflict)
        return;
    m_conflict = std::move(conflict);
    Q_EMIT conflictChanged();
}

void EditorController::setSaveError(std::optional<QString> message)
{
    if (m_saveError == message)
        return;
    m_saveError = std::move(message);
    Q_EMIT saveErrorChanged();
}

void EditorController::raiseConflict(const QString &path)
{
    // The first conflict stays until it is dismissed; later ones do not replace it.
    if (m_disposed || m_conflict)
        return;
    setConflict(DocumentConflict{path});
}

void EditorController::dismissConflict()
{
    if (m_disposed)
        return;
    setConflict(std::nullopt);
}

void EditorController::notifyListeners()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void EditorController::dispose()
{
    if (m_disposed)
        return;
    // Set before the last save starts, so the guard already refuses edits while the document is
    // being written.
    m_disposed = true;
    // The last save holds the controller until it has written; nobody awaits
    // it, so its failures are only logged.
    [](std::shared_ptr<EditorController> self) -> QCoro::Task<void> {
        // `self` is a parameter and not a capture: parameters are copied into the coroutine's
        // frame, whereas the temporary lambda is gone after this statement.
        try {
            auto task = self->autosaveTick();
            co_await task;
        } catch (const std::exception &error) {
            qCWarning(lcEditorController) << "Editor controller: the last save failed:" << error.what();
        }
    }(shared_from_this());
    // The last save was started directly above, so a timer still waiting is no longer needed.
    m_autosave.dispose();
    if (m_document && m_documentListener)
        m_document->removeChangeListener(m_documentListener);
    m_documentListener = 0;
    // The document stays (the last save may still serialise it); the read-only
    // guard blocks every edit of a disposed controller.
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace nobrel::editor
