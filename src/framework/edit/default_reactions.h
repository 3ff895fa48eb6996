// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

#include <QRegularExpression>

namespace nobrel::framework {

/// The framework's reactions, each a class so that the application can find
/// one in the reaction list by its type and replace it in place.
///
/// Conversions fire only on text the user just typed (never on pasted or
/// command-inserted text), only in plain paragraphs (never in code blocks),
/// and submit their change as requests, so that it lands in the reactions'
/// history entry and undo takes back the conversion before the typing.

/// Keeps the preference styles in step with the caret: after the caret was
/// placed (not moved by typing), they become the inline styles of the
/// character before it; an expanded or absent selection clears them.
class ComposerStyleUpkeepReaction : public EditReaction
{
public:
    QString name() const override { return QStringLiteral("composerStyleUpkeep"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;
};

/// A typed web address ("https://…", "http://…", "www.…") followed by a
/// space becomes a link to itself.
class LinkDetectionReaction : public EditReaction
{
public:
    QString name() const override { return QStringLiteral("linkDetection"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;
};

/// The shape the block-prefix rules share: a prefix typed (ending in a space)
/// at the start of a plain paragraph, with the caret right after it.
class BlockPrefixConversionReaction : public EditReaction
{
public:
    void react(EditPipeline &editor, const ChangeList &changes) override;

protected:
    /// The prefix pattern, anchored at the start.
    virtual const QRegularExpression &pattern() const = 0;
    /// Whether the paragraph must hold nothing but the prefix.
    virtual bool needsOnlyPrefix() const { return false; }
    /// Submits the conversion of `block` whose matched prefix is `match`.
    virtual void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) = 0;
    /// Sets the block type, removes the prefix and puts the caret at offset 0.
    static void convertToBlockType(EditPipeline &editor, const TextBlock &block, int prefixLength, const QString &type);
};

/// "# " to "###### " in an otherwise empty paragraph make a heading.
class HeaderConversionReaction : public BlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("headerConversion"); }

protected:
    const QRegularExpression &pattern() const override;
    bool needsOnlyPrefix() const override { return true; }
    void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) override;
};

/// "- ", "* " or "+ " at the start of a paragraph make a bulleted list item.
class BulletListConversionReaction : public BlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("bulletListConversion"); }

protected:
    const QRegularExpression &pattern() const override;
    void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) override;
};

/// "1. " at the start of a paragraph makes a numbered list item.
class NumberedListConversionReaction : public BlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("numberedListConversion"); }

protected:
    const QRegularExpression &pattern() const override;
    void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) override;
};

/// "> " at the start of a paragraph makes a block quote.
class BlockquoteConversionReaction : public BlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("blockquoteConversion"); }

protected:
    const QRegularExpression &pattern() const override;
    void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) override;
};

/// "--- " (or "—- " after the dash rule), "*** " or "___ " alone in a
/// paragraph make a horizontal rule, with an empty paragraph after it for
/// the caret. The same three characters followed by Enter make the rule
/// too, and the paragraph Enter created keeps the caret.
class HorizontalRuleConversionReaction : public BlockPrefixConversionReaction
{
public:
    QString name() const override { return QStringLiteral("horizontalRuleConversion"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;

protected:
    const QRegularExpression &pattern() const override;
    bool needsOnlyPrefix() const override { return true; }
    void convert(EditPipeline &editor, const TextBlock &block, const QRegularExpressionMatch &match) override;
};

/// A pasted web address of an image (".png", ".jpg", …) that makes up a
/// whole paragraph becomes an image block.
class PastedImageUrlConversionReaction : public EditReaction
{
public:
    QString name() const override { return QStringLiteral("pastedImageUrlConversion"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;
};

/// A second typed "-" right after a "-" turns the pair into an em dash "—",
/// except in a code block or an inline code span (styled, or still being
/// typed after its opening backtick).
class DashConversionReaction : public EditReaction
{
public:
    QString name() const override { return QStringLiteral("dashConversion"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;
};

/// Keeps list nesting sound: a list item or task may be at most one level
/// deeper than the list block before it. When an edit breaks that (a parent
/// task deleted or outdented), the blocks after it are outdented in turn.
/// Looks only at the changed blocks and what follows them, never the whole
/// document.
class SubTaskIndentUpkeepReaction : public EditReaction
{
public:
    QString name() const override { return QStringLiteral("subTaskIndentUpkeep"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;
};

/// The framework's reactions in their order: composer-style upkeep, link
/// detection, header conversion, bullet list conversion, numbered list
/// conversion, block quote conversion, horizontal rule conversion, pasted
/// image address conversion, dash conversion, sub-task indentation upkeep.
QVector<EditReactionPtr> defaultReactions();

/// Whether `offset` lies in inline code: the character before it is styled
/// as code, or an unclosed run of backticks stands before it.
bool isInsideCodeSpan(const StyledText &text, int offset);

/// Whether `word` is a web address a typed space turns into a link.
bool isTypedWebAddress(const QString &word);

} // namespace nobrel::framework
