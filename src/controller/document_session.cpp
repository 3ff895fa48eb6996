// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Loading, saving, autosave, external changes and conflicts. Every
// operation here runs on the serial queue and holds the session (`self`)
// until it ends.
//
// GCC 12 destroys temporaries inside a co_await expression twice, so every
// awaited task is held in a named local first; string literals and braced
// lists are built in plain helpers outside the coroutine bodies.
#include "controller/document_session.h"

#include "blocks/markdown_keys.h"
#include "code_blocks/code_highlighter.h"
#include "controller/markdown_merge.h"

#include "base/thread_pool_task.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace nobrel::editor {

using namespace nobrel::framework;

struct DocumentSession::LoadResult
{
    LoadedDocument loaded;
    BlockList blocks;
    std::shared_ptr<const MarkdownSource> source;
    UnfinishedSaveRepair repair;
    std::optional<FileIdentity> identity;
};

namespace {

/// Parsing a large file leaves the parser's freed memory in the allocator's
/// arenas: for a 6 MB note about half of what the process holds. Handing it
/// back to the system makes an open note cost what its blocks cost.
void releaseFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

struct ParsedText
{
    BlockList blocks;
    /// The text with the blocks read from it, for keeping untouched Markdown
    /// as written; none when the text could not be read as Markdown.
    std::shared_ptr<const MarkdownSource> source;
};

ParsedText parseAndHighlight(const QString &text)
{
    ParsedText parsed;
    auto source = std::make_shared<MarkdownSource>();
    try {
        parsed.blocks = markdownToBlocksWithSource(text, *source);
    } catch (...) {
        source.reset();
        parsed.blocks = safeMarkdownToDocumentWithParser(text).blocks();
    }
    parsed.blocks = highlightCodeBlocksOnLoad(parsed.blocks);
    if (source) {
        // Colouring code changes no Markdown: the coloured blocks count as untouched.
        source->blocks = parsed.blocks;
        parsed.source = std::move(source);
    }
    releaseFreedHeap();
    return parsed;
}

QString unfaithfulSaveMessage()
{
    return QStringLiteral("Nobrel can’t write this note’s Markdown so that it reads back the same, so the file was "
                          "left as it was");
}

} // namespace

BlockList highlightCodeBlocksOnLoad(const BlockList &blocks)
{
    BlockList result = blocks;
    for (BlockPtr &block : result) {
        const auto *paragraph = block->as<ParagraphBlock>();
        if (!paragraph || block->kind() != BlockKind::Paragraph || !paragraph->isCodeBlock())
            continue;
        const StyledText highlighted =
            highlightCode(paragraph->text().text(), paragraph->metadataValue(MarkdownKeys::codeLanguage).toString());
        if (!(highlighted == paragraph->text()))
            block = paragraph->withText(highlighted);
    }
    return result;
}

BlockList DocumentSession::emptyDocumentBlocks()
{
    return safeMarkdownToDocumentWithParser(QString()).blocks();
}

std::shared_ptr<DocumentSession> DocumentSession::create(std::shared_ptr<DocumentStore> store, Editor editor)
{
    return std::make_shared<DocumentSession>(Private{}, std::move(store), std::move(editor));
}

DocumentSession::DocumentSession(Private, std::shared_ptr<DocumentStore> store, Editor editor)
    : m_store(store ? std::move(store) : std::make_shared<FileDocumentStore>()), m_editor(std::move(editor))
{}

QCoro::Task<DocumentSession::LoadResult> DocumentSession::load(QString path, bool repairLeftovers)
{
    auto self = shared_from_this();
    auto store = m_store;
    // Before the read: a save cut off while it rewrote the note is finished
    // first, so that the editor never shows (and then saves) a torn text.
    UnfinishedSaveRepair repair;
    if (repairLeftovers) {
        auto repairTask = store->repairUnfinishedSave(path);
        repair = co_await repairTask;
    }
    auto identityTask = store->identityOf(path);
    const std::optional<FileIdentity> identity = co_await identityTask;
    auto readTask = store->read(path);
    LoadedDocument loaded = co_await readTask;
    // Parsing and colouring a large note takes a while; the blocks are values,
    // so they are built on the thread pool and only wrapped on this thread.
    const QString text = loaded.text;
    auto parseTask = runOnThreadPool([text] { return parseAndHighlight(text); });
    ParsedText parsed = co_await parseTask;
    LoadResult result;
    result.loaded = std::move(loaded);
    result.blocks = std::move(parsed.blocks);
    result.source = std::move(parsed.source);
    result.repair = std::move(repair);
    result.identity = identity;
    co_return result;
}

void DocumentSession::replaceDocument(const QString &path, const LoadedDocument &loaded, const BlockList &blocks,
                                      std::optional<bool> readOnly, std::shared_ptr<const MarkdownSource> source)
{
    m_autosave.cancel();
    m_path = path;
    m_source = std::move(source);
    if (readOnly)
        m_readOnly = *readOnly;
    m_editor.replaceBlocks(blocks);
    m_dirty = false;
    m_versionAfterFailedWrite.reset();
    m_noteGone = false;
    m_preMergeBlocks.clear();
    m_loadedVersion = loaded.version;
    m_savedMarkdown = loaded.text;
    setConflict(std::nullopt);
    setSaveError(std::nullopt);
    notifyListeners();
}

QCoro::Task<void> DocumentSession::openFile(QString path, bool readOnly)
{
    auto self = shared_from_this();
    auto flush = saveNow();
    co_await flush;
    auto queued = m_queue.run<void>([this, path, readOnly]() -> QCoro::Task<void> {
        auto loadTask = load(path, true);
        LoadResult result = co_await loadTask;
        if (m_disposed)
            co_return;
        // Edits made while the file was read belong to the old file.
        if (m_dirty && !m_readOnly) {
            auto writeTask = checkAndWrite(false);
            co_await writeTask;
        }
        if (m_disposed)
            co_return;
        m_repair = result.repair;
        m_identity = result.identity;
        replaceDocument(path, result.loaded, result.blocks, readOnly, result.source);
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::newFile(QString path)
{
    auto self = shared_from_this();
    auto flush = saveNow();
    co_await flush;
    auto queued = m_queue.run<void>([this, path]() -> QCoro::Task<void> {
        if (m_disposed)
            co_return;
        m_autosave.cancel();
        m_path = path;
        m_readOnly = false;
        m_editor.replaceBlocks(emptyDocumentBlocks());
        m_dirty = false;
        m_loadedVersion.reset();
        m_identity.reset();
        m_noteGone = false;
        m_savedMarkdown.reset();
        setConflict(std::nullopt);
        auto writeTask = writeToNewPath();
        co_await writeTask;
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::writeToNewPath()
{
    // The window shows the new path whether or not the first write worked.
    try {
        auto writeTask = checkAndWrite(true);
        co_await writeTask;
    } catch (...) {
        notifyListeners();
        throw;
    }
    notifyListeners();
}

QCoro::Task<void> DocumentSession::closeFile()
{
    auto self = shared_from_this();
    auto flush = saveNow();
    co_await flush;
    auto queued = m_queue.run<void>([this]() -> QCoro::Task<void> {
        if (m_disposed)
            co_return;
        m_autosave.cancel();
        m_path.reset();
        m_readOnly = false;
        m_dirty = false;
        m_loadedVersion.reset();
        m_identity.reset();
        m_noteGone = false;
        m_savedMarkdown.reset();
        m_repair = UnfinishedSaveRepair();
        setConflict(std::nullopt);
        m_editor.replaceBlocks(emptyDocumentBlocks());
        notifyListeners();
        co_return;
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::saveAs(QString path)
{
    auto self = shared_from_this();
    m_autosave.cancel();
    auto queued = m_queue.run<void>([this, path]() -> QCoro::Task<void> {
        if (m_disposed)
            co_return;
        m_path = path;
        m_readOnly = false;
        m_identity.reset();
        m_noteGone = false;
        setConflict(std::nullopt);
        auto writeTask = writeToNewPath();
        co_await writeTask;
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::saveNow()
{
    auto self = shared_from_this();
    std::weak_ptr<DocumentSession> weak = self;
    auto flush = m_autosave.flush([weak]() -> QCoro::Task<void> {
        if (auto held = weak.lock()) {
            auto task = held->saveNowQueued();
            co_await task;
        }
    });
    co_await flush;
}

QCoro::Task<void> DocumentSession::saveNowQueued()
{
    auto self = shared_from_this();
    auto queued = m_queue.run<void>([this]() -> QCoro::Task<void> {
        if (m_dirty && !m_readOnly) {
            auto writeTask = checkAndWrite(false);
            co_await writeTask;
        }
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::autosaveTick()
{
    auto self = shared_from_this();
    try {
        auto task = saveNowQueued();
        co_await task;
    } catch (const FileSystemError &) {
        // The document stays dirty; the next change or an explicit save
        // tries again, and an explicit save reports the error.
    } catch (const DocumentConflictException &) {
        // The conflict is already shown.
    }
}

QCoro::Task<void> DocumentSession::checkAndWrite(bool force)
{
    auto self = shared_from_this();
    if (!m_path)
        co_return;
    QString path = *m_path;
    auto store = m_store;
    if (!force) {
        auto identityTask = pathStillNamesTheNote(path);
        if (!co_await identityTask)
            throw DocumentConflictException(path);
        if (!m_path)
            co_return;
        path = *m_path; // the note may have been followed to its new name
        if (m_noteGone)
            throw FileSystemError(noteGoneMessage(), path, ENOENT);
        auto versionTask = store->versionOf(path);
        const std::optional<DocumentVersion> current = co_await versionTask;
        if (m_loadedVersion && current && *current != *m_loadedVersion && current != m_versionAfterFailedWrite) {
            auto adoptTask = adoptIfUnchanged(path);
            const bool adopted = co_await adoptTask;
            if (!adopted) {
                // Edits of other blocks than the outside change's are merged
                // (and written) without a question.
                std::optional<LoadedDocument> theirs;
                if (!m_conflict) {
                    try {
                        auto readTask = store->read(path);
                        theirs = co_await readTask;
                    } catch (const FileSystemError &) {
                    }
                }
                // A save must end written or asking, so a merge that typing
                // overtook is made again; the third time the user is asked.
                for (int attempt = 0; theirs && attempt < 3; ++attempt) {
                    auto mergeTask = mergeOutsideChange(path, *theirs);
                    const MergeOutcome outcome = co_await mergeTask;
                    if (outcome == MergeOutcome::merged)
                        co_return;
                    if (outcome == MergeOutcome::ask)
                        break;
                }
                raiseConflict(path);
                throw DocumentConflictException(path);
            }
        }
    }
    // The document is a value: the snapshot is serialised on the thread pool
    // while typing goes on. Edits made meanwhile set `dirty` again, so the
    // next save writes them.
    std::optional<BlockSnapshot> held = m_editor.snapshot ? m_editor.snapshot() : std::nullopt;
    if (!held)
        co_return;
    BlockSnapshot snapshot = std::move(*held);
    m_dirty = false;
    std::exception_ptr failure;
    try {
        // Collecting the blocks and letting go of them both happen on the
        // pool thread: for a large document each costs more than a frame.
        auto serialiseTask = runOnThreadPool(
            [snapshot = std::move(snapshot), source = m_source, keep = m_keepUntouchedMarkdown]() mutable {
                MarkdownToSave save = source ? markdownToSave(snapshot.toList(), *source, keep)
                                             : MarkdownToSave{documentToMarkdown(snapshot.toList()), {}};
                snapshot = BlockSnapshot();
                return save;
            });
        const MarkdownToSave save = co_await serialiseTask;
        // The file keeps what it holds rather than a text that would read
        // back as another note; the edits stay in the window, dirty.
        if (!save.markdown)
            throw FileSystemError(unfaithfulSaveMessage(), path);
        const QString markdown = *save.markdown;
        auto writeTask = store->writeWithLinks(path, markdown, linksForSave());
        const DocumentVersion version = co_await writeTask;
        auto recordTask = recordIdentity(path);
        co_await recordTask;
        m_versionAfterFailedWrite.reset();
        m_loadedVersion = version;
        m_savedMarkdown = markdown;
    } catch (const FileSystemError &error) {
        setSaveError(error.message());
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        setSaveError(std::nullopt);
        co_return;
    }
    m_dirty = true;
    // A write that failed part-way may have changed the file; remember how it
    // looks now, so that our own cut-off text is not taken for a conflict.
    try {
        auto versionTask = store->versionOf(path);
        const std::optional<DocumentVersion> after = co_await versionTask;
        if (after != m_loadedVersion)
            m_versionAfterFailedWrite = after;
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

WriteThroughLinks DocumentSession::linksForSave() const
{
    // A note opened through its link keeps being saved through it; one that
    // was a regular file must never follow a link that appeared since. The
    // user's "Keep this window's version" puts a regular file back.
    if (!m_identity || m_identity->isLink)
        return WriteThroughLinks::Follow;
    return m_conflict && m_conflict->kind == DocumentConflict::Kind::nowALink ? WriteThroughLinks::Replace
                                                                              : WriteThroughLinks::Refuse;
}

namespace {

/// Above this size comparing units costs more than a question.
constexpr int maxMergedLength = 8 << 20;

} // namespace

QCoro::Task<DocumentSession::MergeOutcome> DocumentSession::mergeOutsideChange(QString path, LoadedDocument loaded)
{
    auto self = shared_from_this();
    if (!m_savedMarkdown || m_savedMarkdown->size() > maxMergedLength || loaded.text.size() > maxMergedLength)
        co_return MergeOutcome::ask;
    std::optional<BlockSnapshot> held = m_editor.snapshot ? m_editor.snapshot() : std::nullopt;
    if (!held)
        co_return MergeOutcome::ask;
    const BlockList before = held->toList();
    // Serialising, merging and parsing a large note take a while: the pool
    // does them, and the result is shown only if no keystroke came since.
    std::shared_ptr<const MarkdownSource> source = m_keepUntouchedMarkdown ? m_source : nullptr;
    const QString base = *m_savedMarkdown;
    const QString theirs = loaded.text;
    auto mergeTask = runOnThreadPool([before, source, base, theirs]() -> std::optional<ParsedText> {
        const QString mine = source ? documentToMarkdownKeepingSource(before, *source) : documentToMarkdown(before);
        const std::optional<QString> merged = mergeMarkdownUnits(base, mine, theirs);
        if (!merged)
            return std::nullopt;
        return parseAndHighlight(*merged);
    });
    std::optional<ParsedText> parsed = co_await mergeTask;
    if (!parsed)
        co_return MergeOutcome::ask;
    if (m_disposed || m_path != path)
        co_return MergeOutcome::later;
    const std::optional<BlockSnapshot> now = m_editor.snapshot ? m_editor.snapshot() : std::nullopt;
    if (!now || now->toList() != before)
        co_return MergeOutcome::later; // typed meanwhile: the next save merges again
    m_autosave.cancel();
    if (m_editor.replaceBlocksKeepingCaret)
        m_editor.replaceBlocksKeepingCaret(parsed->blocks);
    else
        m_editor.replaceBlocks(parsed->blocks);
    m_source = std::move(parsed->source);
    m_preMergeBlocks = before;
    m_loadedVersion = loaded.version;
    m_savedMarkdown = loaded.text;
    m_dirty = true; // the merged text is still to be written
    notifyListeners();
    try {
        auto writeTask = checkAndWrite(false);
        co_await writeTask;
    } catch (const FileSystemError &) {
        // Still dirty: autosave and the save notice take it from here.
    } catch (const DocumentConflictException &) {
        // Changed again meanwhile: the conflict is raised and asks.
    }
    co_return MergeOutcome::merged;
}

void DocumentSession::undoMerge()
{
    if (m_disposed || m_preMergeBlocks.isEmpty() || !m_path)
        return;
    const BlockList before = std::move(m_preMergeBlocks);
    m_preMergeBlocks.clear();
    m_editor.replaceBlocks(before);
    m_dirty = true;
    notifyListeners();
    raiseConflict(*m_path);
}

void DocumentSession::acceptMerge()
{
    if (m_preMergeBlocks.isEmpty())
        return;
    m_preMergeBlocks.clear();
    notifyListeners();
}

QString DocumentSession::noteGoneMessage()
{
    return QStringLiteral("The note was deleted");
}

void DocumentSession::setNoteGone(bool gone)
{
    if (m_noteGone == gone)
        return;
    m_noteGone = gone;
    notifyListeners();
}

QCoro::Task<bool> DocumentSession::followOrMarkGone(QString path)
{
    auto self = shared_from_this();
    if (!m_identity) {
        setNoteGone(true);
        co_return false;
    }
    auto store = m_store;
    auto locateTask = store->locate(path, *m_identity);
    const std::optional<QString> moved = co_await locateTask;
    if (m_disposed || m_path != path)
        co_return false;
    if (!moved) {
        // A folder that went away is a failing save, not a deleted note:
        // the save says so with the system's message and tries again later.
        auto folderTask = store->versionOf(QFileInfo(path).path());
        const std::optional<DocumentVersion> folder = co_await folderTask;
        if (!folder || m_disposed || m_path != path)
            co_return false;
    }
    if (moved && *moved != path) {
        // Renamed in its folder by another program: the window follows, so
        // that its title and later saves name the note where it is now.
        m_path = *moved;
        m_noteGone = false;
        notifyListeners();
        co_return true;
    }
    setNoteGone(true);
    co_return false;
}

QCoro::Task<void> DocumentSession::saveAgain()
{
    auto self = shared_from_this();
    m_autosave.cancel();
    auto queued = m_queue.run<void>([this]() -> QCoro::Task<void> {
        if (m_disposed || !m_path)
            co_return;
        auto writeTask = checkAndWrite(true);
        co_await writeTask;
        setNoteGone(false);
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::recordIdentity(QString path)
{
    auto self = shared_from_this();
    auto store = m_store;
    try {
        auto identityTask = store->identityOf(path);
        const std::optional<FileIdentity> identity = co_await identityTask;
        if (m_path == path)
            m_identity = identity;
    } catch (...) {
        // Not knowing only means the next save cannot compare.
    }
}

QCoro::Task<bool> DocumentSession::pathStillNamesTheNote(QString path)
{
    auto self = shared_from_this();
    if (!m_identity)
        co_return true;
    auto store = m_store;
    auto identityTask = store->identityOf(path);
    const std::optional<FileIdentity> current = co_await identityTask;
    if (!current) {
        auto followTask = followOrMarkGone(path);
        co_await followTask;
        co_return true;
    }
    setNoteGone(false);
    if (current->isLink && !m_identity->isLink) {
        raiseConflict(path, DocumentConflict::Kind::nowALink, current->linkTarget);
        co_return false;
    }
    if (current->sameFile(*m_identity))
        co_return true;
    // Another file at the path. Holding the text last saved, it is the note
    // as another program rewrote it (by a rename over it); anything else
    // is not ours to overwrite unasked.
    auto adoptTask = adoptIfUnchanged(path);
    if (co_await adoptTask) {
        m_identity = current;
        co_return true;
    }
    raiseConflict(path, DocumentConflict::Kind::replaced);
    co_return false;
}

QCoro::Task<bool> DocumentSession::adoptIfUnchanged(QString path)
{
    auto self = shared_from_this();
    auto store = m_store;
    std::optional<LoadedDocument> loaded;
    try {
        auto readTask = store->read(path);
        loaded = co_await readTask;
    } catch (const FileSystemError &) {
        co_return false;
    }
    if (!m_savedMarkdown || loaded->text != *m_savedMarkdown)
        co_return false;
    m_loadedVersion = loaded->version;
    co_return true;
}

QCoro::Task<ExternalChange> DocumentSession::checkForExternalChange()
{
    auto self = shared_from_this();
    auto queued = m_queue.run<ExternalChange>([this]() { return checkForExternalChangeQueued(); });
    co_return co_await queued;
}

QCoro::Task<ExternalChange> DocumentSession::checkForExternalChangeQueued()
{
    auto self = shared_from_this();
    if (m_disposed || !m_path || !m_loadedVersion)
        co_return ExternalChange::none;
    const QString path = *m_path;
    auto store = m_store;
    if (m_identity && !m_identity->isLink) {
        auto identityTask = store->identityOf(path);
        const std::optional<FileIdentity> identity = co_await identityTask;
        if (identity && identity->isLink) {
            // Never show (and then save into) another file that a link put
            // in the note's place, unasked.
            raiseConflict(path, DocumentConflict::Kind::nowALink, identity->linkTarget);
            co_return ExternalChange::conflict;
        }
    }
    auto versionTask = store->versionOf(path);
    const std::optional<DocumentVersion> current = co_await versionTask;
    if (!current) {
        auto followTask = followOrMarkGone(path);
        co_await followTask;
        co_return ExternalChange::none;
    }
    setNoteGone(false);
    if (!m_loadedVersion || *current == *m_loadedVersion || current == m_versionAfterFailedWrite)
        co_return ExternalChange::none;
    auto readTask = store->read(path);
    const LoadedDocument loaded = co_await readTask;
    if (m_disposed || m_path != path)
        co_return ExternalChange::none;
    if (m_savedMarkdown && loaded.text == *m_savedMarkdown) {
        m_loadedVersion = loaded.version;
        co_return ExternalChange::none;
    }
    if (m_dirty) {
        auto identityTask = store->identityOf(path);
        const std::optional<FileIdentity> identity = co_await identityTask;
        const bool replaced = identity && m_identity && !identity->sameFile(*m_identity);
        if (!replaced && !m_conflict) {
            auto mergeTask = mergeOutsideChange(path, loaded);
            const MergeOutcome outcome = co_await mergeTask;
            if (outcome == MergeOutcome::merged)
                co_return ExternalChange::merged;
            if (outcome == MergeOutcome::later)
                co_return ExternalChange::none;
        }
        raiseConflict(path, replaced ? DocumentConflict::Kind::replaced : DocumentConflict::Kind::changed);
        co_return ExternalChange::conflict;
    }
    const QString text = loaded.text;
    auto parseTask = runOnThreadPool([text] { return parseAndHighlight(text); });
    ParsedText parsed = co_await parseTask;
    const BlockList blocks = std::move(parsed.blocks);
    // Typing may have started while the text was parsed.
    if (m_disposed || m_path != path)
        co_return ExternalChange::none;
    if (m_dirty) {
        raiseConflict(path);
        co_return ExternalChange::conflict;
    }
    replaceDocument(path, loaded, blocks, std::nullopt, std::move(parsed.source));
    auto recordTask = recordIdentity(path);
    co_await recordTask;
    co_return ExternalChange::reloaded;
}

QCoro::Task<void> DocumentSession::keepMine()
{
    auto self = shared_from_this();
    auto queued = m_queue.run<void>([this]() -> QCoro::Task<void> {
        auto writeTask = checkAndWrite(true);
        co_await writeTask;
        if (!m_disposed)
            setConflict(std::nullopt);
    });
    co_await queued;
}

QCoro::Task<void> DocumentSession::useDiskVersion()
{
    auto self = shared_from_this();
    auto queued = m_queue.run<void>([this]() -> QCoro::Task<void> {
        if (m_disposed || !m_path)
            co_return;
        const QString path = *m_path;
        auto loadTask = load(path, false);
        LoadResult result = co_await loadTask;
        if (m_disposed || m_path != path)
            co_return;
        m_identity = result.identity;
        replaceDocument(path, result.loaded, result.blocks, std::nullopt, result.source);
    });
    co_await queued;
}

QString DocumentSession::conflictCopyPath(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem =
        info.completeBaseName() + QStringLiteral(" (conflict ") + now.toString(QStringLiteral("yyyy-MM-dd HHmm"));
    for (int attempt = 1;; ++attempt) {
        const QString name =
            stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QLatin1Char(')') + suffix;
        const QString candidate = info.dir().filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QCoro::Task<QString> DocumentSession::keepBoth()
{
    auto self = shared_from_this();
    auto queued = m_queue.run<QString>([this]() -> QCoro::Task<QString> {
        if (m_disposed || !m_path)
            co_return QString();
        const QString path = *m_path;
        std::optional<BlockSnapshot> held = m_editor.snapshot ? m_editor.snapshot() : std::nullopt;
        if (!held)
            co_return QString();
        auto serialiseTask = runOnThreadPool([snapshot = std::move(*held)]() mutable {
            QString markdown = documentToMarkdown(snapshot.toList());
            snapshot = BlockSnapshot();
            return markdown;
        });
        const QString markdown = co_await serialiseTask;
        const QString copy = conflictCopyPath(path, QDateTime::currentDateTime());
        auto store = m_store;
        auto writeTask = store->writeWithLinks(copy, markdown, WriteThroughLinks::Refuse);
        co_await writeTask;
        // Only once this window's version is safe does the window take the disk's.
        auto loadTask = load(path, false);
        LoadResult result = co_await loadTask;
        if (!m_disposed && m_path == path) {
            m_identity = result.identity;
            replaceDocument(path, result.loaded, result.blocks, std::nullopt, result.source);
        }
        co_return copy;
    });
    co_return co_await queued;
}

QString DocumentSession::markdownToWrite(const BlockList &blocks) const
{
    return m_keepUntouchedMarkdown && m_source ? documentToMarkdownKeepingSource(blocks, *m_source)
                                               : documentToMarkdown(blocks);
}

BlockList DocumentSession::readTypedSource(const QString &text)
{
    if (!m_keepUntouchedMarkdown)
        return highlightCodeBlocksOnLoad(safeMarkdownToDocumentWithParser(text).blocks());
    ParsedText parsed = parseAndHighlight(text);
    m_source = std::move(parsed.source);
    return parsed.blocks;
}

void DocumentSession::documentEdited()
{
    if (m_disposed)
        return;
    m_dirty = true;
    std::weak_ptr<DocumentSession> weak = weak_from_this();
    m_autosave.schedule([weak]() -> QCoro::Task<void> {
        // The scheduler belongs to the session, so the timer cannot fire
        // after it is gone; the weak pointer only avoids a cycle.
        if (auto self = weak.lock()) {
            auto task = self->autosaveTick();
            co_await task;
        }
    });
}

void DocumentSession::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    notifyListeners();
}

void DocumentSession::setConflict(std::optional<DocumentConflict> conflict)
{
    if (m_conflict == conflict)
        return;
    m_conflict = std::move(conflict);
    if (!m_disposed)
        Q_EMIT conflictChanged();
}

void DocumentSession::setSaveError(std::optional<QString> message)
{
    if (m_saveError == message)
        return;
    m_saveError = std::move(message);
    if (!m_disposed)
        Q_EMIT saveErrorChanged();
}

void DocumentSession::raiseConflict(const QString &path, DocumentConflict::Kind kind, const QString &linkTarget)
{
    if (m_disposed || m_conflict)
        return;
    setConflict(DocumentConflict{path, kind, linkTarget});
}

void DocumentSession::dismissConflict()
{
    if (m_disposed)
        return;
    setConflict(std::nullopt);
}

void DocumentSession::notifyListeners()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void DocumentSession::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_autosave.dispose();
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace nobrel::editor
