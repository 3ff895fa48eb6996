// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_languages.h"

namespace nobrel::editor {

// Holds the fixed table that pairs language codes with display names, and looks names up in it.
// The table is built on the first call and shared afterwards, so the returned reference stays
// valid and the order of the entries is the order callers see.
const QVector<CodeBlockLanguage> &codeBlockLanguages()
{
    static const QVector<CodeBlockLanguage> languages = {
        {QString(), QStringLiteral("Plain text")},
        {QStringLiteral("dart"), QStringLiteral("Dart")},
        {QStringLiteral("python"), QStringLiteral("Python")},
        {QStringLiteral("javascript"), QStringLiteral("JavaScript")},
        {QStringLiteral("typescript"), QStringLiteral("TypeScript")},
        {QStringLiteral("java"), QStringLiteral("Java")},
        {QStringLiteral("kotlin"), QStringLiteral("Kotlin")},
        {QStringLiteral("swift"), QStringLiteral("Swift")},
        {QStringLiteral("cpp"), QStringLiteral("C++")},
        {QStringLiteral("cs"), QStringLiteral("C#")},
        {QStringLiteral("go"), QStringLiteral("Go")},
        {QStringLiteral("rust"), QStringLiteral("Rust")},
        {QStringLiteral("ruby"), QStringLiteral("Ruby")},
        {QStringLiteral("php"), QStringLiteral("PHP")},
        {QStringLiteral("html"), QStringLiteral("HTML")},
        {QStringLiteral("css"), QStringLiteral("CSS")},
        {QStringLiteral("json"), QStringLiteral("JSON")},
        {QStringLiteral("yaml"), QStringLiteral("YAML")},
        {QStringLiteral("bash"), QStringLiteral("Bash")},
        {QStringLiteral("sql"), QStringLiteral("SQL")},
        {QStringLiteral("markdown"), QStringLiteral("Markdown")},
    };
    return languages;
}

// The comparison is exact and case-sensitive: "cs" gives "C#", while "CS" matches no entry and
// comes back as "CS". An empty code matches the first entry and gives "Plain text", so that entry
// has to stay in the table.
QString codeBlockLanguageName(const QString &code)
{
    for (const CodeBlockLanguage &language : codeBlockLanguages()) {
        if (language.code == code)
            return language.name;
    }
    return code;
}

} // namespace nobrel::editor
