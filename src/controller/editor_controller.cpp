// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/editor_controller.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "code_blocks/code_highlighter.h"
#include "framework/edit/core_commands.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <QLoggingCategory>

// Keeps one live editor (document, composer, pipeline and operations) and joins it to a session
// that does the file work. The session reaches back through callbacks that take a snapshot of the
// blocks or replace them, and each replacement tears the editor down and builds another. Edits
// flow the other way: the document's listener drops outdated table sizes, then tells the session.
// A guard among the request handlers turns edits into no-ops while the file is read-only or the
// controller is disposed. Instances come from create(), because the session is attached there and
// the file operations call shared_from_this().
Q_LOGGING_CATEGORY(lcEditorController, "nobrel.editor.controller")

namespace nobrel::editor {

using namespace nobrel::framework;

std::shared_ptr<EditorController> EditorController::create(std::shared_ptr<DocumentStore> store,
                                                           EditorExtensions extensions)
{
    // The constructor has already built an editor on an empty document, so the callbacks below
    // have something to act on before any file is opened.
    auto controller = std::make_shared<EditorController>(Private{}, std::move(extensions));
    // The session reaches the editor only while the controller lives; every
    // file operation holds the controller (see the wrappers below), so the
    // last save of a disposed controller still finds its document.
    std::weak_ptr<EditorController> weak = controller;
    DocumentSession::Editor editor;
    editor.snapshot = [weak]() -> std::optional<BlockSnapshot> {
        const auto held = weak.lock();
        if (!held || !held->m_document)
            return std::nullopt;
        return held->m_document->snapshot();
    };
    editor.replaceBlocks = [weak](const BlockList &blocks) {
        if (const auto held = weak.lock()) {
            // The old editor must go first: initializeEditor assigns a new m_document, which would
            // otherwise destroy the old one while the old pipeline still refers to it.
            held->dropEditor();
            held->initializeEditor(blocks);
            if (!held->m_disposed)
                Q_EMIT held->editorReplaced();
        }
    };
    editor.replaceBlocksKeepingCaret = [weak](const BlockList &blocks) {
        const auto held = weak.lock();
        if (!held)
            return;
        // The caret's block and offset, found again by its text: a merge
        // keeps this window's edited blocks as they are, at shifted places.
        std::optional<std::pair<int, QString>> caret;
        int caretOffset = 0;
        // Only a collapsed caret inside text is remembered. Index, text and offset are copied out
        // now because the block dies with the old document.
        if (const auto &selection = held->m_composer->selection();
            selection && selection->isCollapsed() && selection->extent.position.isText()) {
            const BlockPtr block = held->m_document->blockById(selection->extent.blockId);
            if (const auto *text = block ? block->as<TextBlock>() : nullptr) {
                caret = std::make_pair(held->m_document->indexOf(block->id()), text->text().text());
                caretOffset = selection->extent.position.asText().offset;
            }
        }
        held->dropEditor();
        held->initializeEditor(blocks);
        if (!caret)
            return;
        const EditorDocument &document = *held->m_document;
        int best = -1;
        // Takes the block with the same text that lies nearest the old index, which matters when
        // texts repeat. With the caret at index 5 and matches at 3 and 6, the distances are 2 and
        // 1, so 6 wins; with matches at 4 and 6 the strict comparison keeps 4. Equal text also
        // means the old offset still fits. Without a match no caret is placed.
        for (int i = 0; i < document.blockCount(); ++i) {
            const auto *text = document.blockAt(i)->as<TextBlock>();
            if (text && text->text().text() == caret->second
                && (best < 0 || std::abs(i - caret->first) < std::abs(best - caret->first)))
                best = i;
        }
        if (best >= 0) {
            held->m_editor->submit(makeRequest(SetSelectionRequest(
                DocSelection::collapsed({document.blockAt(best)->id(), NodePosition::text(caretOffset)}),
                SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        }
    };
    controller->m_session = DocumentSession::create(std::move(store), std::move(editor));
    // The connections capture a raw pointer: a shared one would form a cycle, since the controller
    // owns the session. Using the controller as context object ends them when it is destroyed.
    EditorController *raw = controller.get();
    connect(controller->m_session.get(), &DocumentSession::changed, raw, &EditorController::notifyListeners);
    connect(controller->m_session.get(), &DocumentSession::conflictChanged, raw, [raw] {
        if (!raw->m_disposed)
            Q_EMIT raw->conflictChanged();
    });
    connect(controller->m_session.get(), &DocumentSession::saveErrorChanged, raw, [raw] {
        if (!raw->m_disposed)
            Q_EMIT raw->saveErrorChanged();
    });
    return controller;
}

EditorController::EditorController(Private, EditorExtensions extensions) : m_extensions(std::move(extensions))
{
    initializeEditor(DocumentSession::emptyDocumentBlocks());
}

EditorController::~EditorController()
{
    // Every running operation holds the controller, so nothing is queued any
    // more. Pending edits of a controller that was never disposed are written
    // by nobody; say so rather than lose them quietly.
    if (!m_disposed && isDirty() && path() && !isReadOnly())
        qCWarning(lcEditorController) << "Editor controller: dropped without dispose, unsaved edits of" << *path();
    dropEditor();
}

// Builds from the bottom up, as the pipeline takes references to the document and composer, and
// the operations one to the pipeline. An existing editor must have been dropped before. The undo
// history is reached through the pipeline, so a new editor starts without the old steps.
void EditorController::initializeEditor(const BlockList &blocks)
{
    // The sizes are keyed by block id and mean nothing for another document.
    m_tableSizeOverrides.clear();
    // Placements waiting for a frame belong to the document being replaced.
    m_frames.clear();
    ++m_editorGeneration;
    m_document = std::make_unique<EditorDocument>(blocks);
    m_composer = std::make_unique<EditComposer>();
    m_composer->addSelectionListener([this] { Q_EMIT formattingStateChanges(); });

    m_editor = std::make_unique<EditPipeline>(*m_document, *m_composer);
    // Handlers, reactions and the paste hook get the same context, so they share the controller's
    // m_frames, which is cleared with every editor.
    const FeatureContext context{m_frames};
    m_editor->requestHandlers() = buildRequestHandlers(readOnlyGuard(), m_extensions, context);
    m_editor->reactions() = buildReactions(m_extensions, context);

    // A new key for each editor keeps a layout set for the previous document from being used with
    // this one. The operations look it up at each call through a weak reference, so a layout set
    // later is found and an expired key gives null.
    m_layoutKey = std::make_shared<DocumentLayoutKey>();
    std::weak_ptr<DocumentLayoutKey> key = m_layoutKey;
    m_operations = std::make_unique<EditOperations>(*m_editor, [key]() -> const DocumentLayout * {
        const auto held = key.lock();
        return held ? held->layout : nullptr;
    });
    if (const EditorFeature::PasteHookFactory *pasteHook = m_extensions.pasteHook())
        m_operations->setPasteHook((*pasteHook)(context));

    m_documentListener = m_document->addChangeListener([this](const DocumentChangeLog &log) { onDocumentChange(log); });
}

// Leaves the editor pointers null, so initializeEditor must follow before the editor is used
// again. A second call finds nothing to do.
void EditorController::dropEditor()
{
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

// Null passes the request on to the other handlers, while a NoOpCommand claims it without effect.
// The state is tested at each request, so a change of read-only mode needs no new editor.
RequestHandler EditorController::readOnlyGuard()
{
    return {QStringLiteral("_readOnlyGuard"), [this](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                // A disposed controller's document must not change either:
                // its last save may still be on its way to the disk.
                if (!isReadOnly() && !m_disposed)
                    return nullptr;
                // Selection, composing, mode and style preference requests still pass, so text in
                // a read-only file can be selected. A request type not listed here is blocked.
                if (request.as<ClearPreferenceStylesRequest>() || request.as<InteractionModeRequest>()
                    || request.as<DropComposingRegionRequest>() || request.as<ComposingRegionRequest>()
                    || request.as<SetSelectionRequest>() || request.as<DropSelectionRequest>())
                    return nullptr;
                return std::make_unique<NoOpCommand>();
            }};
}

void EditorController::onDocumentChange(const DocumentChangeLog &log)
{
    Q_EMIT formattingStateChanges();
    // Set by undo() for steps without a document edit, which must not make the file count as
    // edited.
    if (m_suppressDirty || m_disposed)
        return;
    dropStaleTableSizeOverrides(log);
    m_session->documentEdited();
}

// Sizes are stored by row and column index, so they hold only while the table keeps its shape.
// Widths captured with 3 columns survive typing in a cell, but after a column is inserted the
// count is 4 and the whole entry goes. A deleted block loses its entry too. Listeners hear once,
// after the loop.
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
        if (!table || std::optional<int>(table->rowCount()) != entry->capturedRowCount
            || std::optional<int>(table->columnCount()) != entry->capturedColumnCount) {
            m_tableSizeOverrides.erase(entry);
            removed = true;
        }
    }
    if (removed)
        notifyListeners();
}

// The counts are captured when the first size is set and not refreshed later, as
// dropStaleTableSizeOverrides compares against them. Don't keep the reference across another
// insertion or removal.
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

// The width stays outside the document: no request is submitted, so there is no undo step and the
// session is not told of an edit.
void EditorController::setTableColumnWidth(const QString &tableId, int column, double width)
{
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
    // A block without text has no offset, so the caret goes to its upstream edge.
    const NodePosition start = block->as<TextBlock>() ? NodePosition::text(0) : NodePosition::upstream();
    m_editor->submit(makeRequest(SetSelectionRequest(
        DocSelection::collapsed({id, start}), SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
}

void EditorController::undo()
{
    // Checked here because undo is called on the pipeline directly rather than submitted as a
    // request that the guard would see.
    if (isReadOnly() || m_disposed)
        return;
    const HistoryEntry *last = m_editor->history().lastEntry();
    if (!last)
        return;
    // Read before the undo, which may change the history entry. The flag must be reset even when
    // undo throws, or later edits would never reach the session.
    m_suppressDirty = !last->containsDocumentEdit();
    try {
        m_editor->undo();
    } catch (...) {
        m_suppressDirty = false;
        throw;
    }
    m_suppressDirty = false;
}

void EditorController::redo()
{
    if (isReadOnly() || m_disposed)
        return;
    m_editor->redo();
}

bool EditorController::hasContent() const
{
    // Writes the whole document as Markdown at each call, so the cost grows with its size. Output
    // of only whitespace counts as empty.
    return !documentToMarkdown(*m_document).trimmed().isEmpty();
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
    // Set before the save starts, so that no edit or signal slips in while it runs.
    m_disposed = true;
    // The last save holds the controller until it has written; nobody awaits
    // it, so its failures are only logged.
    [](std::shared_ptr<EditorController> self) -> QCoro::Task<void> {
        // The controller comes in as a parameter, not a capture: parameters live in the coroutine
        // frame, whereas captures would die with the temporary lambda at the first suspension.
        try {
            auto task = self->autosaveTick();
            co_await task;
        } catch (const std::exception &error) {
            qCWarning(lcEditorController) << "Editor controller: the last save failed:" << error.what();
        }
    }(shared_from_this());
    m_session->dispose();
    if (m_document && m_documentListener)
        m_document->removeChangeListener(m_documentListener);
    // Zero tells dropEditor, which the destructor calls later, that the listener is already gone.
    m_documentListener = 0;
    // The document stays (the last save may still serialise it); the read-only
    // guard blocks every edit of a disposed controller.
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- files -------------------------------------------------------------------
//
// Each operation holds the controller until it ends, so that the session's
// snapshots and new documents find the editor. GCC 12 destroys temporaries
// inside a co_await expression twice: every awaited task is a named local.

QCoro::Task<void> EditorController::openFile(QString path, bool readOnly)
{
    auto self = shared_from_this();
    // The path was taken by value, so the coroutine keeps its own copy while suspended.
    auto task = m_session->openFile(path, readOnly);
    co_await task;
}

QCoro::Task<void> EditorController::newFile(QString path)
{
    auto self = shared_from_this();
    auto task = m_session->newFile(path);
    co_await task;
}

QCoro::Task<void> EditorController::closeFile()
{
    auto self = shared_from_this();
    auto task = m_session->closeFile();
    co_await task;
}

QCoro::Task<void> EditorController::saveAs(QString path)
{
    auto self = shared_from_this();
    auto task = m_session->saveAs(path);
    co_await task;
}

QCoro::Task<void> EditorController::saveNow()
{
    auto self = shared_from_this();
    auto task = m_session->saveNow();
    co_await task;
}

QCoro::Task<void> EditorController::autosaveTick()
{
    // Also serves as the last save in dispose(), when m_disposed is already set.
    auto self = shared_from_this();
    auto task = m_session->autosaveTick();
    co_await task;
}

QCoro::Task<ExternalChange> EditorController::checkForExternalChange()
{
    auto self = shared_from_this();
    auto task = m_session->checkForExternalChange();
    co_return co_await task;
}

QCoro::Task<void> EditorController::keepMine()
{
    auto self = shared_from_this();
    auto task = m_session->keepMine();
    co_await task;
}

QCoro::Task<void> EditorController::useDiskVersion()
{
    auto self = shared_from_this();
    auto task = m_session->useDiskVersion();
    co_await task;
}

QCoro::Task<QString> EditorController::keepBoth()
{
    auto self = shared_from_this();
    auto task = m_session->keepBoth();
    co_return co_await task;
}

QCoro::Task<void> EditorController::saveAgain()
{
    auto self = shared_from_this();
    auto task = m_session->saveAgain();
    co_await task;
}

void EditorController::dismissConflict()
{
    m_session->dismissConflict();
}

} // namespace nobrel::editor
