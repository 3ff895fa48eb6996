// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The layout cache sits beside the document view: it keeps, for each block
// of the document, its height (measured or estimated) and, for the blocks in
// and near the viewport, the view model and the laid-out component. Blocks
// far from the viewport are never laid out; their heights are estimated from
// their text length and corrected when they are measured.
//
//   LayoutCache cache(document);
//   cache.setWidth(800);
//   cache.ensureLaidOut(scrollY, scrollY + viewportHeight);
//   for (int i = cache.indexAtY(scrollY); ...; ++i)
//       cache.component(i)->paint(painter, context);
//
// View state: nothing here belongs to the document. The cache follows the
// document through `applyChanges` with the change log of each transaction.

#include "framework/model/editor_document.h"
#include "framework/view/component_builder.h"
#include "framework/view/decoration.h"

#include <QHash>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace nobrel::framework {

class LayoutCache
{
public:
    explicit LayoutCache(const EditorDocument &document);
    ~LayoutCache();
    LayoutCache(const LayoutCache &) = delete;
    LayoutCache &operator=(const LayoutCache &) = delete;

    void setBuilders(QVector<ComponentBuilderPtr> builders);
    void setStylesheet(std::shared_ptr<const Stylesheet> stylesheet);
    /// Whether a block that is no list item stands inside the item before it,
    /// so that an ordered list's numbering goes on after it.
    void setListContinuation(std::function<bool(const Block &block)> continuesItem);
    const Stylesheet &stylesheet() const { return *m_stylesheet; }
    void setComponentContext(const ComponentContext &context);

    /// Adds a source of what this view shows over blocks and the document
    /// does not hold (find matches, spelling), after those added before:
    /// its decorations are drawn over theirs. Restyles.
    void addDecorationProvider(DecorationProviderPtr provider);
    /// Removes a provider added before (nothing when it is not there) and restyles.
    void removeDecorationProvider(const DecorationProvider *provider);
    /// The decorations the providers give `block`, in their order.
    QVector<Decoration> decorationsFor(const Block &block) const;
    /// A provider answers differently now: the laid-out blocks derive
    /// their view models again when next asked for, and only those whose
    /// view model changed are laid out again. The caller repaints.
    void restyle();
    /// The width blocks are laid out at; a change measures everything again.
    void setWidth(qreal width);
    qreal width() const { return m_width; }

    /// Follows the document after a transaction: changed blocks are laid out
    /// again, inserted and removed ones added and dropped.
    void applyChanges(const DocumentChangeLog &log);
    /// Forgets everything and starts over from the document.
    void reset();
    /// Builds the component of block `id` again when next asked for, for a
    /// look that depends on something outside the block (manual table
    /// sizes); the new component keeps what it can of the old one's layout.
    void rebuildComponent(const QString &id);

    int blockCount() const { return int(m_entries.size()); }
    /// The id of the block at `index`.
    const QString &blockId(int index) const { return m_entries[size_t(index)].id; }
    /// The index of block `id`, or -1.
    int indexOf(const QString &id) const;
    qreal blockTop(int index);
    qreal blockHeight(int index) const { return m_entries[size_t(index)].height; }
    bool isMeasured(int index) const { return m_entries[size_t(index)].measured; }
    qreal totalHeight();
    /// The block whose vertical extent holds `y` (clamped to the first and last block); -1 when empty.
    int indexAtY(qreal y);

    /// The laid-out component of block `index`, built and measured on demand.
    /// Null only when no builder accepts the block.
    BlockComponent *component(int index);
    /// The component of block `index` when it is laid out already, else null.
    BlockComponent *existingComponent(int index) const;
    /// Lays out every block that overlaps [top, bottom), until the measured
    /// heights stop moving blocks into or out of the range. Answers the first
    /// and last index of the range (-1, -1 when the document is empty).
    std::pair<int, int> ensureLaidOut(qreal top, qreal bottom);
    /// Drops the components of blocks outside [first, last], keeping their heights.
    void releaseComponentsOutside(int first, int last);
    int liveComponentCount() const { return int(m_live.size()); }
    /// How many components were built so far: a keystroke should build only
    /// the component of the block it changed.
    int componentsBuilt() const { return m_componentsBuilt; }

    /// Shows the input method's preedit in block `blockId` (nothing clears
    /// it) and lays the block out again; rebuilt components keep showing it.
    void setPreedit(const QString &blockId, const std::optional<PreeditText> &preedit);

private:
    struct Entry
    {
        QString id;
        BlockPtr block;
        ViewModelPtr viewModel;
        std::unique_ptr<BlockComponent> component;
        qreal height = 0;
        bool measured = false;
        /// The view model may depend on neighbours that changed (list numbers, styles after a heading).
        bool viewModelStale = false;
    };

    Entry makeEntry(const BlockPtr &block) const;
    qreal estimateHeight(const Block &block) const;
    ViewModelPtr deriveViewModel(int index);
    std::unique_ptr<BlockComponent> buildComponent(const ViewModel &viewModel);
    void setHeight(int index, qreal height);
    void dropComponent(int index);
    void realign();
    void invalidateAllLayouts();
    void markLiveStale();
    void updateTops();
    void rebuildIndex();
    int listOrdinal(int index);

    const EditorDocument &m_document;
    QVector<ComponentBuilderPtr> m_builders;
    std::shared_ptr<const Stylesheet> m_stylesheet;
    ComponentContext m_context;
    QVector<DecorationProviderPtr> m_decorationProviders;
    std::function<bool(const Block &)> m_continuesItem;
    qreal m_width = 600;

    std::vector<Entry> m_entries;
    QHash<QString, int> m_indexById;
    bool m_indexValid = false;
    std::vector<qreal> m_tops;
    int m_topsValidUpTo = 0;
    std::vector<int> m_live;
    QHash<int, int> m_ordinals;
    QString m_preeditBlockId;
    std::optional<PreeditText> m_preedit;
    qreal m_estimatedLineHeight = 24;
    qreal m_estimatedCharWidth = 8;
    qreal m_estimatedPadding = 12;
    int m_componentsBuilt = 0;
};

} // namespace nobrel::framework
