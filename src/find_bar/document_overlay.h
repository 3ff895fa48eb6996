// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What one document view paints over the blocks besides the document: the
// find matches of the window's find controller, in text blocks and in table
// cells, the current match in its own colour.

#include "framework/view/layout_cache.h"
#include "theme/editor_palette.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace nobrel::framework {
class DocumentView;
}

namespace nobrel::editor {
class EditorController;
class FindController;
}

namespace nobrel::find_bar {

/// Decorates the view models of the blocks a view lays out with the find
/// highlights. Per view: the view asks it only for the blocks it lays out,
/// so a note with thousands of matches scrolls like one without, and only
/// blocks whose highlights changed are laid out again.
class DocumentOverlayStylePhase : public QObject
{
    Q_OBJECT
public:
    explicit DocumentOverlayStylePhase(QObject *parent = nullptr);
    ~DocumentOverlayStylePhase() override;

    /// Starts decorating `cache`'s view models; `repaint` asks the view to
    /// paint again. Replaces an earlier attachment.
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

    /// `viewModel` with the highlights of `block` (itself when it has none).
    framework::ViewModelPtr decorate(const framework::Block &block, framework::ViewModelPtr viewModel) const;

private:
    void restyle();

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
