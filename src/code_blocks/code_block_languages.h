// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QVector>

namespace nobrel::editor {

/// One entry of the code block language menu: the code written after the
/// fence and the name shown.
struct CodeBlockLanguage
{
    QString code;
    QString name;
};

/// The languages the code block menu offers, in menu order; the first entry
/// (empty code) is plain text.
const QVector<CodeBlockLanguage> &codeBlockLanguages();

/// The name shown for a language code: the menu's name when the code is in
/// the table, the code itself otherwise ("lua" stays "lua").
QString codeBlockLanguageName(const QString &code);

/// Every language of the code block menu: the common ones of
/// `codeBlockLanguages` first, then every other language the highlighter
/// knows, by name.
const QVector<CodeBlockLanguage> &codeBlockMenuLanguages();
/// How many entries of `codeBlockMenuLanguages` are the common ones.
int commonCodeBlockLanguageCount();

/// Whether a block whose fence names `code` is in the language of menu
/// entry `entryCode`: the same word regardless of case, or two words for
/// one language ("js" and "javascript", "sh" and "bash").
bool isSameCodeLanguage(const QString &code, const QString &entryCode);

} // namespace nobrel::editor
