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

#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"
#include "base/thread_pool_task.h"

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

} // namespace

BlockList highlightCodeBlocksOnLoad(const BlockList &blocks)
{
    BlockList result = blocks;
    for (BlockPtr &block : result) {
        const auto *paragraph = block->as<ParagraphBlock>();
        if (!paragraph || block->kind() != BlockKind::Paragraph || !paragraph->isCodeBlock())
            continue;
        const StyledText highlighted = highlightCode(paragraph->text().text(),
                                                     paragraph->metadataValue(MarkdownKeys::codeLanguage).toString());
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
{
}

QCoro::Task<DocumentSession::LoadResult> DocumentSession::load(QString path, bool setAsideLeftovers)
{
    auto self = shared_from_this();
    auto store = m_store;
    auto readTask = store->read(path);
    LoadedDocument loaded = co_await readTask;
    if (setAsideLeftovers) {
        auto setAsideTask = store->setAsideUnfinishedSave(path);
        if (std::optional<QString> setAside = co_await setAsideTask)
            m_setAsideUnfinishedSave = setAside;
    }
    // Parsing and colouring a large note takes a while; the blocks are values,
    // so they are built on the thread pool and only wrapped on this thread.
    const QString text = loaded.text;
    auto parseTask = runOnThreadPool([text] { return parseAndHighlight(text); });
    ParsedText parsed = co_await parseTask;
    LoadResult result;
    result.loaded = std::move(loaded);
    result.blocks = std::move(parsed.blocks);
    result.source = std::move(parsed.source);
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
    m_lastWriteFailed = false;
    m_versionAfterFailedWrite.reset();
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
        m_savedMarkdown.reset();
        m_setAsideUnfinishedSave.reset();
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
    const QString path = *m_path;
    auto store = m_store;
    if (!force) {
        auto versionTask = store->versionOf(path);
        const std::optional<DocumentVersion> current = co_await versionTask;
        if (m_loadedVersion && current && *current != *m_loadedVersion && current != m_versionAfterFailedWrite) {
            auto adoptTask = adoptIfUnchanged(path);
            const bool adopted = co_await adoptTask;
            if (!adopted) {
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
        if (m_lastWriteFailed) {
            // The failed write may have left its full text in the sidecar,
            // which would refuse every later save. Our text is newer; the
            // sidecar's is kept under another name, never destroyed.
            auto setAsideTask = store->setAsideUnfinishedSave(path);
            co_await setAsideTask;
        }
        // Collecting the blocks and letting go of them both happen on the
        // pool thread: for a large document each costs more than a frame.
        std::shared_ptr<const MarkdownSource> source = m_keepUntouchedMarkdown ? m_source : nullptr;
        auto serialiseTask = runOnThreadPool([snapshot = std::move(snapshot), source = std::move(source)]() mutable {
            QString markdown = source ? documentToMarkdownKeepingSource(snapshot.toList(), *source)
                                      : documentToMarkdown(snapshot.toList());
            snapshot = BlockSnapshot();
            return markdown;
        });
        const QString markdown = co_await serialiseTask;
        auto writeTask = store->write(path, markdown);
        const DocumentVersion version = co_await writeTask;
        m_lastWriteFailed = false;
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
    m_lastWriteFailed = true;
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
    auto versionTask = store->versionOf(path);
    const std::optional<DocumentVersion> current = co_await versionTask;
    if (!current || !m_loadedVersion || *current == *m_loadedVersion || current == m_versionAfterFailedWrite)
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
        raiseConflict(path);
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
        replaceDocument(path, result.loaded, result.blocks, std::nullopt, result.source);
    });
    co_await queued;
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

void DocumentSession::raiseConflict(const QString &path)
{
    if (m_disposed || m_conflict)
        return;
    setConflict(DocumentConflict{path});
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
