// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

#include <optional>

namespace nobrel::framework {

/// An inline span recognised in the text before the caret: the opening
/// marker [openStart, contentStart), the content [contentStart, contentEnd)
/// and the closing marker [contentEnd, closeEnd) that was just typed.
struct InlineSyntaxMatch
{
    int openStart = 0;
    int contentStart = 0;
    int contentEnd = 0;
    int closeEnd = 0;
    QVector<Attribution> attributions;
};

/// Recognises a just-closed inline span at the end of the text before the
/// caret. The inline conversion asks its parsers in order; the first answer wins.
class UpstreamSyntaxParser
{
public:
    virtual ~UpstreamSyntaxParser() = default;
    virtual std::optional<InlineSyntaxMatch> parse(const QString &textBeforeCaret) const = 0;
};
using UpstreamSyntaxParserPtr = std::shared_ptr<const UpstreamSyntaxParser>;

/// The framework's parser: strong emphasis "**" / "__" (bold), emphasis
/// "*" / "_" (italics) and code spans "`" (code). The content must not be
/// empty or start or end with whitespace; a single marker that is half of a
/// doubled one does not count; "_" inside a word does not count; nothing is
/// recognised while a link target "](" is still open.
class DefaultUpstreamSyntaxParser : public UpstreamSyntaxParser
{
public:
    std::optional<InlineSyntaxMatch> parse(const QString &textBeforeCaret) const override;
};

/// Turns a typed closing marker into style: removes both markers, styles the
/// content and leaves the caret after it. Runs only on typed text, with a
/// caret in a text block that is not a code block. Answers whether it converted.
bool convertTypedInlineMarkdown(EditPipeline &editor, const ChangeList &changes,
                                const QVector<UpstreamSyntaxParserPtr> &parsers);

/// The inline Markdown conversion as a reaction with a replaceable list of
/// parsers (the default parser alone unless the application sets others).
class InlineMarkdownConversionReaction : public EditReaction
{
public:
    InlineMarkdownConversionReaction();
    explicit InlineMarkdownConversionReaction(QVector<UpstreamSyntaxParserPtr> parsers) : m_parsers(std::move(parsers))
    {}

    QString name() const override { return QStringLiteral("inlineMarkdownConversion"); }
    void react(EditPipeline &editor, const ChangeList &changes) override;

    const QVector<UpstreamSyntaxParserPtr> &parsers() const { return m_parsers; }
    void setParsers(QVector<UpstreamSyntaxParserPtr> parsers) { m_parsers = std::move(parsers); }

private:
    QVector<UpstreamSyntaxParserPtr> m_parsers;
};

} // namespace nobrel::framework
