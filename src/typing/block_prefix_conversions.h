// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

#include <QRegularExpression>

namespace nobrel::editor {

/// Markdown block syntax typed at the start of a paragraph turns it into the
/// block it names: "# " to "###### " headings, "> " a block quote, "[ ] " or
/// "[x] " a task. They fire only on a prefix just typed at the caret, and
/// never in code blocks, where the same characters are code.

/// The shape the heading and block quote rules share: the last typed text
/// ends with a space, went into a paragraph (not a code block) whose text
/// starts with the pattern, and the selection's extent sits right after the
/// matched prefix. The rest of the paragraph's text stays.
class MdBlockPrefixConversionReaction : public framework::EditReaction
{
public:
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;

protected:
    virtual const QRegularExpression &pattern() const = 0;
    virtual QString blockTypeFor(const QRegularExpressionMatch &match) const = 0;
};

/// "^#{1,6}\s+": a heading of as many levels as there are "#".
class MdHeaderConversionReaction final : public MdBlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("MdHeaderConversionReaction"); }

protected:
    const QRegularExpression &pattern() const override;
    QString blockTypeFor(const QRegularExpressionMatch &match) const override;
};

/// "^>\s": a block quote.
/// It also keeps a quote together while it is written in: Enter in a quote
/// paragraph starts the next paragraph of the same quote (written after a
/// ‹>› line, not after an empty line that would start a second quote).
/// Enter on an empty quote paragraph leaves the quote (the framework's rule).
class MdBlockquoteConversionReaction final : public MdBlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("MdBlockquoteConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;

protected:
    const QRegularExpression &pattern() const override;
    QString blockTypeFor(const QRegularExpressionMatch &) const override;
};

/// "[ ] ", "[] " or "[x] " ("X" too) typed at the start of a plain paragraph
/// or a list item (any kind, any depth) makes a task at the top level, checked
/// for "x", keeping the rest of the text with its styles.
class TaskConversionReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("TaskConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// Replaces, in place, the framework's heading conversion (or any kind derived
/// from it) by `MdHeaderConversionReaction` and exactly the framework's block
/// quote conversion by `MdBlockquoteConversionReaction`.
void installBlockPrefixConversions(framework::EditPipeline &editor);

} // namespace nobrel::editor
