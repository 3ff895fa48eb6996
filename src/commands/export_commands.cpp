// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Export and print: the note as an HTML page or a PDF, or on paper. The
// conversions run on the thread pool over a snapshot of the blocks; the UI
// thread only asks where, shows the progress and reports the outcome.
#include "commands/app_commands.h"
#include "commands/command_dialogs.h"

#include "base/thread_pool_task.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "export/html_export.h"
#include "export/paged_export.h"
#include "markdown/markdown_writer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>
#include <memory>

namespace nobrel::commands {

namespace {

// What an export reads of the active window, taken on the UI thread.
struct NoteToExport
{
    framework::BlockList blocks;
    QString name; ///< the note's file name without ".md", or "Untitled"
    QString noteFolder; ///< empty for an untitled note
    QString suggestedFolder;
};

std::optional<NoteToExport> noteOf(CommandWindow &window)
{
    // Raw edits reach the document first, as a save does.
    window.rawSource().exit();
    const std::shared_ptr<editor::EditorController> editor = window.editor();
    if (!editor)
        return std::nullopt;
    NoteToExport note{editor->document().blocks(),
                      QStringLiteral("Untitled"),
                      {},
                      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    if (const std::optional<QString> &path = editor->path()) {
        const QFileInfo info(*path);
        note.name = info.completeBaseName();
        note.noteFolder = info.absolutePath();
        note.suggestedFolder = note.noteFolder;
    }
    return note;
}

QCoro::Task<std::optional<ExportTarget>> pickWithQtPanel(QWidget *window, QString suggested, QStringList kinds)
{
    auto *dialog = new QFileDialog(window, QStringLiteral("Export"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own panel, because the kinds are the choice the export offers and
    // the desktop's panels may not report which one was picked.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(kinds);
    dialog->setDefaultSuffix(QFileInfo(suggested).suffix());
    dialog->setDirectory(QFileInfo(suggested).absolutePath());
    dialog->selectFile(QFileInfo(suggested).fileName());
    QPointer<QFileDialog> guard = dialog;
    auto show = awaitDialog(dialog);
    const std::optional<int> result = co_await show;
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return ExportTarget{guard->selectedFiles().constFirst(), int(kinds.indexOf(guard->selectedNameFilter()))};
}

QCoro::Task<bool> chooseWithPrintDialog(QWidget *window, QPrinter *printer)
{
    auto *dialog = new QPrintDialog(printer, window);
    auto show = awaitDialog(dialog);
    const std::optional<int> result = co_await show;
    co_return result == QDialog::Accepted;
}

// A progress dialog for paged work, shown only when the work lasts; its
// Cancel sets the flag the worker reads between pages.
class PageProgressDialog
{
public:
    PageProgressDialog(QWidget *window, const QString &label)
        : m_dialog(new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, window)),
          m_stop(std::make_shared<std::atomic<bool>>(false))
    {
        m_dialog->setWindowTitle(QStringLiteral("Exporting"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(400);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [stop = m_stop] { *stop = true; });
    }
    ~PageProgressDialog()
    {
        if (m_dialog)
            m_dialog->deleteLater();
    }

    /// Safe to call from the worker: the numbers go to the dialog's thread.
    exporting::PageProgress progress() const
    {
        QPointer<QProgressDialog> dialog = m_dialog;
        return [dialog, stop = m_stop](int done, int total) {
            QMetaObject::invokeMethod(
                dialog.data(),
                [dialog, done, total] {
                    if (dialog) {
                        dialog->setMaximum(total);
                        dialog->setValue(done);
                    }
                },
                Qt::QueuedConnection);
            return !*stop;
        };
    }

private:
    QPointer<QProgressDialog> m_dialog;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

QString exportFailed(const QString &path, const QString &reason)
{
    return QStringLiteral("“%1” couldn’t be exported. %2").arg(QFileInfo(path).fileName(), reason).trimmed();
}

using ExportPicker = std::function<QCoro::Task<std::optional<ExportTarget>>(QWidget *, QString, QStringList)>;

/// What an export starts from: the window, the note as it is now, and
/// the file the user chose for it.
struct ExportStart
{
    std::shared_ptr<CommandWindow> window;
    NoteToExport note;
    ExportTarget target;
};

// The active note and where it is to go as a file ending in `suffix`, one of
// `kinds`; none without a window, when the panel was cancelled, or when the
// window went away meanwhile.
QCoro::Task<std::optional<ExportStart>> startExport(ExportPicker picker, std::shared_ptr<CommandWindow> window,
                                                    QString suffix, QStringList kinds)
{
    if (!window)
        co_return std::nullopt;
    std::optional<NoteToExport> note = noteOf(*window);
    if (!note)
        co_return std::nullopt;
    const QString suggested = QDir(note->suggestedFolder).filePath(note->name + suffix);
    auto pick =
        picker ? picker(window->navigator(), suggested, kinds) : pickWithQtPanel(window->navigator(), suggested, kinds);
    const std::optional<ExportTarget> target = co_await pick;
    if (!target || !window->isLive())
        co_return std::nullopt;
    co_return ExportStart{window, std::move(*note), *target};
}

} // namespace

QCoro::Task<> AppCommands::exportHtml()
{
    auto start = startExport(m_c.exportPicker, activeWindow(), QStringLiteral(".html"),
                             {QStringLiteral("HTML, images beside it (*.html *.htm)"),
                              QStringLiteral("HTML, images inside it (*.html *.htm)")});
    const std::optional<ExportStart> started = co_await start;
    if (!started)
        co_return;
    const std::shared_ptr<CommandWindow> &window = started->window;
    const NoteToExport *note = &started->note;
    const ExportTarget *target = &started->target;
    exporting::HtmlExportOptions options;
    options.title = note->name;
    options.noteFolder = note->noteFolder;
    options.exportFolder = QFileInfo(target->path).absolutePath();
    options.images = target->kind == 1 ? exporting::ExportImages::embedded : exporting::ExportImages::linked;
    auto write = editor::runOnThreadPool([blocks = note->blocks, options, path = target->path]() -> QString {
        const QString page = exporting::standaloneHtml(editor::documentToMarkdown(blocks), options);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        file.write(page.toUtf8());
        return file.commit() ? QString() : file.errorString();
    });
    const QString error = co_await write;
    if (!error.isEmpty() && window->isLive())
        window->showMessage(QStringLiteral("Export Failed"), exportFailed(target->path, error));
}

QCoro::Task<> AppCommands::exportPdf()
{
    auto start = startExport(m_c.exportPicker, activeWindow(), QStringLiteral(".pdf"), {QStringLiteral("PDF (*.pdf)")});
    const std::optional<ExportStart> started = co_await start;
    if (!started)
        co_return;
    const std::shared_ptr<CommandWindow> &window = started->window;
    const NoteToExport *note = &started->note;
    const ExportTarget *target = &started->target;
    PageProgressDialog progress(window->navigator(),
                                QStringLiteral("Exporting “%1”…").arg(QFileInfo(target->path).fileName()));
    auto write =
        editor::runOnThreadPool([blocks = note->blocks, folder = note->noteFolder, title = note->name,
                                 path = target->path, report = progress.progress()]() -> std::optional<QString> {
            return exporting::writePdf(exporting::noteBodyHtml(editor::documentToMarkdown(blocks)), folder, title, path,
                                       report);
        });
    const std::optional<QString> error = co_await write;
    if (error && window->isLive())
        window->showMessage(QStringLiteral("Export Failed"), *error);
}

QCoro::Task<> AppCommands::print()
{
    const std::shared_ptr<CommandWindow> window = activeWindow();
    if (!window)
        co_return;
    const std::optional<NoteToExport> note = noteOf(*window);
    if (!note)
        co_return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(note->name);
    auto choose = m_c.printerChooser ? m_c.printerChooser(window->navigator(), printer.get())
                                     : chooseWithPrintDialog(window->navigator(), printer.get());
    const bool chosen = co_await choose;
    if (!chosen || !window->isLive())
        co_return;
    PageProgressDialog progress(window->navigator(), QStringLiteral("Printing “%1”…").arg(note->name));
    auto paint = editor::runOnThreadPool(
        [blocks = note->blocks, folder = note->noteFolder, printer, report = progress.progress()] {
            return exporting::paintPages(exporting::noteBodyHtml(editor::documentToMarkdown(blocks)), folder, *printer,
                                         report);
        });
    const exporting::PagesOutcome outcome = co_await paint;
    if (outcome == exporting::PagesOutcome::failed && window->isLive())
        window->showMessage(QStringLiteral("Printing Failed"),
                            QStringLiteral("“%1” couldn’t be printed.").arg(note->name));
}

} // namespace nobrel::commands
