// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "base/serial_queue.h"
#include "framework/model/block_sequence.h"
#include "markdown/markdown_source.h"
#include "storage/autosave_scheduler.h"
#include "storage/document_store.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::editor {

/// The file changed on disk while the window held unsaved edits; the window
/// asks which version wins.
struct DocumentConflict
{
    /// What happened at the path.
    enum class Kind {
        /// Another program wrote other text into the note.
        changed,
        /// The note was replaced by a symbolic link (to `linkTarget`).
        nowALink,
        /// Another file now stands at the path.
        replaced,
    };
    QString path;
    Kind kind = Kind::changed;
    QString linkTarget = {};
    bool operator==(const DocumentConflict &o) const
    {
        return path == o.path && kind == o.kind && linkTarget == o.linkTarget;
    }
};

/// The answer of an external-change check.
enum class ExternalChange {
    none,
    reloaded,
    conflict,
    merged
};

/// Colours the code blocks of freshly loaded blocks: each code block whose
/// highlighted text differs gets a copy with the colours (same id). Pure and
/// thread-safe, so loads run it on the thread pool.
framework::BlockList highlightCodeBlocksOnLoad(const framework::BlockList &blocks);

/// The file side of one open document: its path, the version last seen on
/// disk, the text last written, unsaved changes, the read-only flag, autosave
/// and the conflict when the file changed under unsaved edits.
///
/// Session state, not document state: the blocks belong to the editor that
/// shows them, which the session reaches only through `Editor` (a snapshot
/// to write, new blocks to show after a load).
///
/// Every file operation runs through one serial queue, so loads, writes,
/// checks, resolutions and closes never interleave. File work runs on the
/// thread pool and is awaited: the UI thread never waits for the disk. Each
/// running operation holds the session alive.
class DocumentSession : public QObject, public std::enable_shared_from_this<DocumentSession>
{
    Q_OBJECT
    struct Private
    {};

public:
    /// What the session asks of the editor that shows its document.
    struct Editor
    {
        /// The document's blocks now, for writing; nothing when the editor
        /// is gone (then nothing is written).
        std::function<std::optional<framework::BlockSnapshot>()> snapshot;
        /// Shows `blocks` as a freshly loaded document, with a new history.
        std::function<void(const framework::BlockList &blocks)> replaceBlocks;
        /// Shows `blocks` that keep most of the current ones (a merge), the
        /// caret staying in its text; falls back to `replaceBlocks`.
        std::function<void(const framework::BlockList &blocks)> replaceBlocksKeepingCaret = {};
    };

    /// A session over `store` (a `FileDocumentStore` when none is given) with
    /// no file.
    static std::shared_ptr<DocumentSession> create(std::shared_ptr<DocumentStore> store, Editor editor);
    DocumentSession(Private, std::shared_ptr<DocumentStore> store, Editor editor);

    /// The blocks of an empty, untitled document.
    static framework::BlockList emptyDocumentBlocks();

    /// Saves pending edits, then loads the file at `path`. File-system errors
    /// reach the caller, and the open document stays as it was.
    QCoro::Task<void> openFile(QString path, bool readOnly);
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
    /// Resolves a conflict losing nothing: this window's version goes to a
    /// new file next to the note, "NAME (conflict YYYY-MM-DD HHMM).md" (see
    /// `conflictCopyPath`), then the note's version on disk is loaded.
    /// Answers the copy's path.
    QCoro::Task<QString> keepBoth();
    /// Where `keepBoth` puts this window's version of `path` at `now`: the
    /// first name not taken, counting on with "-2", "-3", … inside the brackets.
    static QString conflictCopyPath(const QString &path, const QDateTime &now);
    /// Hides the conflict; the next save or check raises it again.
    void dismissConflict();
    /// Whether the last check merged another program's change into this
    /// window's unsaved edits (they touched different blocks).
    bool hasMergedOutsideChange() const { return !m_preMergeBlocks.isEmpty(); }
    /// Takes the merge back: the window shows its own version again and the
    /// conflict asks which version wins (the merged text stays on disk).
    void undoMerge();
    /// Forgets the merge (its band was dismissed).
    void acceptMerge();
    /// Writes the document to its path although the note was deleted there
    /// ("Save Again"), and follows the note again.
    QCoro::Task<void> saveAgain();

    /// The document changed: it is dirty and autosave waits for a pause.
    void documentEdited();

    const std::optional<QString> &path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    /// Whether a save copies the Markdown of the blocks not edited since the
    /// file was read as the file wrote it, rather than in the normal form.
    void setKeepUntouchedMarkdown(bool keep) { m_keepUntouchedMarkdown = keep; }
    bool keepsUntouchedMarkdown() const { return m_keepUntouchedMarkdown; }
    /// The Markdown a save writes for `blocks`: with untouched Markdown kept,
    /// the file's own text wherever the blocks are still the ones read.
    QString markdownToWrite(const framework::BlockList &blocks) const;
    /// The blocks of Markdown source the user typed (raw source mode). With
    /// untouched Markdown kept, that text becomes the source saves copy from,
    /// so the file holds it as typed.
    framework::BlockList readTypedSource(const QString &text);
    bool isDirty() const { return m_dirty; }
    const std::optional<DocumentVersion> &loadedVersion() const { return m_loadedVersion; }
    const std::optional<QString> &savedMarkdown() const { return m_savedMarkdown; }
    const std::optional<DocumentConflict> &conflict() const { return m_conflict; }
    /// Why the last write of the document failed (the system's message), kept
    /// until a write succeeds or another file is loaded. Autosave swallows
    /// its failures; this is how the window still learns of them at once.
    const std::optional<QString> &saveError() const { return m_saveError; }
    /// What opening the file found of a save of it that did not finish: a
    /// note completed from its journal, kept copies to show.
    const UnfinishedSaveRepair &unfinishedSaveRepair() const { return m_repair; }
    bool isIdle() const { return m_queue.isIdle(); }
    /// The note was deleted (or moved where it cannot be found) while open.
    /// Saves are refused until "Save Again" or "Save As…": writing it back
    /// unasked would undo the user's deletion, dropping it would lose text.
    bool isNoteGone() const { return m_noteGone; }
    /// The message of a save refused because the note is gone.
    static QString noteGoneMessage();
    bool isDisposed() const { return m_disposed; }

    /// Ends the session: stops autosave, raises nothing more and reaches the
    /// editor no more once running operations end. The caller starts the
    /// last save first.
    void dispose();

Q_SIGNALS:
    /// The file, its path or the read-only flag changed.
    void changed();
    /// A conflict was raised or cleared.
    void conflictChanged();
    /// A write failed, or the first write after a failure succeeded.
    void saveErrorChanged();

private:
    struct LoadResult;
    QCoro::Task<LoadResult> load(QString path, bool repairLeftovers);
    void replaceDocument(const QString &path, const LoadedDocument &loaded, const framework::BlockList &blocks,
                         std::optional<bool> readOnly, std::shared_ptr<const MarkdownSource> source);
    QCoro::Task<void> saveNowQueued();
    QCoro::Task<void> checkAndWrite(bool force);
    /// The first write after the path changed (a new file, Save As), then
    /// the listeners are told, also when it failed.
    QCoro::Task<void> writeToNewPath();
    QCoro::Task<bool> adoptIfUnchanged(QString path);
    QCoro::Task<ExternalChange> checkForExternalChangeQueued();
    void setConflict(std::optional<DocumentConflict> conflict);
    void setSaveError(std::optional<QString> message);
    void raiseConflict(const QString &path, DocumentConflict::Kind kind = DocumentConflict::Kind::changed,
                       const QString &linkTarget = {});
    /// Records which file the path leads to now (after a load or a write).
    QCoro::Task<void> recordIdentity(QString path);
    /// Whether the path still leads to the file that was loaded; raises the
    /// conflict that says why not. A new file that holds the text last saved
    /// is adopted.
    QCoro::Task<bool> pathStillNamesTheNote(QString path);
    /// How a save at the path treats a link there.
    WriteThroughLinks linksForSave() const;
    /// Nothing is at the note's path: follows the note to its new name in
    /// the same folder (answers true), or marks it gone.
    QCoro::Task<bool> followOrMarkGone(QString path);
    void setNoteGone(bool gone);
    enum class MergeOutcome {
        merged,
        /// Both changed the same block, or the note is too large: ask.
        ask,
        /// The window's text changed while the merge was made: try again at
        /// the next save or check.
        later,
    };
    /// Merges another program's `loaded` text into unsaved edits that touch
    /// other blocks, shows and writes the result.
    QCoro::Task<MergeOutcome> mergeOutsideChange(QString path, LoadedDocument loaded);
    void notifyListeners();

    std::shared_ptr<DocumentStore> m_store;
    Editor m_editor;
    AutosaveScheduler m_autosave;
    SerialQueue m_queue;

    std::optional<QString> m_path;
    bool m_readOnly = false;
    bool m_dirty = false;
    std::optional<DocumentVersion> m_loadedVersion;
    /// The file the path led to when it was last loaded or written.
    std::optional<FileIdentity> m_identity;
    bool m_noteGone = false;
    /// This window's blocks just before a merge, for its undo.
    framework::BlockList m_preMergeBlocks;
    std::optional<QString> m_savedMarkdown;
    /// The text the document was read from, and the blocks read from it.
    std::shared_ptr<const MarkdownSource> m_source;
    bool m_keepUntouchedMarkdown = false;
    std::optional<DocumentConflict> m_conflict;
    std::optional<QString> m_saveError;
    bool m_disposed = false;
    /// The file's version right after a write of ours failed part-way. The
    /// file then holds a cut-off text of our own, not another program's
    /// change, so finding this version on disk is no conflict.
    std::optional<DocumentVersion> m_versionAfterFailedWrite;
    UnfinishedSaveRepair m_repair;
};

} // namespace nobrel::editor
