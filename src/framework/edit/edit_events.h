// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/selection_change.h"
#include "framework/model/document_change.h"
#include "framework/model/positions.h"

#include <QString>
#include <QVector>

#include <memory>

namespace nobrel::framework {

/// One change event recorded by a command while a transaction runs.
///
/// Events are immutable values shared by pointer. Reactions read them to see
/// what a transaction did (what was typed, where the caret went); the
/// document's change listeners get the document edits among them. Kinds are
/// told apart with `as<T>()`.
class EditEvent
{
public:
    virtual ~EditEvent() = default;
    /// Whether the event changed the document (rather than the selection or composer).
    virtual bool isDocumentEdit() const { return false; }
    virtual QString toString() const = 0;

    template<typename T>
    const T *as() const
    {
        return dynamic_cast<const T *>(this);
    }
};
using EditEventPtr = std::shared_ptr<const EditEvent>;
/// The change events of a transaction, in the order they happened.
using ChangeList = QVector<EditEventPtr>;

/// A block inserted, removed, replaced or changed; names the block id.
class DocumentEditEvent : public EditEvent
{
public:
    explicit DocumentEditEvent(DocumentEdit edit) : m_edit(std::move(edit)) {}
    bool isDocumentEdit() const override { return true; }
    const DocumentEdit &edit() const { return m_edit; }
    const QString &blockId() const { return m_edit.blockId; }
    QString toString() const override;

private:
    DocumentEdit m_edit;
};

/// Where inserted text came from. Typing rules react only to typed text, and
/// the pasted-address rule only to pasted text.
enum class TextSource {
    Typed,
    Pasted,
    Inserted
};

/// Text inserted into a text block (a content change of that block).
class TextInsertedEvent final : public DocumentEditEvent
{
public:
    TextInsertedEvent(const QString &blockId, int offset, QString text, TextSource source)
        : DocumentEditEvent({DocumentEdit::Kind::BlockContentChanged, blockId}), m_offset(offset),
          m_text(std::move(text)), m_source(source)
    {}
    int offset() const { return m_offset; }
    const QString &text() const { return m_text; }
    TextSource source() const { return m_source; }
    bool isTyped() const { return m_source == TextSource::Typed; }
    QString toString() const override;

private:
    int m_offset;
    QString m_text;
    TextSource m_source;
};

/// Text removed from a text block (a content change of that block).
class TextDeletedEvent final : public DocumentEditEvent
{
public:
    TextDeletedEvent(const QString &blockId, int offset, QString deletedText)
        : DocumentEditEvent({DocumentEdit::Kind::BlockContentChanged, blockId}), m_offset(offset),
          m_deletedText(std::move(deletedText))
    {}
    int offset() const { return m_offset; }
    const QString &deletedText() const { return m_deletedText; }
    QString toString() const override;

private:
    int m_offset;
    QString m_deletedText;
};

/// The selection moved (or appeared, or was dropped).
class SelectionChangeEvent final : public EditEvent
{
public:
    SelectionChangeEvent(OptionalSelection oldSelection, OptionalSelection newSelection, SelectionChangeKind kind,
                         QString reason)
        : m_old(std::move(oldSelection)), m_new(std::move(newSelection)), m_kind(kind), m_reason(std::move(reason))
    {}
    const OptionalSelection &oldSelection() const { return m_old; }
    const OptionalSelection &newSelection() const { return m_new; }
    SelectionChangeKind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }
    QString toString() const override;

private:
    OptionalSelection m_old;
    OptionalSelection m_new;
    SelectionChangeKind m_kind;
    QString m_reason;
};

/// A composer field other than the selection changed.
class ComposerChangeEvent final : public EditEvent
{
public:
    enum class Field {
        PreferenceStyles,
        ComposingRegion,
        InteractionMode
    };
    explicit ComposerChangeEvent(Field field) : m_field(field) {}
    Field field() const { return m_field; }
    QString toString() const override;

private:
    Field m_field;
};

/// The paragraph-submit marker: the last event of an Enter that split or ended
/// a block. Rules that act "on Enter" (image and table conversion) look for it
/// and read the selection change before it to find the submitted block.
class ParagraphSubmitMarker final : public EditEvent
{
public:
    QString toString() const override { return QStringLiteral("ParagraphSubmitMarker"); }
};

/// The document edits among `events`, in order.
DocumentChangeLog documentEditsOf(const ChangeList &events);
/// Whether any of `events` is a document edit.
bool containsDocumentEdit(const ChangeList &events);

} // namespace nobrel::framework
