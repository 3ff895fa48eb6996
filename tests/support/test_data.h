// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Where the tests find their Markdown files. By default only the repository's
// own `tests/data`, so that what is tested never depends on what a machine
// has installed. NOBREL_TEST_DATA is a colon-separated list: its first entry,
// when not empty, replaces that folder; further entries are folders of real
// notes that the corpus tests read as well, for example
// `NOBREL_TEST_DATA=:/usr/share/doc` to try the installed documentation.

#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace nobrel::test {

inline QStringList testDataEntries()
{
    return qEnvironmentVariable("NOBREL_TEST_DATA").split(u':');
}

/// The folder of the repository's test data.
inline QString testDataDirectory()
{
    const QString first = testDataEntries().constFirst();
    return first.isEmpty() ? QStringLiteral(NOBREL_TEST_DATA_DIR) : first;
}

/// The further folders of real notes NOBREL_TEST_DATA names; none by default.
inline QStringList extraNoteFolders()
{
    QStringList folders = testDataEntries().mid(1);
    folders.removeAll(QString());
    return folders;
}

/// The Markdown files under `roots`, sorted.
inline QStringList markdownFilesUnder(const QStringList &roots)
{
    QStringList files;
    for (const QString &root : roots) {
        QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

} // namespace nobrel::test
