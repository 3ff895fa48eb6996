// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What one document view paints over the blocks besides the document: the
// find matches of the window's find controller, in text blocks and in table
// cells, the current match in its own colour, and the colour of the links
// inside the selection. Two decoration providers of the view's layout cache.

#include "framework/view/layout_cache.h"
#include "theme/editor_palette.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::framework {
class DocumentView;
}

namespace nobrel::editor {
class EditorController;
class FindController;
} // namespace nobrel::editor

namespace nobrel::find_bar {

/// Gives the view's layout cache the find highlights and the selected-link
/// colour as two decoration providers. Per view: the view asks them only
/// for the blocks it lays out, so a note with thousands of matches scrolls
/// like one without, and only blocks whose highlights changed are laid out
/// again.
class DocumentOverlayStylePhase : public QObject
{
    Q_OBJECT
public:
    explicit DocumentOverlayStylePhase(QObject *parent = nullptr);
    ~DocumentOverlayStylePhase() override;

    /// Adds the two providers to `cache`; `repaint` asks the view to paint
    /// again. Replaces an earlier attachment.
    void attach(framework::LayoutCache &cache, std::function<void()> repaint);
    /// Decorates the view's layout and repaints its viewport.
    void attach(framework::DocumentView &view);
    void detach();
    bool isAttached() const { return m_cache != nullptr; }

    /// The find controller whose highlights are painted; null for none.
    /// Nothing happens when it is the same one.
    void attachFind(editor::FindController *find);
    /// The editor whose selection colours the links inside it in the
    /// palette's selected-link colour; null for none.
    void attachEditor(editor::EditorController *editor);
    /// The colours of the highlights; nothing happens when unchanged.
    void updatePalette(const editor::EditorPalette &palette);

    /// The find matches in `block` (in its cells for a table), while the
    /// bar is open.
    QVector<framework::Decoration> findDecorations(const framework::Block &block) const;
    /// The parts of links in `block` that lie inside the editor's expanded
    /// selection, in the selected-link colour.
    QVector<framework::Decoration> selectedLinkDecorations(const framework::Block &block) const;

private:
    void restyle();

    class Provider;
    std::shared_ptr<Provider> m_findProvider;
    std::shared_ptr<Provider> m_linkProvider;

    framework::LayoutCache *m_cache = nullptr;
    std::function<void()> m_repaint;
    /// The part of the editor's expanded selection inside `block`, or none.
    std::optional<std::pair<int, int>> selectionIn(const framework::Block &block) const;
    void onSelectionMaybeChanged();

    QPointer<editor::FindController> m_find;
    QMetaObject::Connection m_findConnection;
    QPointer<editor::EditorController> m_editor;
    QMetaObject::Connection m_editorConnection;
    /// Whether the last selection seen was expanded: a collapsed one that
    /// stays collapsed restyles nothing.
    bool m_selectionWasExpanded = false;
    std::optional<editor::EditorPalette> m_palette;
};

} // namespace nobrel::find_bar
