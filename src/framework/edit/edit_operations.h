// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/document_layout.h"
#include "framework/edit/edit_pipeline.h"

#include <functional>

namespace nobrel::framework {

/// The common editing operations over one editor that menus, shortcuts and
/// keyboard actions call: toggle styles, select all, delete the selection,
/// paste, and caret movement. Each reads the composer and submits requests;
/// none changes anything directly.
///
/// Movement by character and word and to the document's ends needs only the
/// document; movement by line and page asks the `DocumentLayout` the view
/// provides, found through a resolver because the view comes and goes.
class EditOperations
{
public:
    /// Asked first by `paste` when the selection is expanded; answers true
    /// when it handled the paste itself (the application links a pasted
    /// address over the selection this way).
    using PasteHook = std::function<bool(EditPipeline &editor, const DocSelection &selection, const QString &text)>;
    using LayoutResolver = std::function<const DocumentLayout *()>;

    enum class Movement {
        Character,
        Word,
        Line,
        LineBoundary,
        Page,
        DocumentBoundary
    };
    enum class Direction {
        Backward,
        Forward
    };

    explicit EditOperations(EditPipeline &editor, LayoutResolver layout = {})
        : m_editor(editor), m_layout(std::move(layout))
    {}

    EditPipeline &editor() { return m_editor; }
    void setPasteHook(PasteHook hook) { m_pasteHook = std::move(hook); }
    void setLayoutResolver(LayoutResolver layout) { m_layout = std::move(layout); }
    const DocumentLayout *layout() const { return m_layout ? m_layout() : nullptr; }

    /// Over an expanded selection: toggles the styles over it. With a caret:
    /// toggles them in the preference styles, for the text typed next.
    void toggleStyles(const QVector<Attribution> &styles);
    /// Selects from the start of the first block to the end of the last.
    void selectAll();
    /// Where the caret lands after deleting the current selection, or nothing
    /// when there is no expanded selection.
    std::optional<DocPosition> caretAfterDeletingSelection() const;
    /// Deletes an expanded selection and places the caret; false when there was none.
    bool deleteSelection();
    /// Pastes plain text: the hook first (expanded selection only), then the
    /// selection is replaced by the text, in one transaction.
    void paste(const QString &text);
    /// `paste` with the clipboard's plain text.
    void pasteFromClipboard();

    /// Moves the caret (or, with `extend`, the selection's extent). Answers
    /// false when the move is not possible (no selection, no layout, at the end).
    bool moveCaret(Movement movement, Direction direction, bool extend);
    /// Collapses the selection to its extent.
    void collapseSelection();

private:
    std::optional<DocPosition> target(const DocPosition &from, Movement movement, Direction direction) const;
    void select(const DocSelection &selection, SelectionChangeKind kind);

    EditPipeline &m_editor;
    LayoutResolver m_layout;
    PasteHook m_pasteHook;
};

} // namespace nobrel::framework
