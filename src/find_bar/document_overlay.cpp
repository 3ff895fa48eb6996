// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find_bar/document_overlay.h"

#include "code_blocks/code_block_component.h"
#include "find/find_controller.h"
#include "find/find_highlights.h"
#include "framework/view/document_view.h"
#include "tables/md_table_component.h"

#include <typeinfo>

namespace nobrel::find_bar {

namespace {

/// A copy of a text view model of exactly type T, highlighted.
template<typename T>
framework::ViewModelPtr highlightedCopy(const framework::ViewModel &viewModel, const QVector<editor::FindSpan> &spans,
                                        const editor::EditorPalette &palette)
{
    auto copy = std::make_shared<T>(static_cast<const T &>(viewModel));
    copy->text = editor::withFindHighlights(copy->text, spans, palette);
    copy->inlineTextStyler = editor::withFindHighlightStyles(copy->inlineTextStyler, palette);
    return copy;
}

} // namespace

DocumentOverlayStylePhase::DocumentOverlayStylePhase(QObject *parent) : QObject(parent) {}

DocumentOverlayStylePhase::~DocumentOverlayStylePhase()
{
    detach();
}

void DocumentOverlayStylePhase::attach(framework::LayoutCache &cache, std::function<void()> repaint)
{
    detach();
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
    m_cache->setViewModelDecoration({});
    m_cache = nullptr;
    if (m_repaint)
        m_repaint();
    m_repaint = {};
}

void DocumentOverlayStylePhase::attachFind(editor::FindController *find)
{
    if (m_find == find)
        return;
    disconnect(m_findConnection);
    m_find = find;
    if (find) {
        // The highlights were rebuilt: restyle at once, so the repaint that
        // follows shows them.
        m_findConnection = connect(find, &editor::FindController::highlightsChanged, this,
                                   &DocumentOverlayStylePhase::restyle);
    }
    restyle();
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
    if (!viewModel || !m_palette || !m_find || !m_find->isOpen())
        return viewModel;
    const editor::EditorPalette &palette = *m_palette;
    const framework::ViewModel &model = *viewModel;
    if (const auto *table = dynamic_cast<const editor::MdTableComponentViewModel *>(&model)) {
        const editor::FindCellSpans cells = m_find->spansForTable(block.id());
        if (cells.isEmpty())
            return viewModel;
        auto copy = std::make_shared<editor::MdTableComponentViewModel>(*table);
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const auto [row, column] = it.key();
            if (row < copy->cells.size() && column < copy->cells[row].size())
                copy->cells[row][column] = editor::withFindHighlights(copy->cells[row][column], it.value(), palette);
        }
        copy->inlineTextStyler = editor::withFindHighlightStyles(copy->inlineTextStyler, palette);
        return copy;
    }
    if (!dynamic_cast<const framework::TextViewModel *>(&model))
        return viewModel;
    const QVector<editor::FindSpan> spans = m_find->spansForNode(block.id());
    if (spans.isEmpty())
        return viewModel;
    // View models are values without a copy of their own: copy the exact
    // kind, so that nothing a component reads is cut away.
    const std::type_info &kind = typeid(model);
    if (kind == typeid(editor::CodeBlockComponentViewModel))
        return highlightedCopy<editor::CodeBlockComponentViewModel>(model, spans, palette);
    if (kind == typeid(framework::ParagraphViewModel))
        return highlightedCopy<framework::ParagraphViewModel>(model, spans, palette);
    if (kind == typeid(framework::ListItemViewModel))
        return highlightedCopy<framework::ListItemViewModel>(model, spans, palette);
    if (kind == typeid(framework::TaskViewModel))
        return highlightedCopy<framework::TaskViewModel>(model, spans, palette);
    if (kind == typeid(framework::TextViewModel))
        return highlightedCopy<framework::TextViewModel>(model, spans, palette);
    return viewModel;
}

} // namespace nobrel::find_bar
