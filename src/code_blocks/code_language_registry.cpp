// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_language_registry.h"

#include <KSyntaxHighlighting/Repository>

#include <algorithm>
#include <utility>

namespace nobrel::editor {

namespace {

/// Words people type after a fence that are neither a definition's name nor
/// one of its extensions, or whose extension several definitions claim ("sh"
/// is both Bash and Zsh; "h" would otherwise pick by priority alone).
const std::pair<const char *, const char *> kAliases[] = {
    {"js", "JavaScript"},
    {"javascript", "JavaScript"},
    {"jsx", "JavaScript React (JSX)"},
    {"ts", "TypeScript"},
    {"tsx", "TypeScript React (TSX)"},
    {"py", "Python"},
    {"python3", "Python"},
    {"sh", "Bash"},
    {"bash", "Bash"},
    {"shell", "Bash"},
    {"zsh", "Zsh"},
    {"yml", "YAML"},
    {"c++", "C++"},
    {"cpp", "C++"},
    {"cs", "C#"},
    {"csharp", "C#"},
    {"rb", "Ruby"},
    {"rs", "Rust"},
    {"kt", "Kotlin"},
    {"md", "Markdown"},
    {"json", "JSON"},
    {"html", "HTML"},
    {"xml", "XML"},
    {"sql", "SQL"},
    {"go", "Go"},
    {"golang", "Go"},
    {"swift", "Swift"},
    {"java", "Java"},
    {"diff", "Diff"},
    {"patch", "Diff"},
    {"dockerfile", "Dockerfile"},
    {"toml", "TOML"},
    {"ini", "INI Files"},
};

/// The lookup word a file-name pattern of a definition stands for: "*.rs"
/// gives "rs", "Dockerfile" gives "dockerfile"; patterns with wildcards in
/// other places ("*patch", ".gitattributes*") give nothing.
QString wordForPattern(const QString &pattern)
{
    QString word = pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2) : pattern;
    if (word.isEmpty() || word.contains(QLatin1Char('*')) || word.contains(QLatin1Char('?'))
        || word.contains(QLatin1Char('[')))
        return {};
    return word.toLower();
}

} // namespace

CodeLanguageRegistry &CodeLanguageRegistry::shared()
{
    // Deliberately never destroyed; see the class comment.
    static CodeLanguageRegistry *registry = new CodeLanguageRegistry;
    return *registry;
}

CodeLanguageRegistry::CodeLanguageRegistry() : m_repository(std::make_unique<KSyntaxHighlighting::Repository>())
{
    buildIndex();
}

CodeLanguageRegistry::~CodeLanguageRegistry() = default;

void CodeLanguageRegistry::buildIndex()
{
    // A fixed order makes the result independent of how the repository lists
    // its definitions: visible before hidden, higher priority first, then by
    // name. The first definition to claim a word keeps it.
    QVector<KSyntaxHighlighting::Definition> definitions = m_repository->definitions();
    std::sort(definitions.begin(), definitions.end(),
              [](const KSyntaxHighlighting::Definition &a, const KSyntaxHighlighting::Definition &b) {
                  if (a.isHidden() != b.isHidden())
                      return !a.isHidden();
                  if (a.priority() != b.priority())
                      return a.priority() > b.priority();
                  return a.name() < b.name();
              });

    for (const auto &definition : std::as_const(definitions)) {
        const QString word = definition.name().toLower();
        if (!m_byWord.contains(word))
            m_byWord.insert(word, definition);
    }

    QHash<QString, KSyntaxHighlighting::Definition> byName;
    for (const auto &definition : std::as_const(definitions))
        byName.insert(definition.name(), definition);
    for (const auto &[alias, name] : kAliases) {
        const QString word = QString::fromUtf8(alias);
        const auto it = byName.constFind(QString::fromUtf8(name));
        if (it != byName.constEnd() && !m_byWord.contains(word))
            m_byWord.insert(word, *it);
    }

    for (const auto &definition : std::as_const(definitions)) {
        const auto patterns = definition.extensions();
        for (const QString &pattern : patterns) {
            const QString word = wordForPattern(pattern);
            if (!word.isEmpty() && !m_byWord.contains(word))
                m_byWord.insert(word, definition);
        }
    }
}

QVector<std::pair<QString, QString>> CodeLanguageRegistry::fenceLanguages() const
{
    QVector<std::pair<QString, QString>> languages;
    QVector<KSyntaxHighlighting::Definition> definitions = m_repository->definitions();
    for (const KSyntaxHighlighting::Definition &definition : std::as_const(definitions)) {
        if (definition.isHidden())
            continue;
        QStringList words;
        const QString name = definition.name().toLower();
        if (!name.contains(QLatin1Char(' ')))
            words << name;
        for (const auto &[alias, aliasName] : kAliases) {
            if (definition.name() == QString::fromUtf8(aliasName))
                words << QString::fromUtf8(alias);
        }
        for (const QString &pattern : definition.extensions())
            words << wordForPattern(pattern);
        for (const QString &word : std::as_const(words)) {
            // A fence's info string ends at white space; the word must lead back here.
            if (!word.isEmpty() && !word.contains(QLatin1Char(' '))
                && m_byWord.value(word).name() == definition.name()) {
                languages.append({word, definition.name()});
                break;
            }
        }
    }
    std::sort(languages.begin(), languages.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    return languages;
}

KSyntaxHighlighting::Definition CodeLanguageRegistry::definitionFor(const QString &language) const
{
    const QString word = language.trimmed().toLower();
    if (word.isEmpty())
        return {};
    return m_byWord.value(word);
}

} // namespace nobrel::editor
