// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_events.h"

namespace nobrel::framework {

QString toString(SelectionChangeKind kind)
{
    // The switch has no default, which lets compilers warn when a new enumerator lacks a name. A
    // value outside the enum gives a null string.
    switch (kind) {
    case SelectionChangeKind::caretPlacement: return QStringLiteral("caretPlacement");
    case SelectionChangeKind::selectionExpansion: return QStringLiteral("selectionExpansion");
    case SelectionChangeKind::contentInsertion: return QStringLiteral("contentInsertion");
    case SelectionChangeKind::contentDeletion: return QStringLiteral("contentDeletion");
    case SelectionChangeKind::contentAlteration: return QStringLiteral("contentAlteration");
    }
    return {};
}

namespace {
QString editKindName(DocumentEdit::Kind kind)
{
    switch (kind) {
    case DocumentEdit::Kind::BlockInserted: return QStringLiteral("inserted");
    case DocumentEdit::Kind::BlockRemoved: return QStringLiteral("removed");
    case DocumentEdit::Kind::BlockReplaced: return QStringLiteral("replaced");
    case DocumentEdit::Kind::BlockContentChanged: return QStringLiteral("changed");
    }
    return {};
}

QString selectionText(const OptionalSelection &selection)
{
    // An absent selection is written as "none", so an event for a dropped selection still shows
    // both sides of the arrow.
    return selection ? selection->toString() : QStringLiteral("none");
}
} // namespace

QString DocumentEditEvent::toString() const
{
    return QStringLiteral("DocumentEdit(%1 %2)").arg(editKindName(m_edit.kind), m_edit.blockId);
}

QString TextInsertedEvent::toString() const
{
    // Text and source suffix go in through one two-argument arg() call, so a marker such as %4
    // inside the user's text is not replaced. Typing "ab" at offset 3 of block b1 gives
    // TextInserted(b1 @3 "ab" typed); text that was neither typed nor pasted gets no suffix.
    return QStringLiteral("TextInserted(%1 @%2 \"%3\"%4)")
        .arg(blockId())
        .arg(m_offset)
        .arg(m_text, m_source == TextSource::Typed    ? QStringLiteral(" typed")
                     : m_source == TextSource::Pasted ? QStringLiteral(" pasted")
                                                      : QString());
}

QString TextDeletedEvent::toString() const
{
    // The deleted text is filled in last, so no later arg() call can mistake a percent marker in
    // it for a placeholder.
    return QStringLiteral("TextDeleted(%1 @%2 \"%3\")").arg(blockId()).arg(m_offset).arg(m_deletedText);
}

QString SelectionChangeEvent::toString() const
{
    // The free function needs its qualified name here, because the member toString() hides it
    // inside the class.
    return QStringLiteral("SelectionChange(%1, %2: %3 -> %4)")
        .arg(nobrel::framework::toString(m_kind), m_reason, selectionText(m_old), selectionText(m_new));
}

QString ComposerChangeEvent::toString() const
{
    switch (m_field) {
    case Field::PreferenceStyles: return QStringLiteral("ComposerChange(preferenceStyles)");
    case Field::ComposingRegion: return QStringLiteral("ComposerChange(composingRegion)");
    case Field::InteractionMode: return QStringLiteral("ComposerChange(interactionMode)");
    }
    return {};
}

DocumentChangeLog documentEditsOf(const ChangeList &events)
{
    DocumentChangeLog log;
    for (const EditEventPtr &event : events) {
        // The cast also matches derived events, so inserted and deleted text enters the log as a
        // content change of its block, without the text or offset. Selection, composer and marker
        // events are left out.
        if (const auto *edit = event->as<DocumentEditEvent>())
            log.append(edit->edit());
    }
    return log;
}

bool containsDocumentEdit(const ChangeList &events)
{
    for (const EditEventPtr &event : events) {
        // Stops at the first match. The pointers are dereferenced unchecked, so a list must not
        // hold null events.
        if (event->isDocumentEdit())
            return true;
    }
    return false;
}

} // namespace nobrel::framework
