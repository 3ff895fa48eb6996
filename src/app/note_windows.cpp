// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/note_windows.h"

#include "editor/markdown_reader.h"
#include "editor/markdown_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace nobrel::app {

namespace {

struct LoadedNote
{
    bool ok = false;
    QString text; // the normal form, or the reason it could not be read
};

// Runs on the thread pool: reading and converting a big note must not stall
// the windows that are already open.
LoadedNote loadNormalForm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {false, file.errorString()};
    }
    const QString markdown = QString::fromUtf8(file.readAll());
    return {true, editor::documentToMarkdown(editor::safeMarkdownToDocumentWithParser(markdown))};
}

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// Kept out of the coroutine: GCC 12 cannot compile QStringLiteral there.
QString failureText(const QString &name, const QString &reason)
{
    return QStringLiteral("Couldn’t open “%1”: %2").arg(name, reason);
}

void activate(QWidget *window)
{
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

NoteWindows::NoteWindows(QObject *parent)
    : QObject(parent)
{
}

NoteWindows::~NoteWindows() = default;

QWidget *NoteWindows::createWindow(const QString &title, const QString &text)
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto *view = new QPlainTextEdit(window);
    view->setReadOnly(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);
    window->setCentralWidget(view);
    window->resize(760, 880);
    return window;
}

void NoteWindows::showPlaceholder()
{
    m_placeholder = createWindow(QStringLiteral("Nobrel"),
                                 QStringLiteral("No note is open.\n\nOpen one from a terminal with:  nobrel FILE.md"));
    activate(m_placeholder);
}

QCoro::Task<> NoteWindows::openFromFinder(QString path)
{
    const QString key = canonicalOrClean(path);
    if (QPointer<QWidget> existing = m_windows.value(key)) {
        activate(existing);
        co_return;
    }
    QPointer<NoteWindows> self = this;
    const LoadedNote note = co_await QtConcurrent::run(loadNormalForm, key);
    if (!self) {
        co_return;
    }
    // Another request for the same file may have finished first.
    if (QPointer<QWidget> existing = m_windows.value(key)) {
        activate(existing);
        co_return;
    }
    const QString name = QFileInfo(key).fileName();
    const QString text = note.ok ? note.text : failureText(name, note.text);
    QWidget *window = createWindow(name, text);
    window->setWindowFilePath(key);
    m_windows.insert(key, window);
    activate(window);
    if (m_placeholder) {
        m_placeholder->close();
    }
}

} // namespace nobrel::app
