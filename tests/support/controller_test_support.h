// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Helpers shared by the editor controller tests: real files in a temporary
// folder, typing through the edit pipeline, and a quick way to run a
// coroutine to its end.

#include "controller/editor_controller.h"
#include "markdown/markdown_writer.h"

#include "await_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace nobrel::editor::testing {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    file.write(bytes);
}

/// The file's bytes, or nothing when it is missing or not a file.
inline std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

/// Sets the file's modification time to `seconds` after the epoch, the way
/// another program's write a moment later would change it.
inline void setModifiedTime(const QString &path, qint64 seconds)
{
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

/// Types `text` at the end of the document's last text block.
inline void typeAtEnd(EditorController &controller, const QString &text)
{
    using namespace nobrel::framework;
    const EditorDocument &document = controller.document();
    for (int i = document.blockCount() - 1; i >= 0; --i) {
        const BlockPtr block = document.blockAt(i);
        if (const auto *textBlock = block->as<TextBlock>()) {
            controller.editor().submit(makeRequest(SetSelectionRequest(
                DocSelection::collapsed({block->id(), NodePosition::text(textBlock->text().length())}),
                SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
            controller.editor().submit(makeRequest(InsertTextAtCaretRequest(text)));
            return;
        }
    }
    throw std::runtime_error("no text block to type into");
}

inline QString markdownOf(const EditorController &controller)
{
    return documentToMarkdown(controller.document());
}

/// Runs a coroutine to its end (see `awaitTask`).
template<typename T>
T run(QCoro::Task<T> task, int timeoutMs = 10000)
{
    return nobrel::testing::awaitTask(std::move(task), timeoutMs);
}

inline void run(QCoro::Task<> task, int timeoutMs = 10000)
{
    nobrel::testing::awaitTask(std::move(task), timeoutMs);
}

/// Waits until the controller has no file operation running or waiting.
inline void waitIdle(const EditorController &controller, int timeoutMs = 10000)
{
    nobrel::testing::detail::spinUntil([&] { return controller.isIdle(); }, timeoutMs);
}

} // namespace nobrel::editor::testing
