// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "top_strip/outline.h"

#include "controller/editor_controller.h"

#include <algorithm>

namespace nobrel::top_strip {

using namespace framework;

// Derives a note's outline from its heading paragraphs and keeps it current as the document is
// edited. OutlineIndex reads the whole document when the editor reports a change of document, then
// follows edit events and re-examines just the blocks they name. Headings are stored by block id
// without a position; the sorted list is rebuilt from the document's present indices when it is
// next asked for. Edits therefore stay cheap, and the sorting cost falls on the first reader after
// them.
std::optional<OutlineEntry> outlineEntryOf(const Block &block)
{
    if (block.kind() != BlockKind::Paragraph)
        return std::nullopt;
    const auto *paragraph = block.as<ParagraphBlock>();
    const int level = BlockTypes::headerLevel(paragraph->blockType());
    if (level < 1 || level > 6)
        return std::nullopt;
    QString title = paragraph->text().text().trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Untitled heading");
    return OutlineEntry{block.id(), level, title};
}

QVector<OutlineEntry> outlineOf(const EditorDocument &document)
{
    QVector<OutlineEntry> entries;
    const BlockList blocks = document.blocks();
    for (const BlockPtr &block : blocks) {
        if (std::optional<OutlineEntry> entry = outlineEntryOf(*block))
            entries.append(std::move(*entry));
    }
    return entries;
}

OutlineIndex::OutlineIndex(std::shared_ptr<editor::EditorController> editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
    connect(editor.get(), &editor::EditorController::changed, this, &OutlineIndex::attach);
    attach();
}

OutlineIndex::~OutlineIndex() = default;

void OutlineIndex::attach()
{
    // `changed` also reports a new document with new framework objects:
    // read it whole and listen to its pipeline from now on.
    m_listenerToken = std::make_shared<int>(0);
    rebuild();
    const auto editor = m_editor.lock();
    if (!editor || editor->isDisposed())
        return;
    // Earlier listeners stay registered, but replacing the token expires the weak copy they hold,
    // so they fall silent. Without this, a listener could apply events twice after a second
    // attach, or call into an index that has been destroyed.
    std::weak_ptr<int> token = m_listenerToken;
    editor->editor().addTransactionListener([this, token](const ChangeList &events) {
        if (token.lock())
            apply(events);
    });
}

void OutlineIndex::rebuild()
{
    ++m_rebuilds;
    m_headings.clear();
    m_sortedStale = true;
    const auto editor = m_editor.lock();
    if (!editor || editor->isDisposed())
        return;
    for (const OutlineEntry &entry : outlineOf(editor->document()))
        m_headings.insert(entry.blockId, entry);
}

void OutlineIndex::apply(const ChangeList &events)
{
    const auto editor = m_editor.lock();
    if (!editor || editor->isDisposed())
        return;
    const EditorDocument &document = editor->document();
    for (const EditEventPtr &event : events) {
        if (!event->isDocumentEdit())
            continue;
        const QString &id = static_cast<const DocumentEditEvent &>(*event).blockId();
        const BlockPtr block = document.blockById(id);
        // A deleted block and a block that is no longer a heading both give nothing here, so one
        // branch below removes either.
        std::optional<OutlineEntry> entry = block ? outlineEntryOf(*block) : std::nullopt;
        const auto held = m_headings.find(id);
        if (entry) {
            if (held == m_headings.end()) {
                m_headings.insert(id, std::move(*entry));
                // A heading turned from level 2 to level 3 keeps its id but differs from the held
                // entry, so it is replaced in place by the next branch.
                m_sortedStale = true;
            } else if (*held != *entry) {
                *held = std::move(*entry);
                m_sortedStale = true;
            }
        } else if (held != m_headings.end()) {
            m_headings.erase(held);
            m_sortedStale = true;
        }
    }
    // A block inserted or removed before a heading moves it, which the
    // stored indices would not show: order afresh when next asked.
    m_sortedStale = true;
}

void OutlineIndex::sortIfNeeded() const
{
    if (!m_sortedStale)
        return;
    m_sorted.clear();
    const auto editor = m_editor.lock();
    if (!editor || editor->isDisposed())
        return;
    const EditorDocument &document = editor->document();
    m_sorted.reserve(m_headings.size());
    // Positions are looked up now because edits elsewhere shift them without naming this heading.
    for (const OutlineEntry &entry : m_headings)
        m_sorted.append({document.indexOf(entry.blockId), entry});
    std::sort(m_sorted.begin(), m_sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_sortedStale = false;
}

QVector<OutlineEntry> OutlineIndex::entries() const
{
    sortIfNeeded();
    QVector<OutlineEntry> result;
    result.reserve(m_sorted.size());
    for (const auto &[index, entry] : m_sorted)
        result.append(entry);
    return result;
}

int OutlineIndex::currentEntry() const
{
    const auto editor = m_editor.lock();
    if (!editor || editor->isDisposed() || !editor->selection())
        return -1;
    sortIfNeeded();
    // The block at the selection's extent decides, so for a selection across several sections its
    // base plays no part.
    const int caret = editor->document().indexOf(editor->selection()->extent.blockId);
    if (caret < 0)
        return -1;
    // Finds the first heading below the caret's block; the one before it is current. With headings
    // at 0, 4 and 9 and the caret at 6, the search stops at position 2 and the result is 1. A
    // caret on heading 4 also gives 1, and a caret above the first heading gives -1.
    const auto after = std::upper_bound(m_sorted.cbegin(), m_sorted.cend(), caret,
                                        [](int index, const auto &held) { return index < held.first; });
    return int(after - m_sorted.cbegin()) - 1;
}

} // namespace nobrel::top_strip
