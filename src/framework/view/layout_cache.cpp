// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/layout_cache.h"
#include "framework/model/nobrel_assert.h"
#include "framework/view/default_components.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace nobrel::framework {

// Keeps one entry for each document block and turns the entries' heights, estimated or measured,
// into vertical positions. A request for a block goes through `component`, which derives a view
// model from styles and builders, builds a new component only when that differs from the stored
// one, lays it out and hands the height to `setHeight`. Positions are running sums, redone lazily
// from the first changed block. Entries, live indices and list numbers all go by block position,
// so they hold only while they match the document: `applyChanges` has to run after a transaction,
// before blocks are asked for again.
LayoutCache::LayoutCache(const EditorDocument &document)
    : m_document(document), m_builders(frameworkComponentBuilders()),
      m_stylesheet(std::make_shared<const Stylesheet>(defaultStylesheet()))
{
    // The stylesheet must be set by now, because `reset` measures its body text. The document is
    // held by reference and must outlive the cache.
    reset();
}

LayoutCache::~LayoutCache() = default;

void LayoutCache::setBuilders(QVector<ComponentBuilderPtr> builders)
{
    m_builders = std::move(builders);
    invalidateAllLayouts();
}

// Null selects the default stylesheet, so `m_stylesheet` is never null and `stylesheet()` can
// dereference it unchecked.
void LayoutCache::setStylesheet(std::shared_ptr<const Stylesheet> stylesheet)
{
    m_stylesheet = stylesheet ? std::move(stylesheet) : std::make_shared<const Stylesheet>(defaultStylesheet());
    invalidateAllLayouts();
}

void LayoutCache::setComponentContext(const ComponentContext &context)
{
    m_context = context;
    invalidateAllLayouts();
}

void LayoutCache::setWidth(qreal width)
{
    width = std::max<qreal>(width, 1);
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    // Heights measured at the old width are still the best estimates there are.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].measured)
            m_entries[i].measured = false;
    }
    // Live components are kept and only laid out at the new width, so a resize builds nothing. The
    // other blocks stay unmeasured until `component` builds them.
    for (const int index : m_live) {
        Entry &entry = m_entries[size_t(index)];
        if (entry.component)
            setHeight(index, entry.component->layout(m_width));
        entry.measured = true;
    }
}

// Drops all layouts and puts every height back to an estimate. Components go first, while `m_live`
// still says where they are; the text metrics are taken before the last loop, because
// `estimateHeight` reads them.
void LayoutCache::invalidateAllLayouts()
{
    for (const int index : m_live)
        m_entries[size_t(index)].component.reset();
    m_live.clear();
    m_ordinals.clear();
    for (Entry &entry : m_entries) {
        entry.viewModel.reset();
        entry.measured = false;
    }
    // Estimates follow the stylesheet's body text.
    const Styles body = m_stylesheet->stylesFor(ParagraphBlock(QString(), StyledText()), nullptr);
    const TextStyle text = body.textStyle();
    const QFontMetricsF metrics(text.font());
    m_estimatedLineHeight = std::max(metrics.height(), text.fontSizeOr(metrics.height()) * text.lineHeight.value_or(1));
    m_estimatedCharWidth = std::max<qreal>(1, metrics.averageCharWidth());
    m_estimatedPadding = body.padding().topOr0() + body.padding().bottomOr0();
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].height = estimateHeight(*m_entries[i].block);
    m_topsValidUpTo = 0;
}

qreal LayoutCache::estimateHeight(const Block &block) const
{
    const StyledText *text = textOf(block);
    if (!text) {
        // A width of 320 gives 180 + 32 = 212; at 600 the cap applies and gives 240 + 32 = 272.
        if (block.kind() == BlockKind::Image)
            return std::min<qreal>(240, m_width * 9 / 16) + 32;
        return m_estimatedLineHeight + m_estimatedPadding;
    }
    // Characters to a line: a width of 600 at 8 per character gives 552 / 8 = 69. Widths under 48
    // would turn negative and are held at one character.
    const qreal perLine = std::max<qreal>(1, (std::min(m_width, qreal(640)) - 48) / m_estimatedCharWidth);
    // Line breaks of a long text are counted in its start and the rest
    // estimated alike: a keystroke in a 2 MB line must not read all of it.
    constexpr int sample = 16384;
    int breaks = int(text->textIn(0, sample).count(QLatin1Char('\n')));
    // Scales the count to the whole text: 100 breaks in the first 16384 of 163840 characters count
    // as 1000. The product is taken in 64 bits because breaks times length can exceed an int.
    if (text->length() > sample)
        breaks = int(qint64(breaks) * text->length() / sample);
    // At 69 per line, 200 characters with 2 breaks make 1 + 2 + 2 = 5 lines. Lines of 24 and a
    // padding of 12 then give 132. An empty text still counts as one line.
    const int lines = 1 + int(text->length() / perLine) + breaks;
    return lines * m_estimatedLineHeight + m_estimatedPadding;
}

LayoutCache::Entry LayoutCache::makeEntry(const BlockPtr &block) const
{
    Entry entry;
    entry.id = block->id();
    entry.block = block;
    entry.height = estimateHeight(*block);
    return entry;
}

// `m_live` holds positions in `m_entries`, so it is used and emptied before the entries go. Width,
// decoration providers and preedit survive a reset.
void LayoutCache::reset()
{
    for (const int index : m_live)
        m_entries[size_t(index)].component.reset();
    m_live.clear();
    m_entries.clear();
    const BlockList blocks = m_document.blocks();
    m_entries.reserve(size_t(blocks.size()));
    for (const BlockPtr &block : blocks)
        m_entries.push_back(makeEntry(block));
    m_indexValid = false;
    invalidateAllLayouts();
}

void LayoutCache::rebuildIndex()
{
    m_indexById.clear();
    m_indexById.reserve(int(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_indexById.insert(m_entries[i].id, int(i));
    m_indexValid = true;
}

int LayoutCache::indexOf(const QString &id) const
{
    // The document's own index is kept for every keystroke; ours is the same
    // while the two are aligned, which `applyChanges` keeps them.
    const int index = m_document.indexOf(id);
    // The id check covers the time between a document change and `applyChanges`: a position that
    // now belongs to another entry answers -1 instead of the wrong block.
    if (index >= 0 && size_t(index) < m_entries.size() && m_entries[size_t(index)].id == id)
        return index;
    return -1;
}

void LayoutCache::dropComponent(int index)
{
    Entry &entry = m_entries[size_t(index)];
    if (!entry.component)
        return;
    entry.component.reset();
    m_live.erase(std::remove(m_live.begin(), m_live.end(), index), m_live.end());
}

void LayoutCache::setListContinuation(std::function<bool(const Block &block)> continuesItem)
{
    m_continuesItem = std::move(continuesItem);
    m_ordinals.clear();
}

void LayoutCache::addDecorationProvider(DecorationProviderPtr provider)
{
    if (!provider)
        return;
    m_decorationProviders.append(std::move(provider));
    markLiveStale();
}

void LayoutCache::removeDecorationProvider(const DecorationProvider *provider)
{
    const auto removed = std::remove_if(m_decorationProviders.begin(), m_decorationProviders.end(),
                                        [provider](const DecorationProviderPtr &p) { return p.get() == provider; });
    if (removed == m_decorationProviders.end())
        return;
    m_decorationProviders.erase(removed, m_decorationProviders.end());
    markLiveStale();
}

QVector<Decoration> LayoutCache::decorationsFor(const Block &block) const
{
    QVector<Decoration> decorations;
    for (const DecorationProviderPtr &provider : m_decorationProviders)
        decorations += provider->decorationsFor(block);
    return decorations;
}

// The old component stays in the entry, so that `component` can pass it to `reuseLayoutOf` on its
// replacement.
void LayoutCache::rebuildComponent(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    Entry &entry = m_entries[size_t(index)];
    // Without a view model to compare with, the next `component` builds anew.
    entry.viewModel.reset();
    entry.viewModelStale = true;
    entry.measured = false;
}

void LayoutCache::restyle()
{
    markLiveStale();
}

// Builds nothing: `component` derives the view model later and keeps the component if the result
// is equal. Blocks without a component need no mark, since they derive a view model anyway.
void LayoutCache::markLiveStale()
{
    for (const int index : m_live)
        m_entries[size_t(index)].viewModelStale = true;
}

void LayoutCache::applyChanges(const DocumentChangeLog &log)
{
    if (log.isEmpty())
        return;
    bool structural = false;
    for (const DocumentEdit &edit : log) {
        if (edit.kind == DocumentEdit::Kind::BlockInserted || edit.kind == DocumentEdit::Kind::BlockRemoved)
            structural = true;
    }
    if (structural || int(m_entries.size()) != m_document.blockCount()) {
        realign();
    } else {
        for (const DocumentEdit &edit : log) {
            const int index = m_document.indexOf(edit.blockId);
            if (index < 0 || size_t(index) >= m_entries.size())
                continue;
            Entry &entry = m_entries[size_t(index)];
            const BlockPtr block = m_document.blockAt(index);
            if (entry.id != edit.blockId) {
                realign();
                break;
            }
            // Several edits of one block all see its present state, so the first does the work and
            // the others stop here.
            if (entry.block == block)
                continue;
            if (edit.kind == DocumentEdit::Kind::BlockReplaced)
                m_ordinals.clear();
            entry.block = block;
            entry.viewModelStale = true;
            // A laid-out block keeps its old height until `component` measures it again; only a
            // block without a component gets a new estimate.
            if (!entry.component) {
                entry.measured = false;
                setHeight(index, estimateHeight(*block));
            }
        }
    }
    // A change can alter its neighbours' view models (list numbers, the
    // spacing of a paragraph after a heading): laid-out blocks check theirs
    // again when they are next painted.
    markLiveStale();
}

// Rebuilds `m_entries` in document order, moving old entries over so that components and measured
// heights survive. When A B C D becomes A C D, C does not match at B, is looked up at 2 and sets
// the cursor to 3, where D matches directly. A new block is not found, leaves the cursor alone and
// gets a fresh entry.
void LayoutCache::realign()
{
    // Walk the document and the old entries side by side; edits are local, so
    // most entries are matched in order and only the rest need a lookup.
    const BlockList blocks = m_document.blocks();
    std::vector<Entry> old = std::move(m_entries);
    m_entries.clear();
    m_entries.reserve(size_t(blocks.size()));
    QHash<QString, int> oldIndex;
    bool oldIndexBuilt = false;
    size_t cursor = 0;
    std::vector<int> live;
    for (const BlockPtr &block : blocks) {
        int from = -1;
        if (cursor < old.size() && old[cursor].id == block->id()) {
            from = int(cursor++);
        } else {
            if (!oldIndexBuilt) {
                for (size_t i = 0; i < old.size(); ++i)
                    oldIndex.insert(old[i].id, int(i));
                oldIndexBuilt = true;
            }
            from = oldIndex.value(block->id(), -1);
            if (from >= 0 && old[size_t(from)].block == nullptr)
                from = -1; // a duplicate id taken already
            if (from >= 0)
                cursor = size_t(from) + 1;
        }
        if (from < 0) {
            m_entries.push_back(makeEntry(block));
            continue;
        }
        Entry entry = std::move(old[size_t(from)]);
        // The cleared block marks the old entry as taken. Entries that are not taken are destroyed
        // with `old` on return, and their components with them.
        old[size_t(from)].block.reset();
        if (entry.block != block) {
            entry.block = block;
            entry.viewModelStale = true;
            if (!entry.component) {
                entry.measured = false;
                entry.height = estimateHeight(*block);
            }
        }
        if (entry.component)
            live.push_back(int(m_entries.size()));
        m_entries.push_back(std::move(entry));
    }
    m_live = std::move(live);
    m_ordinals.clear();
    m_indexValid = false;
    m_topsValidUpTo = 0;
}

// `m_tops[i]` is valid for i up to `m_topsValidUpTo`. A new height moves only the blocks after
// this one, so the tops up to and including `index` stay valid.
void LayoutCache::setHeight(int index, qreal height)
{
    Entry &entry = m_entries[size_t(index)];
    if (entry.height == height)
        return;
    entry.height = height;
    m_topsValidUpTo = std::min(m_topsValidUpTo, index);
}

// Tops are running sums with the total at the end: heights 10, 20, 30 give 0, 10, 30, 60. If the
// middle height becomes 25, work resumes at index 1 and gives 35 and 65.
void LayoutCache::updateTops()
{
    const size_t count = m_entries.size();
    m_tops.resize(count + 1);
    if (m_topsValidUpTo <= 0) {
        m_tops[0] = 0;
        m_topsValidUpTo = 0;
    }
    for (size_t i = size_t(m_topsValidUpTo); i < count; ++i)
        m_tops[i + 1] = m_tops[i] + m_entries[i].height;
    m_topsValidUpTo = int(count);
}

qreal LayoutCache::blockTop(int index)
{
    if (m_topsValidUpTo < index || size_t(m_topsValidUpTo) != m_entries.size())
        updateTops();
    return m_tops[size_t(std::clamp(index, 0, int(m_entries.size())))];
}

qreal LayoutCache::totalHeight()
{
    return blockTop(int(m_entries.size()));
}

int LayoutCache::indexAtY(qreal y)
{
    if (m_entries.empty())
        return -1;
    updateTops();
    // The first block whose bottom lies below y.
    const auto it = std::upper_bound(m_tops.begin() + 1, m_tops.end(), y);
    // With bottoms 10, 30 and 60, y = 10 gives block 1, since a bottom edge belongs to the next
    // block; y = 60 runs off the end and is clamped to block 2.
    const int index = int(it - (m_tops.begin() + 1));
    return std::clamp(index, 0, int(m_entries.size()) - 1);
}

// Finds the first item of the run, or the nearest earlier one whose number is cached, and counts
// on from there. Ordered items at 4 and 6 with a deeper one at 5 get 1 and 2: the deeper item
// neither counts nor ends the run.
int LayoutCache::listOrdinal(int index)
{
    const auto cached = m_ordinals.constFind(index);
    if (cached != m_ordinals.constEnd())
        return *cached;
    // Walk back to the first item of this run at this depth, then number forwards.
    const auto *item = m_document.blockAt(index)->as<ListItemBlock>();
    if (!item)
        return 1;
    const int depth = item->indent();
    const Stylesheet::ListStart &startsList = m_stylesheet->listStart();
    const auto startsListAt = [&](int i) { return startsList && startsList(*m_document.blockAt(i)); };
    int first = index;
    for (int i = index - 1; i >= 0 && !startsListAt(first); --i) {
        const BlockPtr block = m_document.blockAt(i);
        int indent = -1;
        if (const auto *other = block->as<ListItemBlock>()) {
            indent = other->indent();
            // An unordered item at the same depth ends the run, as a task does below, so the
            // numbering after it starts again at 1.
            if (indent == depth && !other->isOrdered())
                break;
        } else if (const auto *task = block->as<TaskBlock>()) {
            indent = task->indent();
            if (indent == depth)
                break;
        } else if (m_continuesItem && m_continuesItem(*block)) {
            continue;
        } else {
            break;
        }
        if (indent < depth)
            break;
        if (indent == depth)
            first = i;
        if (m_ordinals.contains(i) && indent == depth) {
            first = i;
            break;
        }
    }
    int number = m_ordinals.value(first, 1);
    for (int i = first; i <= index; ++i) {
        const auto *other = m_document.blockAt(i)->as<ListItemBlock>();
        if (!other || other->indent() != depth)
            continue;
        m_ordinals.insert(i, number);
        if (i < index)
            ++number;
    }
    return number;
}

ViewModelPtr LayoutCache::deriveViewModel(int index)
{
    const Entry &entry = m_entries[size_t(index)];
    const Block *previous = index > 0 ? m_entries[size_t(index) - 1].block.get() : nullptr;
    const Styles styles = m_stylesheet->stylesFor(*entry.block, previous);
    // List numbers are counted only if a builder calls back for one. `listOrdinal` reads the
    // document rather than the entries, so the two must be aligned here.
    const ViewModelContext context{m_document, index, styles, *m_stylesheet, [this](int i) { return listOrdinal(i); }};
    // The first builder that answers wins, so a special builder has to stand before a general one.
    for (const ComponentBuilderPtr &builder : std::as_const(m_builders)) {
        if (ViewModelPtr viewModel = builder->createViewModel(*entry.block, context)) {
            if (m_decorationProviders.isEmpty())
                return viewModel;
            QVector<Decoration> decorations = decorationsFor(*entry.block);
            if (decorations.isEmpty())
                return viewModel;
            // A builder makes each view model afresh for this call and hands
            // it over whole: nothing else holds it yet, so it is finished here
            // rather than copied, which would need every kind's own copy.
            NOBREL_ASSERT(viewModel.use_count() == 1, return viewModel);
            std::const_pointer_cast<ViewModel>(viewModel)->decorations = std::move(decorations);
            return viewModel;
        }
    }
    return nullptr;
}

std::unique_ptr<BlockComponent> LayoutCache::buildComponent(const ViewModel &viewModel)
{
    for (const ComponentBuilderPtr &builder : std::as_const(m_builders)) {
        if (std::unique_ptr<BlockComponent> component = builder->createComponent(viewModel, m_context)) {
            ++m_componentsBuilt;
            return ContainedComponent::wrapIfContained(std::move(component), viewModel.styles);
        }
    }
    return nullptr;
}

BlockComponent *LayoutCache::existingComponent(int index) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return nullptr;
    const Entry &entry = m_entries[size_t(index)];
    return entry.viewModelStale ? nullptr : entry.component.get();
}

BlockComponent *LayoutCache::component(int index)
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return nullptr;
    Entry &entry = m_entries[size_t(index)];
    if (entry.component && !entry.viewModelStale)
        return entry.component.get();
    ViewModelPtr viewModel = deriveViewModel(index);
    entry.viewModelStale = false;
    // An equal view model leaves component, layout and height as they are. After
    // `rebuildComponent` there is no stored view model, so this test fails and a new component is
    // built.
    if (entry.component && viewModel && entry.viewModel && viewModel->equals(*entry.viewModel))
        return entry.component.get();
    const bool wasLive = entry.component != nullptr;
    entry.viewModel = viewModel;
    std::unique_ptr<BlockComponent> previous = std::move(entry.component);
    entry.component = viewModel ? buildComponent(*viewModel) : nullptr;
    // The block was edited (an invalidated layout leaves no component): the
    // new component may keep what the edit left of the old one's layout.
    if (entry.component && previous)
        entry.component->reuseLayoutOf(*previous);
    previous.reset();
    if (!entry.component) {
        if (wasLive)
            m_live.erase(std::remove(m_live.begin(), m_live.end(), index), m_live.end());
        qWarning("No component builder accepts block %s", qPrintable(entry.id));
        entry.measured = true;
        setHeight(index, 0);
        return nullptr;
    }
    if (!wasLive)
        m_live.push_back(index);
    if (m_preedit && entry.id == m_preeditBlockId)
        entry.component->setPreedit(m_preedit);
    setHeight(index, entry.component->layout(m_width));
    entry.measured = true;
    return entry.component.get();
}

std::pair<int, int> LayoutCache::ensureLaidOut(qreal top, qreal bottom)
{
    if (m_entries.empty())
        return {-1, -1};
    // Measuring changes heights, which moves later blocks into or out of the
    // range; a few rounds settle it.
    int first = -1;
    int last = -1;
    // If block 0 is estimated at 100 but measures 60, a `top` of 80 falls in block 1 in the next
    // round. The limit of four bounds the work when heights do not settle.
    for (int round = 0; round < 4; ++round) {
        first = indexAtY(top);
        bool changed = false;
        int index = first;
        for (; index < int(m_entries.size()); ++index) {
            // `index > first` lets one block be laid out even for an empty range. `blockTop` is
            // asked anew each time, as the block just measured may have moved this one.
            if (blockTop(index) >= bottom && index > first)
                break;
            const bool wasMeasured = m_entries[size_t(index)].measured && m_entries[size_t(index)].component
                                     && !m_entries[size_t(index)].viewModelStale;
            const qreal before = m_entries[size_t(index)].height;
            component(index);
            if (!wasMeasured && m_entries[size_t(index)].height != before)
                changed = true;
        }
        last = index - 1;
        if (!changed)
            break;
    }
    return {first, last};
}

// Entries stay marked as measured, so positions do not shift when components go. A range of (-1,
// -1) keeps none.
void LayoutCache::releaseComponentsOutside(int first, int last)
{
    std::vector<int> keep;
    keep.reserve(m_live.size());
    for (const int index : m_live) {
        if (index >= first && index <= last) {
            keep.push_back(index);
        } else {
            m_entries[size_t(index)].component.reset();
            m_entries[size_t(index)].viewModel.reset();
        }
    }
    m_live = std::move(keep);
}

void LayoutCache::setPreedit(const QString &blockId, const std::optional<PreeditText> &preedit)
{
    // Both fields are set before the loop because `component` reads them for a block it builds
    // now. The block that showed the preedit before is visited too, so that it is cleared there.
    const QString previousId = std::exchange(m_preeditBlockId, preedit ? blockId : QString());
    m_preedit = preedit;
    for (const QString &id : {previousId, blockId}) {
        const int index = indexOf(id);
        if (index < 0)
            continue;
        BlockComponent *target = component(index);
        if (!target)
            continue;
        target->setPreedit(id == m_preeditBlockId ? m_preedit : std::nullopt);
        setHeight(index, target->layout(m_width));
    }
}

} // namespace nobrel::framework
