// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

#include <optional>

namespace nobrel::editor {

/// One range of a text block's text, or of a table cell's text, to replace.
struct TextReplacement
{
    QString blockId;
    std::optional<int> row; ///< set, with `column`, for a table cell
    std::optional<int> column;
    int start = 0;
    int end = 0; ///< exclusive
    QString text;
};

/// Replaces many ranges at once (Replace and Replace All of find).
struct ReplaceTextMatchesRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ReplaceTextMatchesRequest)
    explicit ReplaceTextMatchesRequest(QVector<TextReplacement> replacements) : replacements(std::move(replacements)) {}
    QVector<TextReplacement> replacements;
};

/// Applies the replacements block by block: each changed text block, and
/// each table with a changed cell, is replaced once (same id, kind and
/// metadata), so thousands of replacements in one block cost one new block.
/// The replaced text takes the styles of its first character, without
/// colours (those belong to the highlighter and to find's own painting).
/// Replacements addressed to missing blocks, cells outside a table or
/// blocks without text are skipped.
class ReplaceTextMatchesCommand final : public framework::EditCommand
{
public:
    explicit ReplaceTextMatchesCommand(QVector<TextReplacement> replacements) : m_replacements(std::move(replacements))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QVector<TextReplacement> m_replacements;
};

/// Applies `replacements` (their block and cell fields are ignored) to one
/// text. Offsets are clamped to the text; they refer to the text before any
/// of the replacements.
framework::StyledText applyTextReplacements(const framework::StyledText &text,
                                            const QVector<TextReplacement> &replacements);

/// Answers `ReplaceTextMatchesRequest` with `ReplaceTextMatchesCommand`.
framework::RequestHandler replaceTextMatchesHandler();

} // namespace nobrel::editor
