// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/default_reactions.h"

namespace nobrel::editor {

/// "- ", "* ", "+ " (or "1. ", "1) ") typed at the start of a paragraph make a
/// list item, as the framework's rules do, and keep lists apart that the
/// user ended: a list typed into the empty paragraph that Enter on an empty
/// item left behind is a list of its own, not more items of the list
/// above, so its first item carries the "newList" key and the file gets two
/// lists. Typed in front of existing text, the item goes on with the list
/// above, as it reads in Markdown.
///
/// The bullet rule also keeps the key on first items only while they are
/// edited: Enter at the end of such an item gives a new item of the same
/// list (without the key), Enter at its start moves the key up to the item
/// it makes there, and a block that stops being a list item (Enter on it
/// empty, Backspace at its start) drops the key.
class MdBulletListConversionReaction final : public framework::BulletListConversionReaction
{
public:
    QString name() const override { return QStringLiteral("MdBulletListConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;

protected:
    void convert(framework::EditPipeline &editor, const framework::TextBlock &block,
                 const QRegularExpressionMatch &match) override;
};

/// Whether a list item of `ordered` kind typed into `block` (at the top
/// level, the typed prefix `prefixLength` characters long) starts a list of
/// its own: it was a paragraph holding only the prefix right after a list of
/// that kind, or a list item that started one already.
bool typedItemStartsNewList(const framework::EditorDocument &document, const framework::TextBlock &block,
                            int prefixLength, bool ordered);

/// The numbered counterpart of `MdBulletListConversionReaction`.
class MdNumberedListConversionReaction final : public framework::NumberedListConversionReaction
{
public:
    QString name() const override { return QStringLiteral("MdNumberedListConversionReaction"); }

protected:
    void convert(framework::EditPipeline &editor, const framework::TextBlock &block,
                 const QRegularExpressionMatch &match) override;
};

} // namespace nobrel::editor
