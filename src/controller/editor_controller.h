// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "storage/autosave_scheduler.h"
#include "storage/document_store.h"
#include "extension/editor_feature.h"
#include "blocks/md_table_cell_position.h"
#include "blocks/table_size_overrides.h"
#include "framework/edit/frame_scheduler.h"
#include "base/serial_queue.h"
#include "framework/edit/edit_composer.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/model/editor_document.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace nobrel::editor {

class MdTableNode;

/// The file changed on disk while the window held unsaved edits; the window
/// asks which version wins.
struct DocumentConflict
{
    QString path;
    bool operator==(const DocumentConflict &o) const { return path == o.path; }
};

/// The answer of an external-change check.
enum class ExternalChange { none, reloaded, conflict };

/// Where the view registers its document layout, so that the operations
/// bundle can ask it for line and page movement. The view comes and goes; the
/// key stays with the editor it was made for.
struct DocumentLayoutKey
{
    const framework::DocumentLayout *layout = nullptr;
};

/// Colours the code blocks of freshly loaded blocks: each code block whose
/// highlighted text differs gets a copy with the colours (same id). Pure and
/// thread-safe, so loads run it on the thread pool.
framework::BlockList highlightCodeBlocksOnLoad(const framework::BlockList &blocks);

/// The per-window owner of one open Markdown file: its path, the document,
/// composer and edit pipeline built for it, the read-only flag, unsaved
/// changes, autosave, the file's version on disk and the conflict state when
/// the file changed under unsaved edits.
///
/// Document state: the blocks, the selection and the undo history live in
/// the framework objects, rebuilt on every load, new file and close (the
/// controller announces that with `changed()`). Controller state: the file,
/// its version, `dirty`, the conflict and the table size overrides (column
/// widths are per window, not in the file).
///
/// Every file operation runs through one serial queue, so loads, writes,
/// checks, resolutions and closes never interleave. File work runs on the
/// thread pool and is awaited: the UI thread never waits for the disk.
///
/// Lifetime: create it with `create`; call `dispose` when the window goes.
/// Each running operation holds the controller alive, so the last save that
/// `dispose` starts still completes after the owner let go.
class EditorController : public QObject, public std::enable_shared_from_this<EditorController>
{
    Q_OBJECT
    struct Private
    {
    };

public:
    /// A controller over `store` (a `FileDocumentStore` when none is given)
    /// with an empty, untitled document, whose editors hold the framework's
    /// behaviour and the features of `extensions`. The application's full
    /// editor comes from the setup's `createEditorController`.
    static std::shared_ptr<EditorController> create(std::shared_ptr<DocumentStore> store = {},
                                                    EditorExtensions extensions = {});
    EditorController(Private, std::shared_ptr<DocumentStore> store, EditorExtensions extensions);
    ~EditorController() override;

    // --- files -------------------------------------------------------------

    /// Saves pending edits, then loads the file at `path`. File-system errors
    /// reach the caller, and the open document stays as it was.
    QCoro::Task<void> openFile(QString path, bool readOnly = false);
    /// Saves pending edits, then starts an empty document at `path` and writes
    /// it at once, so that the file exists before any typing.
    QCoro::Task<void> newFile(QString path);
    /// Saves pending edits, then returns to an untitled empty document.
    QCoro::Task<void> closeFile();
    /// Writes the document to `path`, which becomes its file.
    QCoro::Task<void> saveAs(QString path);
    /// Writes pending edits now; errors (also a conflict) reach the caller.
    QCoro::Task<void> saveNow();
    /// What the autosave timer runs: writes pending edits, ignoring
    /// file-system errors (the document stays dirty) and conflicts (already
    /// shown). Other errors pass on.
    QCoro::Task<void> autosaveTick();
    /// Looks at the file on disk: the same text is adopted, another text is
    /// reloaded when there are no unsaved edits, else it is a conflict.
    QCoro::Task<ExternalChange> checkForExternalChange();
    /// Resolves a conflict by writing this window's version over the file.
    QCoro::Task<void> keepMine();
    /// Resolves a conflict by reloading the file, dropping unsaved edits.
    QCoro::Task<void> useDiskVersion();
    /// Hides the conflict; the next save or check raises it again.
    void dismissConflict();

    // --- editing -----------------------------------------------------------

    /// Places the caret at the start of block `id` when it exists.
    void goToNode(const QString &id);
    /// Undoes the last history entry unless read-only. Undoing only a
    /// selection change leaves the document clean.
    void undo();
    void redo();

    // --- editing commands (menus and shortcuts) -----------------------------

    /// Replaces the whole document by `text` read as Markdown, as one undoable
    /// edit, with the caret at the start of the block that holds `offset`.
    void replaceDocumentFromRawText(const QString &text, int offset);

    void toggleBold();
    void toggleItalics();
    void toggleStrikethrough();
    void selectAll();
    /// Turns the caret's paragraph, small heading or list item into an
    /// unchecked task, or a task back into a paragraph.
    void toggleTask();
    /// Inserts an empty two-column table at the selection (in place of an
    /// empty paragraph) with the caret in its first cell.
    void insertTable();
    /// The selection lies in one table and its extent is a cell position.
    bool caretInTable() const;
    void insertTableRow(bool above);
    void insertTableColumn(bool before);
    void deleteTableRow();
    void deleteTableColumn();
    /// Replaces the caret's table by an empty paragraph.
    void deleteTable();

    /// Puts the selection on the clipboard as Markdown.
    void copy();
    /// `copy`, then deletes the selection.
    void cut();
    /// Pastes the clipboard's text read as Markdown; an address pasted over
    /// selected text links it; into a table the text goes into the cells.
    void paste();
    /// The Markdown of the selected part of the document: whole and partial
    /// blocks in order, images and rules left out; nothing without a
    /// selection or when it is a bare caret.
    std::optional<QString> selectionToMarkdown() const;
    /// Links the selected text of one text block to `address`.
    void linkSelection(const framework::DocSelection &selection, const QString &address);
    /// Replaces `range` by `linkText` linked to `target` over all of it.
    void applyLink(const QString &linkText, const framework::DocRange &range, const QString &target);

    void setTableColumnWidth(const QString &tableId, int column, double width);
    void setTableRowHeight(const QString &tableId, int row, double height);
    const QMap<QString, TableSizeOverrides> &tableSizeOverrides() const { return m_tableSizeOverrides; }

    // --- state -------------------------------------------------------------

    const std::optional<QString> &path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool isDirty() const { return m_dirty; }
    const std::optional<DocumentVersion> &loadedVersion() const { return m_loadedVersion; }
    const std::optional<QString> &savedMarkdown() const { return m_savedMarkdown; }
    const std::optional<DocumentConflict> &conflict() const { return m_conflict; }
    /// Why the last write of the document failed (the system's message), kept
    /// until a write succeeds or another file is loaded. Autosave swallows
    /// its failures; this is how the window still learns of them at once.
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool isDisposed() const { return m_disposed; }
    /// The unfinished save of the open file that was found when it was loaded
    /// and moved aside (its full text is kept there), or nothing.
    const std::optional<QString> &setAsideUnfinishedSave() const { return m_setAsideUnfinishedSave; }
    /// No file operation is running or waiting.
    bool isIdle() const { return m_queue.isIdle(); }

    const framework::EditorDocument &document() const { return *m_document; }
    const framework::EditComposer &composer() const { return *m_composer; }
    framework::EditPipeline &editor() { return *m_editor; }
    /// Grows by one each time the document, editor and operations are made
    /// anew (a load, a new file, a close). A view built for an older
    /// generation must be built again: the new objects may even sit at the
    /// addresses of the old ones.
    quint64 editorGeneration() const { return m_editorGeneration; }
    framework::EditOperations &operations() { return *m_operations; }
    const std::shared_ptr<DocumentLayoutKey> &documentLayoutKey() const { return m_layoutKey; }
    /// The features this controller's editors are built with; the screen
    /// builds its views from the same value.
    const EditorExtensions &extensions() const { return m_extensions; }
    /// The frames of the view that shows this editor. Caret placements that
    /// need the geometry of a block that is not laid out yet (a new table row
    /// or column) wait for its next frame; the view reports each frame drawn.
    framework::QueuedFrameScheduler &frameScheduler() { return m_frames; }
    const framework::OptionalSelection &selection() const { return m_composer->selection(); }
    /// The document's Markdown holds more than white space.
    bool hasContent() const;

    /// Ends the controller: starts one last save of pending edits (not
    /// awaited; it still writes), stops autosave, drops the editor and
    /// disconnects every listener.
    void dispose();

Q_SIGNALS:
    /// The loaded file, its path, the read-only flag or the table size
    /// overrides changed; the framework objects may be new ones.
    void changed();
    /// Pinged on every selection change and every document change.
    void formattingStateChanges();
    /// A conflict was raised or cleared.
    void conflictChanged();
    /// A write failed, or the first write after a failure succeeded.
    void saveErrorChanged();

private:
    void initializeEditor(const framework::BlockList &blocks);
    void dropEditor();
    void onDocumentChange(const framework::DocumentChangeLog &log);
    void dropStaleTableSizeOverrides(const framework::DocumentChangeLog &log);
    TableSizeOverrides &tableOverridesFor(const QString &tableId);
    framework::RequestHandler readOnlyGuard();
    framework::BlockPtr caretNode() const;
    std::optional<MdTableCellPosition> caretTableCellPosition() const;
    std::optional<QString> tableSelectionToClipboardText(const MdTableNode &table,
                                                         const framework::DocSelection &selection) const;
    void pasteIntoTable(const MdTableNode &table, const framework::DocSelection &selection, const QString &clipboard);
    void insertClipboardTextIntoTableCell(const QString &tableId, const framework::DocPosition &base,
                                          const framework::DocPosition &extent, const QString &clipboard);

    void setConflict(std::optional<DocumentConflict> conflict);
    void setSaveError(std::optional<QString> message);
    void raiseConflict(const QString &path);
    void notifyListeners();

    QCoro::Task<void> saveNowQueued();
    QCoro::Task<void> checkAndWrite(bool force);
    QCoro::Task<bool> adoptIfUnchanged(QString path);
    QCoro::Task<ExternalChange> checkForExternalChangeQueued();
    void replaceDocument(const QString &path, const LoadedDocument &loaded, const framework::BlockList &blocks,
                         std::optional<bool> readOnly);
    struct LoadResult;
    QCoro::Task<LoadResult> load(QString path, bool setAsideLeftovers);

    std::shared_ptr<DocumentStore> m_store;
    EditorExtensions m_extensions;
    AutosaveScheduler m_autosave;
    SerialQueue m_queue;

    std::optional<QString> m_path;
    bool m_readOnly = false;
    bool m_dirty = false;
    std::optional<DocumentVersion> m_loadedVersion;
    std::optional<QString> m_savedMarkdown;
    std::optional<DocumentConflict> m_conflict;
    std::optional<QString> m_saveError;
    bool m_disposed = false;
    bool m_suppressDirty = false;
    /// The last write failed, so the sidecar may hold its text: the next write
    /// first moves that aside instead of being refused by it.
    bool m_lastWriteFailed = false;
    /// The file's version right after a write of ours failed part-way. The
    /// file then holds a cut-off text of our own, not another program's
    /// change, so finding this version on disk is no conflict.
    std::optional<DocumentVersion> m_versionAfterFailedWrite;
    std::optional<QString> m_setAsideUnfinishedSave;
    QMap<QString, TableSizeOverrides> m_tableSizeOverrides;

    quint64 m_editorGeneration = 0;
    std::unique_ptr<framework::EditorDocument> m_document;
    std::unique_ptr<framework::EditComposer> m_composer;
    std::unique_ptr<framework::EditPipeline> m_editor;
    std::unique_ptr<framework::EditOperations> m_operations;
    std::shared_ptr<DocumentLayoutKey> m_layoutKey;
    framework::QueuedFrameScheduler m_frames;
    framework::EditorDocument::ListenerId m_documentListener = 0;
};

} // namespace nobrel::editor
