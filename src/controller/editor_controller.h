// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_cell_position.h"
#include "blocks/table_size_overrides.h"
#include "controller/document_session.h"
#include "extension/editor_feature.h"
#include "framework/edit/edit_composer.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/frame_scheduler.h"
#include "framework/model/editor_document.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class QMimeData;

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::editor {

class MdTableNode;
class EditingCommands;
class CodeBlockHighlightState;

/// Where the view registers its document layout, so that the operations
/// bundle can ask it for line and page movement. The view comes and goes; the
/// key stays with the editor it was made for.
struct DocumentLayoutKey
{
    const framework::DocumentLayout *layout = nullptr;
};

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
/// A thin front: the file, its versions, autosave, conflicts and the serial
/// queue are its `DocumentSession`'s; the editing commands are
/// `EditingCommands` over the current editor. The controller holds the
/// framework objects and joins the two.
///
/// Lifetime: create it with `create`; call `dispose` when the window goes.
/// Each running operation holds the controller alive, so the last save that
/// `dispose` starts still completes after the owner let go.
class EditorController : public QObject, public std::enable_shared_from_this<EditorController>
{
    Q_OBJECT
    struct Private
    {};

public:
    /// A controller over `store` (a `FileDocumentStore` when none is given)
    /// with an empty, untitled document, whose editors hold the framework's
    /// behaviour and the features of `extensions`. The application's full
    /// editor comes from the setup's `createEditorController`.
    static std::shared_ptr<EditorController> create(std::shared_ptr<DocumentStore> store = {},
                                                    EditorExtensions extensions = {});
    explicit EditorController(Private, EditorExtensions extensions);
    ~EditorController() override;

    // --- files -------------------------------------------------------------
    // Each hands over to the `DocumentSession` (documented there) and holds
    // the controller until it ends.

    QCoro::Task<void> openFile(QString path, bool readOnly = false);
    QCoro::Task<void> newFile(QString path);
    QCoro::Task<void> closeFile();
    QCoro::Task<void> saveAs(QString path);
    QCoro::Task<void> saveNow();
    QCoro::Task<void> autosaveTick();
    QCoro::Task<ExternalChange> checkForExternalChange();
    QCoro::Task<void> keepMine();
    QCoro::Task<void> useDiskVersion();
    QCoro::Task<QString> keepBoth();
    void dismissConflict();
    QCoro::Task<void> saveAgain();

    // --- editing -----------------------------------------------------------

    /// Places the caret at the start of block `id` when it exists.
    void goToNode(const QString &id);
    /// Undoes the last history entry unless read-only. Undoing only a
    /// selection change leaves the document clean.
    void undo();
    void redo();

    // --- editing commands (menus and shortcuts) -----------------------------
    // Each hands over to `EditingCommands` (documented there) over the
    // current editor; the controller adds only the system clipboard: `copy`
    // and `cut` put the selection's Markdown there, `paste` reads it.

    void replaceDocumentFromRawText(const QString &text, int offset);
    void toggleBold();
    void toggleItalics();
    void toggleStrikethrough();
    void selectAll();
    void toggleTask();
    void toggleInlineCode();
    /// 0 makes paragraphs, 1 to 6 headings of that level.
    void setHeadingLevel(int level);
    bool canInsertTable() const;
    void insertTable(int rows = 2, int columns = 2);
    /// "left", "center" or "right" for the caret cell's column.
    void alignTableColumn(const QString &alignment);
    bool caretInTable() const;
    void insertTableRow(bool above);
    void insertTableColumn(bool before);
    void deleteTableRow();
    void deleteTableColumn();
    void deleteTable();
    void copy();
    void cut();
    /// Pastes the clipboard: its Markdown, else its HTML made into
    /// Markdown, else its plain text; into code, the plain text as it is. A
    /// paste of `kBackgroundPasteLength` characters or more is read (and
    /// converted) on the thread pool and inserted when it is ready (still
    /// one undo step).
    void paste();
    /// Pastes the clipboard's plain text as paragraphs, reading nothing in
    /// it as Markdown or HTML.
    void pastePlainText();
    /// Pastes `data` (the clipboard's, or what was dropped) as `paste` does.
    void pasteFrom(const QMimeData *data);
    /// Pastes `text` read as Markdown at the selection, as one undo step.
    void pasteMarkdown(const QString &text);
    /// Takes picture data (PNG or JPEG, as a screenshot tool puts it on the
    /// clipboard) that a paste offers without any text. Without one such
    /// data is not pasted.
    using ImagePaste = std::function<void(const QByteArray &bytes)>;
    void setImagePaste(ImagePaste paste) { m_imagePaste = std::move(paste); }
    /// Takes files copied in a file manager (local file addresses only) as
    /// if they were dropped at the caret. Without one their text is pasted.
    using FilesPaste = std::function<void(const QStringList &files)>;
    void setFilesPaste(FilesPaste paste) { m_filesPaste = std::move(paste); }
    static constexpr int kBackgroundPasteLength = 64 * 1024;
    std::optional<QString> selectionToMarkdown() const;
    void linkSelection(const framework::DocSelection &selection, const QString &address);
    /// `title` is the link's title (its tooltip, the ‹"title"› in Markdown); none when empty.
    void applyLink(const QString &linkText, const framework::DocRange &range, const QString &target,
                   const QString &title = {});

    void setTableColumnWidth(const QString &tableId, int column, double width);
    void setTableRowHeight(const QString &tableId, int row, double height);
    const QMap<QString, TableSizeOverrides> &tableSizeOverrides() const { return m_tableSizeOverrides; }

    // --- state -------------------------------------------------------------

    const std::optional<QString> &path() const { return m_session->path(); }
    bool isReadOnly() const { return m_session->isReadOnly(); }
    void setReadOnly(bool readOnly) { m_session->setReadOnly(readOnly); }
    /// Whether saves keep the Markdown of unedited blocks as the file wrote it.
    void setKeepUntouchedMarkdown(bool keep) { m_session->setKeepUntouchedMarkdown(keep); }
    bool isDirty() const { return m_session->isDirty(); }
    /// The note was deleted while open (see `DocumentSession::isNoteGone`).
    bool isNoteGone() const { return m_session->isNoteGone(); }
    /// Another program's change was merged into the unsaved edits.
    bool hasMergedOutsideChange() const { return m_session->hasMergedOutsideChange(); }
    void undoMerge() { m_session->undoMerge(); }
    void acceptMerge() { m_session->acceptMerge(); }
    const std::optional<DocumentVersion> &loadedVersion() const { return m_session->loadedVersion(); }
    const std::optional<QString> &savedMarkdown() const { return m_session->savedMarkdown(); }
    const std::optional<DocumentConflict> &conflict() const { return m_session->conflict(); }
    /// Why the last write failed, until one succeeds (see `DocumentSession`).
    const std::optional<QString> &saveError() const { return m_session->saveError(); }
    bool isDisposed() const { return m_disposed; }
    /// The file side of the open document.
    DocumentSession &session() const { return *m_session; }
    /// What opening the file did about an unfinished save of it (see
    /// `DocumentSession::unfinishedSaveRepair`).
    const UnfinishedSaveRepair &unfinishedSaveRepair() const { return m_session->unfinishedSaveRepair(); }
    /// No file operation is running or waiting.
    bool isIdle() const { return m_session->isIdle(); }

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
    /// The framework objects were replaced (a file was loaded or a new one
    /// started), at once, before anything else of the load is done: whoever
    /// holds the old ones (a view) must let go before the next event.
    void editorReplaced();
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
    EditingCommands commands();
    /// Reads `text` as Markdown on the pool, or converts `html` there when
    /// it is not null (pasting `text` as plain text when that gives nothing).
    QCoro::Task<> pasteInBackground(QString text, QString html);
    void pasteParsed(const QString &text, const framework::BlockList &blocks,
                     const QHash<QString, std::shared_ptr<CodeBlockHighlightState>> &highlighting);
    void pasteHtml(const QString &html, const QString &plainText);
    QMimeData *mimeDataForSelection(const QString &markdown) const;

    void notifyListeners();

    EditorExtensions m_extensions;
    std::shared_ptr<DocumentSession> m_session;
    ImagePaste m_imagePaste;
    FilesPaste m_filesPaste;
    bool m_disposed = false;
    bool m_suppressDirty = false;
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
