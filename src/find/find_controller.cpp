// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/find_controller.h"

#include "blocks/md_table_cell_position.h"
#include "blocks/md_table_node.h"
#include "controller/editor_controller.h"
#include "find/find_text_index.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

// Keeps the matches of a query in step with the open document, and highlights, steps through and
// replaces them. Most paths meet in `recompute`, which searches, picks the current match, rebuilds
// the spans and signals the change. Edits arrive through a listener bound to one document object;
// the same listener feeds the text index, so a new document has to be bound before the index can
// serve it. `m_indexBuild` marks worker results as stale, and `m_disposed` stops deferred steps
// that arrive late.
FindController::FindController(EditorController &editor, QObject *parent) : QObject(parent), m_editor(&editor)
{
    connect(&editor, &EditorController::changed, this, [this] {
        if (m_disposed)
            return;
        // A load, new file or close builds a new document: watch that one.
        if (!m_listenerToken.expired() && m_boundDocument == &m_editor->document())
            return;
        // The remembered caret names a block of the old document, so it must go before the search
        // below could start from it.
        m_rememberedCaret.reset();
        bindDocument();
        recompute(false);
    });
    connect(&editor, &EditorController::formattingStateChanges, this, [this] {
        if (!m_disposed)
            rememberCaret();
    });
    connect(&editor, &QObject::destroyed, this, [this] {
        // `destroyed` is emitted by the QObject base, when the EditorController part is already
        // gone. With the token dropped first, `dispose` stops at its lock and never calls
        // `m_editor->document()`.
        m_listenerToken.reset();
        dispose();
        m_editor = nullptr;
    });
    bindDocument();
}

FindController::~FindController()
{
    dispose();
}

void FindController::bindDocument()
{
    // The document's own listener list is the only way to hear about edits
    // alone (the controller's ping also fires on selection changes).
    auto &document = const_cast<EditorDocument &>(m_editor->document());
    // The listener number means something only to the document that gave it out. The address alone
    // would not prove that this is the same one, as a new document may stand where the old one
    // did; a live token does.
    if (auto alive = m_listenerToken.lock(); alive && m_boundDocument == &document)
        document.removeChangeListener(m_documentListener);
    // The lambda below carries the lasting strong reference, as the member is weak and this local
    // ends with the function. The token therefore expires once the document lets go of the
    // listener.
    auto token = std::make_shared<int>(0);
    m_listenerToken = token;
    m_boundDocument = &document;
    m_index.reset();
    // Makes a worker still cutting the old texts drop its result. That worker then returns without
    // clearing the flag, so it is cleared here.
    ++m_indexBuild;
    m_indexBuilding = false;
    m_documentListener = document.addChangeListener([this, token](const DocumentChangeLog &log) {
        // The index must hear every edit, also those for which `onDocumentChanged` returns early;
        // a missed one would leave it with old text.
        if (m_index)
            m_index->noteChanges(log);
        onDocumentChanged();
    });
}

void FindController::onDocumentChanged()
{
    if (!m_isOpen || m_recomputeScheduled || m_disposed)
        return;
    m_recomputeScheduled = true;
    // One search for all the edits of this turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the search, so that an edit made from here on can queue the next one.
            m_recomputeScheduled = false;
            if (!m_disposed)
                recompute(false);
        },
        Qt::QueuedConnection);
}

FindResult FindController::search(int maxMatches)
{
    const EditorDocument &document = m_editor->document();
    if (m_query.isEmpty())
        return {};
    // The index hears about edits through the listener on the bound
    // document; without one (the document was just replaced) it could fall
    // behind, so the search reads the document itself.
    if (m_listenerToken.expired() || m_boundDocument != &document) {
        m_index.reset();
        ++m_indexBuild;
        m_indexBuilding = false;
        return findMatches(document, m_query, m_options, maxMatches);
    }
    // No prepared index yet, so it is built here on the calling thread. A worker that finishes
    // later finds `m_index` set and drops its own.
    if (!m_index)
        m_index = std::make_unique<FindTextIndex>(document);
    return findMatches(*m_index, m_query, m_options, maxMatches);
}

// Writes only when there is a selection, so the last caret survives the editor losing its
// selection and `caretKey` can fall back on it.
void FindController::rememberCaret()
{
    if (const OptionalSelection &selection = m_editor->composer().selection())
        m_rememberedCaret = selection->extent;
}

// A key is {block index, row, column, offset}, and `std::array` compares it from left to right,
// which gives document order. Text blocks use 0 for row and column: offset 7 in block 2 is {2, 0,
// 0, 7} and comes before {3, 1, 2, 0}, a cell of block 3.
std::optional<FindController::Key> FindController::caretKey() const
{
    const OptionalSelection &selection = m_editor->composer().selection();
    const std::optional<DocPosition> caret =
        selection ? std::optional<DocPosition>(selection->extent) : m_rememberedCaret;
    if (!caret)
        return std::nullopt;
    // A remembered caret may name a block deleted since; without a key, `recompute` starts from
    // the top of the document.
    const int index = m_editor->document().indexOf(caret->blockId);
    if (index < 0)
        return std::nullopt;
    if (caret->position.isText())
        return Key{index, 0, 0, caret->position.asText().offset};
    if (const auto *cell = cellPositionOf(caret->position))
        return Key{index, cell->row(), cell->column(), cell->offset()};
    return std::nullopt;
}

// The offset is passed separately so that `replaceCurrent` can ask for a place behind the match
// instead of its start.
std::optional<FindController::Key> FindController::keyOf(const FindMatch &match, int offset) const
{
    const int index = m_editor->document().indexOf(match.blockId);
    if (index < 0)
        return std::nullopt;
    return Key{index, match.row.value_or(0), match.column.value_or(0), offset};
}

std::optional<FindMatch> FindController::current() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_matches.size())
        return std::nullopt;
    return m_matches[m_currentIndex];
}

bool FindController::canReplace() const
{
    return !m_disposed && m_isOpen && current().has_value() && !m_editor->isReadOnly();
}

void FindController::recompute(bool reveal, std::optional<Key> anchor)
{
    if (m_disposed)
        return;
    if (!m_isOpen) {
        m_matches.clear();
        m_currentIndex = -1;
        publishSpans();
        notify();
        return;
    }
    // Read before `m_matches` is overwritten, because `current` looks into that list.
    const std::optional<FindMatch> old = current();
    const FindResult result = search(defaultMaxFindMatches);
    m_matches = result.matches;
    m_error = result.error;
    m_tooMany = result.tooMany;

    if (m_matches.isEmpty()) {
        m_currentIndex = -1;
    } else {
        // The old match goes before the caret: when the query grows from `ca` to `cat`, the search
        // goes on from the same start, whereas revealing has moved the selection's extent to the
        // match's end. The block's index is looked up afresh, so the match is followed when blocks
        // are inserted above it; if its block is gone, the caret is used.
        if (!anchor && old)
            anchor = keyOf(*old, old->start);
        if (!anchor)
            anchor = caretKey();
        const Key from = anchor.value_or(Key{0, 0, 0, 0});
        // Stands when no match lies at or after `from`, so the search wraps to the first one.
        m_currentIndex = 0;
        for (int i = 0; i < m_matches.size(); ++i) {
            const std::optional<Key> key = keyOf(m_matches[i], m_matches[i].start);
            if (key && *key >= from) {
                m_currentIndex = i;
                break;
            }
        }
    }
    publishSpans();
    if (reveal)
        revealCurrent();
    notify();
}

void FindController::publishSpans()
{
    m_nodeSpans.clear();
    m_tableSpans.clear();
    // When the bar is closed, the maps stay empty and the signal still goes out, so the view gets
    // to drop its highlights. Spans carry `isCurrent`, so a move of the current match needs this
    // rebuild too.
    if (m_isOpen) {
        for (int i = 0; i < m_matches.size(); ++i) {
            const FindMatch &match = m_matches[i];
            const FindSpan span{match.start, match.end, i == m_currentIndex};
            if (match.isInCell())
                m_tableSpans[match.blockId][{*match.row, *match.column}].append(span);
            else
                m_nodeSpans[match.blockId].append(span);
        }
    }
    Q_EMIT highlightsChanged();
}

DocPosition FindController::positionIn(const FindMatch &match, int offset) const
{
    if (match.isInCell())
        return {match.blockId, cellNodePosition(*match.row, *match.column, offset)};
    return {match.blockId, NodePosition::text(offset)};
}

void FindController::revealCurrent()
{
    const std::optional<FindMatch> match = current();
    if (!match)
        return;
    m_editor->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection{positionIn(*match, match->start), positionIn(*match, match->end)},
                                        SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    // Scroll once the selection has been laid out.
    const DocPosition start = positionIn(*match, match->start);
    // The controller may be destroyed or disposed before the next frame, and the matches may have
    // changed, so the callback holds a guarded pointer and its own copy of the position.
    QPointer<FindController> self(this);
    m_editor->frameScheduler().afterNextFrame([self, start] {
        if (self && !self->m_disposed) {
            // Set before the signal, because receivers read it through `revealPosition()`.
            self->m_revealPosition = start;
            Q_EMIT self->revealRequested();
        }
    });
}

void FindController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void FindController::setVisible(bool visible)
{
    Q_EMIT visibleChanged(visible);
}

void FindController::next()
{
    if (m_disposed || m_matches.isEmpty())
        return;
    const int n = int(m_matches.size());
    // Steps through the last search's list without searching again. With 5 matches, index 4 gives
    // (4 + 1) % 5 = 0.
    m_currentIndex = m_currentIndex < 0 ? 0 : (m_currentIndex + 1) % n;
    publishSpans();
    revealCurrent();
    notify();
}

void FindController::previous()
{
    if (m_disposed || m_matches.isEmpty())
        return;
    const int n = int(m_matches.size());
    // Adding `n` keeps the left side from going negative, as `%` would then give a negative result
    // in C++. With 5 matches, index 0 gives (0 - 1 + 5) % 5 = 4.
    m_currentIndex = m_currentIndex < 0 ? n - 1 : (m_currentIndex - 1 + n) % n;
    publishSpans();
    revealCurrent();
    notify();
}

void FindController::open(const QString &seed, bool withReplace)
{
    if (m_disposed)
        return;
    rememberCaret();
    const bool wasOpen = m_isOpen;
    // Without a current match, `recompute` starts from the caret remembered above. When the bar is
    // already open, the current match stays the starting point.
    if (!wasOpen) {
        m_matches.clear();
        m_currentIndex = -1;
    }
    m_isOpen = true;
    if (!wasOpen)
        setVisible(true);
    if (withReplace)
        m_showReplace = true;
    // An empty seed keeps the query of the last time.
    if (!seed.isEmpty())
        m_query = seed;
    ++m_focusRequests;
    recompute(!m_query.isEmpty());
    // Matters mainly for an empty query, where the search returned before it needed an index. With
    // a query, `recompute` has normally built one, and this returns at once.
    prepareIndex();
}

void FindController::prepareIndex()
{
    if (m_index || m_indexBuilding || m_disposed)
        return;
    const EditorDocument &document = m_editor->document();
    if (m_listenerToken.expired() || m_boundDocument != &document)
        return;
    m_indexBuilding = true;
    // Binding, closing, disposing and a search without the index all move the number on, which
    // makes this run stale.
    const int build = ++m_indexBuild;
    // Blocks are immutable and shared: the worker reads a snapshot of them
    // while the user goes on typing into the document.
    auto snapshot = std::make_shared<const BlockList>(document.blocks());
    using Result = std::shared_ptr<FindTextIndex::Chunks>;
    // The worker holds only the shared snapshot and never `this`, so it can outlive the
    // controller. The watcher is a child, and its connection ends with it.
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, snapshot, build, target = &document] {
        watcher->deleteLater();
        // Must come before the flag is cleared: a newer run may be under way, and the flag is then
        // its own.
        if (build != m_indexBuild)
            return;
        m_indexBuilding = false;
        const Result chunks = watcher->result();
        if (m_disposed || m_index || !m_isOpen || m_listenerToken.expired() || m_boundDocument != target
            || &m_editor->document() != target)
            return;
        // Edits since the snapshot never reached these chunks: only an
        // unchanged document takes them, else the first search reads it.
        const BlockList now = target->blocks();
        // The comparison goes by position, so a moved block counts as a change as well as an added
        // or removed one. The sizes are tested first because this form of `std::equal` reads as
        // many elements of the snapshot as `now` has.
        if (now.size() != snapshot->size() || !std::equal(now.begin(), now.end(), snapshot->begin()))
            return;
        m_index = std::make_unique<FindTextIndex>(*target, std::move(*chunks));
    });
    watcher->setFuture(QtConcurrent::run(
        [snapshot] { return std::make_shared<FindTextIndex::Chunks>(FindTextIndex::cut(*snapshot)); }));
}

void FindController::close()
{
    if (!m_isOpen)
        return;
    // Has to be false before `publishSpans` runs below, which would otherwise fill the maps again.
    m_isOpen = false;
    setVisible(false);
    setFieldFocused(false);
    m_showReplace = false;
    m_matches.clear();
    m_currentIndex = -1;
    // A closed bar searches nothing: give the texts' copy back.
    m_index.reset();
    ++m_indexBuild;
    m_indexBuilding = false;
    publishSpans();
    notify();
}

void FindController::toggleReplace()
{
    m_showReplace = !m_showReplace;
    notify();
}

void FindController::setQuery(const QString &text)
{
    m_query = text;
    // Reveals the match, unlike the search after an edit, which must leave the selection where the
    // user's typing put it.
    recompute(true);
}

void FindController::setOptions(const FindOptions &options)
{
    m_options = options;
    recompute(true);
}

void FindController::setReplacement(const QString &text)
{
    m_replacement = text;
    notify();
}

void FindController::setFieldFocused(bool focused)
{
    if (m_disposed || m_fieldFocused == focused)
        return;
    m_fieldFocused = focused;
    Q_EMIT fieldFocusedChanged(focused);
}

TextReplacement FindController::replacementFor(const FindMatch &match) const
{
    // Captured groups are filled in only for a regex search; otherwise the replacement goes in
    // exactly as typed.
    const QString text = m_options.regex ? expandReplacement(m_replacement, match.groups) : m_replacement;
    return {match.blockId, match.row, match.column, match.start, match.end, text};
}

bool FindController::replaceCurrent()
{
    if (m_disposed || m_editor->isReadOnly())
        return false;
    // An edit may so far have only queued its search, so the offsets are brought up to date before
    // text is cut by them.
    recompute(false);
    const std::optional<FindMatch> match = current();
    if (!match)
        return false;
    const TextReplacement replacement = replacementFor(*match);
    // Just behind the inserted text: a match at 4 to 7 replaced by `horse` gives 4 + 5 = 9. The
    // same offset goes into the key, so replacing `a` by `aa` does not find the new text again.
    const int caret = match->start + int(replacement.text.size());
    const std::optional<Key> blockKey = keyOf(*match, caret);
    m_editor->editor().submit(RequestList{
        makeRequest(ReplaceTextMatchesRequest({replacement})),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(positionIn(*match, caret)),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)),
    });
    // The next match after the inserted text, never one inside it.
    recompute(true, blockKey);
    return true;
}

int FindController::replaceAll()
{
    if (m_disposed || m_editor->isReadOnly())
        return 0;
    recompute(false);
    if (m_matches.isEmpty())
        return 0;
    // The list kept for display may be cut off at its limit; only then is a second search without
    // one needed. The copy also keeps these matches apart from `m_matches`, which the `recompute`
    // at the end rewrites.
    const QVector<FindMatch> all = m_tooMany ? search(unlimitedFindMatches).matches : m_matches;
    if (all.isEmpty())
        return 0;

    QVector<TextReplacement> replacements;
    replacements.reserve(all.size());
    for (const FindMatch &match : all)
        replacements.append(replacementFor(match));

    // The caret goes after the last replacement, shifted by what the earlier
    // replacements in the same block or cell added or took away.
    const FindMatch &last = all.last();
    // The offsets are those of the text before any replacement. In `cat and cat`, with `horse` for
    // `cat`, the last match starts at 8, the earlier one adds 5 - 3 = 2 and the new text 5, so the
    // caret lands at 15, the end of `horse and horse`.
    int caret = last.start;
    for (int i = 0; i + 1 < all.size(); ++i) {
        const FindMatch &match = all[i];
        // Offsets count within one block or one cell, so replacements elsewhere do not shift this
        // caret.
        if (match.blockId == last.blockId && match.row == last.row && match.column == last.column)
            caret += int(replacements[i].text.size()) - (match.end - match.start);
    }
    caret += int(replacements.last().text.size());

    // The caret had to be worked out first, as the replacements are moved away here.
    m_editor->editor().submit(RequestList{
        makeRequest(ReplaceTextMatchesRequest(std::move(replacements))),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(positionIn(last, caret)),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)),
    });
    recompute(false);
    return int(all.size());
}

std::optional<QString> FindController::selectedPlainText() const
{
    if (m_disposed)
        return std::nullopt;
    const OptionalSelection &selection = m_editor->composer().selection();
    if (!selection || selection->isCollapsed() || selection->base.blockId != selection->extent.blockId)
        return std::nullopt;
    const BlockPtr block = m_editor->document().blockById(selection->base.blockId);
    if (!block)
        return std::nullopt;
    QString text;
    // A selection made backwards has its base behind its extent, so the ends are put in order, and
    // then held within the text. For `hello`, 9 and 2 become 2 to 5, which gives `llo`.
    auto between = [](const QString &source, int a, int b) {
        const int from = std::clamp(std::min(a, b), 0, int(source.size()));
        const int to = std::clamp(std::max(a, b), 0, int(source.size()));
        return source.mid(from, to - from);
    };
    const NodePosition &base = selection->base.position;
    const NodePosition &extent = selection->extent.position;
    if (const StyledText *styled = textOf(*block)) {
        if (!base.isText() || !extent.isText())
            return std::nullopt;
        text = between(styled->text(), base.asText().offset, extent.asText().offset);
    } else if (const auto *table = block->as<MdTableNode>()) {
        const auto *a = cellPositionOf(base);
        const auto *b = cellPositionOf(extent);
        if (!a || !b || a->row() != b->row() || a->column() != b->column())
            return std::nullopt;
        const MdTableCell cell = table->cellAt(a->row(), a->column());
        if (!cell)
            return std::nullopt;
        text = between(cell->text().text(), a->offset(), b->offset());
    }
    // A block that is neither text nor a table leaves `text` empty and also ends here.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QVector<FindSpan> FindController::spansForNode(const QString &blockId) const
{
    return m_isOpen ? m_nodeSpans.value(blockId) : QVector<FindSpan>();
}

FindCellSpans FindController::spansForTable(const QString &tableId) const
{
    return m_isOpen ? m_tableSpans.value(tableId) : FindCellSpans();
}

void FindController::dispose()
{
    // Can run more than once: from the editor's `destroyed` signal, from an owner and from the
    // destructor.
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        // The listener captures `this`, so it must be taken off a document that may outlive the
        // controller.
        if (auto alive = m_listenerToken.lock(); alive && m_boundDocument == &m_editor->document())
            const_cast<EditorDocument &>(m_editor->document()).removeChangeListener(m_documentListener);
    }
    m_listenerToken.reset();
    m_index.reset();
    ++m_indexBuild;
    m_indexBuilding = false;
}

} // namespace nobrel::editor
