// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"
#include "framework/edit/inline_markdown.h"

#include <QStringList>

#include <optional>

namespace nobrel::editor {

/// Inline Markdown typed in prose turns into formatting as it is typed, and
/// two whole-paragraph forms turn into blocks on Enter: "![alt](url)" into an
/// image and a pipe row "| a | b |" into a table. None of it happens in code
/// blocks, where these characters are code.

/// The framework's inline parser for every marker except "~": a closing run
/// of one or two tildes strikes through the text since the matching opening
/// run ("~gone~", "~~gone~~").
class MdStyleUpstreamMarkdownSyntaxParser final : public framework::UpstreamSyntaxParser
{
public:
    std::optional<framework::InlineSyntaxMatch> parse(const QString &textBeforeCaret) const override;

private:
    framework::DefaultUpstreamSyntaxParser m_default;
};

/// The inline rules in one reaction. With the caret in a code block it does
/// nothing; right after a typed image ("![alt](url) ") it leaves the text for
/// the Enter that makes the image; a typed "[label](target)" becomes a linked
/// label; otherwise the framework's inline conversion runs with
/// `MdStyleUpstreamMarkdownSyntaxParser`.
class CodeBlockSafeMarkdownInlineSyntaxReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("CodeBlockSafeMarkdownInlineSyntaxReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// The editor screen's plugin: while attached to an editor, its reaction list
/// holds one `CodeBlockSafeMarkdownInlineSyntaxReaction` at the end. Attaching
/// twice adds it once; the plugin holds no editor, so one instance serves
/// every window.
class CodeBlockSafeMarkdownPlugin
{
public:
    void attach(framework::EditPipeline &editor) const;
    void detach(framework::EditPipeline &editor) const;
};

/// Enter after a paragraph that holds only "![alt](url)" (no white space in
/// the address) makes it an image block; the empty paragraph Enter created
/// stays after it with the caret.
class ImageMarkdownConversionReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("ImageMarkdownConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// Enter after a plain paragraph holding one pipe row of at least two cells
/// makes it a table of that header and one empty body row, with the caret in
/// the first body cell; the empty paragraph Enter created stays after it.
class PipeTableConversionReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("PipeTableConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// The cells of a typed pipe row ("| a | b |"), trimmed, with escaped pipes
/// kept as "\|"; nothing for fewer than two cells or a text that is no row.
std::optional<QStringList> pipeRowCells(const QString &text);

} // namespace nobrel::editor
