// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find_bar/document_overlay.h"

#include "code_blocks/code_block_component.h"
#include "controller/editor_controller.h"
#include "theme/selected_link_color.h"
#include "find/find_controller.h"
#include "find/find_highlights.h"
#include "framework/view/document_view.h"
#include "tables/md_table_component.h"

#include <limits>
#include <typeinfo>

namespace nobrel::find_bar {

namespace {

/// A copy of a text view model of exactly type T with its links inside
/// `selected` recoloured, then its matches highlighted.
template<typename T>
framework::ViewModelPtr decoratedCopy(const framework::ViewModel &viewModel,
                                      const std::optional<std::pair<int, int>> &selected,
                                      const QVector<editor::FindSpan> &spans, const editor::EditorPalette &palette)
{
    // The cast is unchecked, so the caller must have matched the model's dynamic type to T first.
    // Changes go into the copy, leaving the model that was passed in untouched.
    auto copy = std::make_shared<T>(static_cast<const T &>(viewModel));
    if (selected)
        copy->text = editor::withSelectedLinkColor(copy->text, selected->first, selected->second, palette.selectedLink);
    // Links are recoloured before this step so that the highlighter works on the recoloured text.
    // A block with only a selection keeps its own inline styler.
    if (!spans.isEmpty()) {
        copy->text = editor::withFindHighlights(copy->text, spans, palette);
        copy->inlineTextStyler = editor::withFindHighlightStyles(copy->inlineTextStyler, palette);
    }
    return copy;
}

} // namespace

DocumentOverlayStylePhase::DocumentOverlayStylePhase(QObject *parent) : QObject(parent) {}

// The decoration installed by `attach` captures `this`, so it has to be taken out of the cache
// before this object goes away.
DocumentOverlayStylePhase::~DocumentOverlayStylePhase()
{
    detach();
}

void DocumentOverlayStylePhase::attach(framework::LayoutCache &cache, std::function<void()> repaint)
{
    // Must run before the members below are overwritten: it clears the decoration of the previous
    // cache and repaints the previous view through the old callback.
    detach();
    // Held as a plain pointer: the cache has to stay alive until `detach` or the next `attach`.
    m_cache = &cache;
    m_repaint = std::move(repaint);
    cache.setViewModelDecoration(
        [this](const framework::Block &block, framework::ViewModelPtr viewModel) {
            return decorate(block, std::move(viewModel));
        });
    if (m_repaint)
        m_repaint();
}

void DocumentOverlayStylePhase::attach(framework::DocumentView &view)
{
    // The stored callback can outlive the view, so it checks a guarded pointer at each call
    // instead of capturing the reference.
    QPointer<framework::DocumentView> target(&view);
    attach(view.layoutCache(), [target] {
        if (target)
            target->viewport()->update();
    });
}

// Does nothing when not attached, so it may be called repeatedly. The find controller, the editor
// and the palette are kept and apply again after the next `attach`.
void DocumentOverlayStylePhase::detach()
{
    if (!m_cache)
        return;
    m_cache->setViewModelDecoration({});
    m_cache = nullptr;
    // One last repaint, after the decoration is gone, takes the old highlights off the screen;
    // only then is the callback dropped.
    if (m_repaint)
        m_repaint();
    m_repaint = {};
}

void DocumentOverlayStylePhase::attachFind(editor::FindController *find)
{
    if (m_find == find)
        return;
    // Cuts the link to the earlier controller, which would otherwise keep triggering restyles
    // here. Disconnecting an empty connection on the first call is harmless.
    disconnect(m_findConnection);
    m_find = find;
    if (find) {
        // The highlights were rebuilt: restyle at once, so the repaint that
        // follows shows them.
        m_findConnection = connect(find, &editor::FindController::highlightsChanged, this,
                                   &DocumentOverlayStylePhase::restyle);
    }
    // Runs for null too, so that the highlights of the earlier controller disappear.
    restyle();
}

void DocumentOverlayStylePhase::attachEditor(editor::EditorController *editor)
{
    if (m_editor == editor)
        return;
    disconnect(m_editorConnection);
    m_editor = editor;
    // The flag described the previous editor's selection; the new editor starts as if it had none
    // expanded.
    m_selectionWasExpanded = false;
    if (editor) {
        m_editorConnection = connect(editor, &editor::EditorController::formattingStateChanges, this,
                                     &DocumentOverlayStylePhase::onSelectionMaybeChanged);
    }
    // A selection that already exists in the new editor is coloured at once, without waiting for
    // its next change.
    restyle();
}

// Restyles while the selection is expanded and once more when it collapses, which takes the link
// colour away again. From collapsed to collapsed it does nothing.
void DocumentOverlayStylePhase::onSelectionMaybeChanged()
{
    const framework::OptionalSelection &selection = m_editor->selection();
    const bool expanded = selection && !selection->isCollapsed();
    // Typing with a caret is by far the most common change: it neither had
    // nor has links to recolour.
    if (!expanded && !m_selectionWasExpanded)
        return;
    m_selectionWasExpanded = expanded;
    restyle();
}

// Gives the selected offsets in `block`, end exclusive. Example: base at offset 3 of block 4 and
// extent at offset 7 of block 2 are swapped first; then block 2 yields 7 to the end, block 3
// yields 0 to the end, block 4 yields 0 to 3, and other blocks yield none.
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
    // A negative index means the document does not hold that block, so no range can be worked out.
    if (startIndex < 0 || endIndex < 0 || index < 0)
        return std::nullopt;
    // A position that is not a text position has no offset; the caller chooses whether it counts
    // as the start or the end of the block.
    auto offsetOf = [](const framework::DocPosition &position, int fallback) {
        return position.position.isText() ? position.position.asText().offset : fallback;
    };
    // Base and extent follow the direction in which the selection was made. The order is settled
    // by block index, then by offset within one block.
    if (startIndex > endIndex
        || (startIndex == endIndex && offsetOf(start, 0) > offsetOf(end, 0))) {
        std::swap(start, end);
        std::swap(startIndex, endIndex);
    }
    if (index < startIndex || index > endIndex)
        return std::nullopt;
    // Stands for the end of the text, so the block's length need not be known here.
    constexpr int toTheEnd = std::numeric_limits<int>::max();
    const int from = index == startIndex ? offsetOf(start, 0) : 0;
    const int to = index == endIndex ? offsetOf(end, toTheEnd) : toTheEnd;
    return std::make_pair(from, to);
}

void DocumentOverlayStylePhase::updatePalette(const editor::EditorPalette &palette)
{
    if (m_palette && m_palette->findMatchBackground == palette.findMatchBackground
        && m_palette->findCurrentMatchBackground == palette.findCurrentMatchBackground
        && m_palette->findMatchText == palette.findMatchText)
        return;
    m_palette = palette;
    restyle();
}

// The cache is restyled before the repaint is requested, so that the paint finds the new view
// models. Without a cache there is nothing to refresh; state set before `attach` is picked up when
// `decorate` runs.
void DocumentOverlayStylePhase::restyle()
{
    if (!m_cache)
        return;
    m_cache->restyle();
    if (m_repaint)
        m_repaint();
}

framework::ViewModelPtr DocumentOverlayStylePhase::decorate(const framework::Block &block,
                                                            framework::ViewModelPtr viewModel) const
{
    // Until `updatePalette` has supplied colours, view models pass through as they are.
    if (!viewModel || !m_palette)
        return viewModel;
    // A closed find paints nothing even though its controller stays attached.
    const bool finding = m_find && m_find->isOpen();
    const editor::EditorPalette &palette = *m_palette;
    const framework::ViewModel &model = *viewModel;
    // Tables keep their text per cell, so they take their own path. Only find matches are applied
    // to them; the selection is not looked at.
    if (const auto *table = dynamic_cast<const editor::MdTableComponentViewModel *>(&model)) {
        if (!finding)
            return viewModel;
        const editor::FindCellSpans cells = m_find->spansForTable(block.id());
        if (cells.isEmpty())
            return viewModel;
        auto copy = std::make_shared<editor::MdTableComponentViewModel>(*table);
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const auto [row, column] = it.key();
            // Spans for a cell beyond the copied grid are dropped instead of indexing past its
            // end.
            if (row < copy->cells.size() && column < copy->cells[row].size())
                copy->cells[row][column] = editor::withFindHighlights(copy->cells[row][column], it.value(), palette);
        }
        copy->inlineTextStyler = editor::withFindHighlightStyles(copy->inlineTextStyler, palette);
        return copy;
    }
    if (!dynamic_cast<const framework::TextViewModel *>(&model))
        return viewModel;
    const QVector<editor::FindSpan> spans = finding ? m_find->spansForNode(block.id()) : QVector<editor::FindSpan>();
    const std::optional<std::pair<int, int>> selected = selectionIn(block);
    // With nothing to paint the original pointer is returned, which saves the copy.
    if (spans.isEmpty() && !selected)
        return viewModel;
    // View models are values without a copy of their own: copy the exact
    // kind, so that nothing a component reads is cut away.
    const std::type_info &kind = typeid(model);
    if (kind == typeid(editor::CodeBlockComponentViewModel))
        return decoratedCopy<editor::CodeBlockComponentViewModel>(model, selected, spans, palette);
    if (kind == typeid(framework::ParagraphViewModel))
        return decoratedCopy<framework::ParagraphViewModel>(model, selected, spans, palette);
    if (kind == typeid(framework::ListItemViewModel))
        return decoratedCopy<framework::ListItemViewModel>(model, selected, spans, palette);
    if (kind == typeid(framework::TaskViewModel))
        return decoratedCopy<framework::TaskViewModel>(model, selected, spans, palette);
    if (kind == typeid(framework::TextViewModel))
        return decoratedCopy<framework::TextViewModel>(model, selected, spans, palette);
    // A text kind that is not listed above stays undecorated: copying it as one of its base types
    // would lose its own fields.
    return viewModel;
}

} // namespace nobrel::find_bar
