// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find_bar/document_overlay.h"

#include "controller/editor_controller.h"
#include "find/find_controller.h"
#include "framework/view/document_view.h"

#include <algorithm>
#include <limits>

namespace nobrel::find_bar {

/// One of the phase's two kinds of decorations, as a provider.
class DocumentOverlayStylePhase::Provider : public framework::DecorationProvider
{
public:
    using Source = QVector<framework::Decoration> (DocumentOverlayStylePhase::*)(const framework::Block &) const;
    // `source` picks which of the phase's two decoration methods this provider forwards to.
    // Nothing is stored here, so each call reflects the phase's state at that moment.
    Provider(const DocumentOverlayStylePhase &phase, Source source) : m_phase(phase), m_source(source) {}
    QVector<framework::Decoration> decorationsFor(const framework::Block &block) const override
    {
        return (m_phase.*m_source)(block);
    }

private:
    // Not owned. The layout cache is handed shared pointers to the providers, so the phase has to
    // take them out of the cache before it dies.
    const DocumentOverlayStylePhase &m_phase;
    Source m_source;
};

DocumentOverlayStylePhase::DocumentOverlayStylePhase(QObject *parent)
    : QObject(parent), m_findProvider(std::make_shared<Provider>(*this, &DocumentOverlayStylePhase::findDecorations)),
      m_linkProvider(std::make_shared<Provider>(*this, &DocumentOverlayStylePhase::selectedLinkDecorations))
{}

DocumentOverlayStylePhase::~DocumentOverlayStylePhase()
{
    // Without this the cache could still call a provider whose phase is gone.
    detach();
}

void DocumentOverlayStylePhase::attach(framework::LayoutCache &cache, std::function<void()> repaint)
{
    // Also repaints the earlier view through its old callback, so this must come before `m_cache`
    // and `m_repaint` are overwritten.
    detach();
    // Kept as a plain pointer, so the cache must still exist when `detach` runs.
    m_cache = &cache;
    m_repaint = std::move(repaint);
    // The find highlights are drawn over the links' colour, as a match in
    // a selected link shows as a match.
    cache.addDecorationProvider(m_linkProvider);
    cache.addDecorationProvider(m_findProvider);
    if (m_repaint)
        m_repaint();
}

void DocumentOverlayStylePhase::attach(framework::DocumentView &view)
{
    // The callback may be called after the view is deleted; the guarded pointer is then null and
    // the repaint is skipped.
    QPointer<framework::DocumentView> target(&view);
    attach(view.layoutCache(), [target] {
        if (target)
            target->viewport()->update();
    });
}

void DocumentOverlayStylePhase::detach()
{
    if (!m_cache)
        return;
    m_cache->removeDecorationProvider(m_findProvider.get());
    m_cache->removeDecorationProvider(m_linkProvider.get());
    // The providers are out by now, so the repaint below shows the blocks without them. The
    // callback is cleared only after this last call.
    m_cache = nullptr;
    if (m_repaint)
        m_repaint();
    m_repaint = {};
}

void DocumentOverlayStylePhase::attachFind(editor::FindController *find)
{
    if (m_find == find)
        return;
    // Drops the previous controller's signal, so that only the current one restyles this view. On
    // the first call the connection is empty and this does nothing.
    disconnect(m_findConnection);
    m_find = find;
    if (find) {
        // The highlights were rebuilt: restyle at once, so the repaint that
        // follows shows them.
        m_findConnection =
            connect(find, &editor::FindController::highlightsChanged, this, &DocumentOverlayStylePhase::restyle);
    }
    // Runs for null too, so the highlights of the former controller disappear.
    restyle();
}

void DocumentOverlayStylePhase::attachEditor(editor::EditorController *editor)
{
    if (m_editor == editor)
        return;
    disconnect(m_editorConnection);
    m_editor = editor;
    m_selectionWasExpanded = false;
    if (editor) {
        m_editorConnection = connect(editor, &editor::EditorController::formattingStateChanges, this,
                                     &DocumentOverlayStylePhase::onSelectionMaybeChanged);
    }
    restyle();
}

void DocumentOverlayStylePhase::onSelectionMaybeChanged()
{
    // This slot is reached only through the connection made in `attachEditor`, which is why
    // `m_editor` is used without a null test.
    const framework::OptionalSelection &selection = m_editor->selection();
    const bool expanded = selection && !selection->isCollapsed();
    // Typing with a caret is by far the most common change: it neither had
    // nor has links to recolour.
    if (!expanded && !m_selectionWasExpanded)
        return;
    // The change from expanded to collapsed still restyles once, to take the colour off the links
    // that were selected; caret moves after that return above.
    m_selectionWasExpanded = expanded;
    restyle();
}

// Answers a half-open range of text offsets. For a selection from offset 2 in block 1 to offset 5
// in block 3, block 1 gets 2 to the end, block 2 gets everything, and block 3 gets 0 to 5.
std::optional<std::pair<int, int>> DocumentOverlayStylePhase::selectionIn(const framework::Block &block) const
{
    if (!m_editor)
        return std::nullopt;
    const framework::OptionalSelection &selection = m_editor->selection();
    if (!selection || selection->isCollapsed())
        return std::nullopt;
    const framework::EditorDocument &document = m_editor->document();
    framework::DocPosition start = selection->base;
    framework::DocPosition end = selection->extent;
    int startIndex = document.indexOf(start.blockId);
    int endIndex = document.indexOf(end.blockId);
    const int index = document.indexOf(block.id());
    if (startIndex < 0 || endIndex < 0 || index < 0)
        return std::nullopt;
    // A position that is not in text has no offset, so the caller says which edge of the block it
    // stands for.
    auto offsetOf = [](const framework::DocPosition &position, int fallback) {
        return position.position.isText() ? position.position.asText().offset : fallback;
    };
    // The base may lie after the extent when the selection was made backwards. Positions and
    // indices are swapped together, as the code below pairs them.
    if (startIndex > endIndex || (startIndex == endIndex && offsetOf(start, 0) > offsetOf(end, 0))) {
        std::swap(start, end);
        std::swap(startIndex, endIndex);
    }
    if (index < startIndex || index > endIndex)
        return std::nullopt;
    // Stands for the end of a block without looking up its length; callers must cut it to the
    // text, and must not add to it.
    constexpr int toTheEnd = std::numeric_limits<int>::max();
    const int from = index == startIndex ? offsetOf(start, 0) : 0;
    const int to = index == endIndex ? offsetOf(end, toTheEnd) : toTheEnd;
    return std::make_pair(from, to);
}

void DocumentOverlayStylePhase::updatePalette(const editor::EditorPalette &palette)
{
    // Compares exactly the four colours that the decoration methods read. A further colour used
    // there has to be added here, or a change to it alone would not show.
    if (m_palette && m_palette->findMatchBackground == palette.findMatchBackground
        && m_palette->findCurrentMatchBackground == palette.findCurrentMatchBackground
        && m_palette->findMatchText == palette.findMatchText && m_palette->selectedLink == palette.selectedLink)
        return;
    m_palette = palette;
    restyle();
}

void DocumentOverlayStylePhase::restyle()
{
    // While detached, the setters only store their values. The providers read them when asked, so
    // controller, editor and palette may be set before or after `attach`.
    if (!m_cache)
        return;
    // Comes before the repaint, so that the view paints from restyled layouts.
    m_cache->restyle();
    if (m_repaint)
        m_repaint();
}

QVector<framework::Decoration> DocumentOverlayStylePhase::findDecorations(const framework::Block &block) const
{
    QVector<framework::Decoration> decorations;
    // `m_find` turns null by itself when the controller is destroyed, which ends the highlights as
    // closing the bar does.
    if (!m_palette || !m_find || !m_find->isOpen())
        return decorations;
    const editor::EditorPalette &palette = *m_palette;
    const auto add = [&](const QVector<editor::FindSpan> &spans, int row, int column) {
        for (const editor::FindSpan &span : spans) {
            framework::TextStyle style;
            style.color = palette.findMatchText;
            style.backgroundColor = span.isCurrent ? palette.findCurrentMatchBackground : palette.findMatchBackground;
            decorations.append({span.start, span.end, style, row, column});
        }
    };
    // Row and column -1 address a block's own text; the table's spans below carry their cell's
    // coordinates. Both lookups are made whatever the kind of block.
    add(m_find->spansForNode(block.id()), -1, -1);
    const editor::FindCellSpans cells = m_find->spansForTable(block.id());
    for (auto it = cells.begin(); it != cells.end(); ++it)
        add(it.value(), it.key().first, it.key().second);
    return decorations;
}

QVector<framework::Decoration> DocumentOverlayStylePhase::selectedLinkDecorations(const framework::Block &block) const
{
    QVector<framework::Decoration> decorations;
    // Only text blocks pass, so links inside table cells get no selection colour here.
    const auto *textBlock = dynamic_cast<const framework::TextBlock *>(&block);
    if (!m_palette || !textBlock)
        return decorations;
    const std::optional<std::pair<int, int>> selected = selectionIn(block);
    if (!selected)
        return decorations;
    framework::TextStyle style;
    style.color = m_palette->selectedLink;
    for (const framework::AttributionSpan &span : textBlock->text().spans()) {
        if (!span.attribution.isLink())
            continue;
        // Link spans end inclusively; decorations exclusively.
        const int from = std::max(span.start, selected->first);
        // A link spanning 4 to 9 under a selection from 6 to 20 gives [6, 10). A link outside the
        // selection ends with `from` at or past `to` and adds nothing.
        const int to = std::min(span.end + 1, selected->second);
        if (from < to)
            decorations.append({from, to, style});
    }
    return decorations;
}

} // namespace nobrel::find_bar
