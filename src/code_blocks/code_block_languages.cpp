// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_languages.h"

#include "code_blocks/code_language_registry.h"

#include <KSyntaxHighlighting/Definition>

#include <QSet>

#include <mutex>

namespace nobrel::editor {

const QVector<CodeBlockLanguage> &codeBlockLanguages()
{
    // Built once on the first call, so the returned reference stays valid for later callers. Row
    // order matters: `codeBlockMenuLanguages` copies these rows as its prefix.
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

QString codeBlockLanguageName(const QString &code)
{
    // The match is exact and case-sensitive, so "cpp" gives "C++" but "CPP" falls through and
    // comes back as "CPP". An empty code matches the first row and gives "Plain text".
    for (const CodeBlockLanguage &language : codeBlockLanguages()) {
        if (language.code == code)
            return language.name;
    }
    return code;
}

const QVector<CodeBlockLanguage> &codeBlockMenuLanguages()
{
    static const QVector<CodeBlockLanguage> languages = [] {
        QVector<CodeBlockLanguage> all = codeBlockLanguages();
        CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
        std::lock_guard lock(registry.mutex());
        QSet<QString> common;
        for (const CodeBlockLanguage &language : std::as_const(all)) {
            const KSyntaxHighlighting::Definition definition = registry.definitionFor(language.code);
            if (definition.isValid())
                common.insert(definition.name());
        }
        // Compared by definition name rather than by word, since the registry may pick another
        // word for the same language: it offers "c++" where the table has "cpp", and comparing
        // words would list C++ twice.
        for (const auto &[word, name] : registry.fenceLanguages()) {
            if (!common.contains(name))
                all.append({word, name});
        }
        return all;
    }();
    return languages;
}

int commonCodeBlockLanguageCount()
{
    // Holds as a prefix length because the menu list only appends to its copy of the table. Plain
    // text is counted, so with 21 rows the first extra language sits at index 21.
    return int(codeBlockLanguages().size());
}

bool isSameCodeLanguage(const QString &code, const QString &entryCode)
{
    // Needs no registry lookup, so a word no definition knows still matches itself, and two empty
    // codes match as plain text.
    if (code.compare(entryCode, Qt::CaseInsensitive) == 0)
        return true;
    if (code.isEmpty() || entryCode.isEmpty())
        return false;
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    std::lock_guard lock(registry.mutex());
    const KSyntaxHighlighting::Definition a = registry.definitionFor(code);
    const KSyntaxHighlighting::Definition b = registry.definitionFor(entryCode);
    // Without the validity checks, two different unknown words would match, as both yield a
    // default definition with the same name.
    return a.isValid() && b.isValid() && a.name() == b.name();
}

} // namespace nobrel::editor
