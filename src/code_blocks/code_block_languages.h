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

} // namespace nobrel::editor
