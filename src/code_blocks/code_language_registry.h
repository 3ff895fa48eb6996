// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <KSyntaxHighlighting/Definition>

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace KSyntaxHighlighting {
class Repository;
}

namespace nobrel::editor {

/// Resolves the language word written after a code fence to a
/// KSyntaxHighlighting definition, and owns the one repository of definitions
/// that the whole process shares.
///
/// Loading the repository reads the metadata of a few hundred definitions, so
/// it is created once, on first use, and never destroyed: highlighter states
/// cached by open views point into its definitions and must stay valid until
/// the process ends.
///
/// Thread safety: KSyntaxHighlighting loads a definition's rules lazily, the
/// first time a line is highlighted with it, and that loading writes to data
/// that every user of the definition shares. All use of the repository and of
/// the definitions it hands out, lookups and highlighting alike, therefore
/// happens under `mutex()`. Highlighting is normally done on the UI thread;
/// the lock makes a document load that colours code on a worker thread safe
/// as well, at the price of serialising highlighting, which is short.
class CodeLanguageRegistry
{
public:
    /// The process-wide registry, created on first use (thread-safe).
    static CodeLanguageRegistry &shared();

    /// Held by any code that touches the repository or highlights with one of
    /// its definitions.
    std::mutex &mutex() { return m_mutex; }

    /// The definition for a fence language word, or an invalid definition when
    /// the word is empty or names no language. The word is matched without
    /// regard to case against definition names first, then the aliases people
    /// commonly type after a fence ("js", "py", "c++", …), then the file
    /// extensions and file names of the definitions ("rs", "dockerfile").
    /// The caller holds `mutex()`.
    KSyntaxHighlighting::Definition definitionFor(const QString &language) const;

    /// Every language a fence may name, as (word, name) pairs sorted by
    /// name: each visible definition once, with a word that `definitionFor`
    /// gives it back for (its name when that is one word, else an alias or
    /// an extension). The caller holds `mutex()`.
    QVector<std::pair<QString, QString>> fenceLanguages() const;

private:
    CodeLanguageRegistry();
    ~CodeLanguageRegistry();

    void buildIndex();

    std::mutex m_mutex;
    std::unique_ptr<KSyntaxHighlighting::Repository> m_repository;
    /// Lower-cased language word to definition.
    QHash<QString, KSyntaxHighlighting::Definition> m_byWord;
};

} // namespace nobrel::editor
