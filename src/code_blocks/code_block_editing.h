// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_command.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/keyboard_actions.h"

#include <QString>

#include <optional>

namespace nobrel::editor {

/// Code blocks behave like a small code editor inside the document: a typed
/// opening fence and Enter make one, Enter keeps the indentation (and opens a
/// bracket pair), Tab indents, a typed closing fence or Enter on an empty
/// last line leaves it, and its language can be changed.
///
/// A code block is a `ParagraphBlock` whose "blockType" is "code"; its
/// language is the "codeLanguage" metadata. Everything here is document
/// state changed through requests, so undo takes each step back.

/// Turns a paragraph into an empty code block of `codeLanguage` (none when
/// empty) with the caret in it, and removes the empty paragraph that the
/// Enter after the fence left, when one is named.
struct ConvertToCodeBlockRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ConvertToCodeBlockRequest)
    ConvertToCodeBlockRequest(QString blockId, QString codeLanguage, std::optional<QString> emptyParagraphToRemove = {})
        : blockId(std::move(blockId)), codeLanguage(std::move(codeLanguage)),
          emptyParagraphToRemove(std::move(emptyParagraphToRemove))
    {}
    QString blockId;
    QString codeLanguage;
    std::optional<QString> emptyParagraphToRemove;
};

/// Leaves a code block: it keeps `textToKeep` and a new paragraph after it
/// takes `textToMove`, with the caret at its end.
struct ExitCodeBlockRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ExitCodeBlockRequest)
    ExitCodeBlockRequest(QString blockId, QString textToKeep, QString textToMove)
        : blockId(std::move(blockId)), textToKeep(std::move(textToKeep)), textToMove(std::move(textToMove))
    {}
    QString blockId;
    QString textToKeep;
    QString textToMove;
};

/// Sets a code block's language; the empty string removes it.
struct ChangeCodeBlockLanguageRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ChangeCodeBlockLanguageRequest)
    ChangeCodeBlockLanguageRequest(QString blockId, QString codeLanguage)
        : blockId(std::move(blockId)), codeLanguage(std::move(codeLanguage))
    {}
    QString blockId;
    QString codeLanguage;
};

/// Enter inside a code block. On an empty last line (the caret at the end of
/// a text ending in "\n") it leaves the block: the "\n" goes and an empty
/// paragraph follows with the caret in it (`newBlockId`, or a fresh id when
/// that is empty or taken). Otherwise it inserts "\n" plus the current
/// line's indentation; after an opening bracket it also opens an indented
/// middle line and puts the matching closer below it.
class SmartCodeBlockNewlineCommand final : public framework::EditCommand
{
public:
    explicit SmartCodeBlockNewlineCommand(QString blockId, QString newBlockId = {})
        : m_blockId(std::move(blockId)), m_newBlockId(std::move(newBlockId))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_blockId;
    QString m_newBlockId;
};

class ConvertToCodeBlockCommand final : public framework::EditCommand
{
public:
    explicit ConvertToCodeBlockCommand(ConvertToCodeBlockRequest request) : m_request(std::move(request)) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    ConvertToCodeBlockRequest m_request;
};

class ExitCodeBlockCommand final : public framework::EditCommand
{
public:
    explicit ExitCodeBlockCommand(ExitCodeBlockRequest request) : m_request(std::move(request)) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    ExitCodeBlockRequest m_request;
};

class ChangeCodeBlockLanguageCommand final : public framework::EditCommand
{
public:
    explicit ChangeCodeBlockLanguageCommand(ChangeCodeBlockLanguageRequest request) : m_request(std::move(request)) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    ChangeCodeBlockLanguageRequest m_request;
};

/// Takes `NewlineAtCaretRequest` while the selection is a caret in a code block.
framework::RequestHandler codeBlockNewlineHandler();
framework::RequestHandler convertToCodeBlockHandler();
framework::RequestHandler exitCodeBlockHandler();
framework::RequestHandler changeCodeBlockLanguageHandler();

/// Enter after a paragraph that holds only an opening fence ("```" plus an
/// optional language word of ASCII letters, digits and "_") turns it into a
/// code block.
class CodeBlockConversionReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("CodeBlockConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// A closing fence ("```" alone on the caret's line) typed inside a code
/// block ends the block there: the lines above stay code, the text after
/// the caret moves into a new paragraph below.
class CodeBlockCloseFenceReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("CodeBlockCloseFenceReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// Tab (press or repeat, without Shift) with a caret in a code block inserts
/// two spaces there; every other key passes on.
framework::KeyboardAction tabToIndentCodeBlock();

/// The ways out of a code block that a code block at the end of a note
/// needs, since no text after it can be clicked: Ctrl+Enter or Escape (with
/// a caret) anywhere in the block, and Down on its last line when it is the
/// last block, go to the empty paragraph after it, made when there is none.
/// Enter pressed right after a typed closing fence is taken as the end of
/// the fence's line, which the fence already left: it adds no second empty
/// paragraph.
framework::KeyboardAction leaveCodeBlockByKeys();

} // namespace nobrel::editor
