// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_events.h"
#include "framework/model/editor_document.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

namespace nobrel::editor {
class EditorController;
}

namespace nobrel::top_strip {

/// One heading of a note as the outline lists it.
struct OutlineEntry
{
    QString blockId;
    int level = 1;
    /// The heading's text without surrounding white space, or
    /// "Untitled heading" when nothing is left.
    QString title;

    bool operator==(const OutlineEntry &o) const
    {
        return blockId == o.blockId && level == o.level && title == o.title;
    }
    bool operator!=(const OutlineEntry &o) const { return !(*this == o); }
};

/// The entry of `block` when it is a heading paragraph (levels 1 to 6);
/// nothing for every other block, code blocks and quotes included.
std::optional<OutlineEntry> outlineEntryOf(const framework::Block &block);

/// The headings of `document` in document order.
QVector<OutlineEntry> outlineOf(const framework::EditorDocument &document);

/// The outline of one window's document, kept up to date edit by edit: each
/// transaction updates only the blocks it names, so typing never rescans the
/// note. Opening the outline then only orders the headings it holds.
/// The whole document is read again only when the editor loads another one.
///
/// View state of one window, kept beside the outline button.
class OutlineIndex : public QObject
{
    Q_OBJECT
public:
    explicit OutlineIndex(std::shared_ptr<editor::EditorController> editor, QObject *parent = nullptr);
    ~OutlineIndex() override;

    /// The headings in document order; equal to `outlineOf` of the document.
    QVector<OutlineEntry> entries() const;
    /// The index in `entries()` of the heading whose section holds the caret
    /// (the last heading at or before the caret's block), or -1.
    int currentEntry() const;
    /// How many times the whole document was read (for tests).
    int rebuildCount() const { return m_rebuilds; }

private:
    void attach();
    void rebuild();
    void apply(const framework::ChangeList &events);
    void sortIfNeeded() const;

    std::weak_ptr<editor::EditorController> m_editor;
    QHash<QString, OutlineEntry> m_headings;
    /// The headings with their block indices, in document order; rebuilt
    /// from `m_headings` when asked for after an edit.
    mutable QVector<std::pair<int, OutlineEntry>> m_sorted;
    mutable bool m_sortedStale = true;
    int m_rebuilds = 0;
    /// Replaced on every attachment: a listener left on an old pipeline
    /// finds its token gone and does nothing.
    std::shared_ptr<int> m_listenerToken;
};

} // namespace nobrel::top_strip
