// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// nobrel-format: writes Markdown files in the normal form that Nobrel saves,
// through the same reader and writer as the editor.

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"
#include "storage/safe_file_write.h"
#include "storage/utf8_validation.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <exception>

using namespace nobrel::editor;

namespace {

const char usage[] = "Usage: nobrel-format [OPTION]... [--] [FILE]...\n"
                     "Writes each Markdown FILE in the normal form that Nobrel saves.\n"
                     "With no FILE, or when FILE is -, reads standard input.\n"
                     "\n"
                     "  -i, --in-place  rewrite the files that are not in normal form, in place\n"
                     "                  (a file's identity, permissions and links are kept)\n"
                     "      --check     list the files that are not in normal form; change nothing\n"
                     "  -h, --help      show this help and exit\n"
                     "      --version   show the version and exit\n"
                     "      --          end of options: later arguments are files, even \"-i\"\n"
                     "\n"
                     "Without -i or --check the normal forms go to standard output, one after\n"
                     "another, separated by a line ending when there are several files.\n"
                     "\n"
                     "A file that cannot be read, is not valid UTF-8, or whose normal form would\n"
                     "not read back the same, is reported on standard error and left untouched;\n"
                     "the other files are still processed.\n"
                     "\n"
                     "Exit status: 0 when all went well, 1 when --check found files that are not\n"
                     "in normal form, 2 when a file could not be processed or on wrong usage.\n";

enum class Mode {
    Print,
    InPlace,
    Check
};

// Compared with the paths as given, so a file that is really called "-" has to be named in another
// way, such as "./-".
const QString standardInputName = QStringLiteral("-");

/// The file being processed, named in the codec's log lines so that a
/// warning about a link can be traced to its note.
QString currentFile;

void printError(const QString &message)
{
    // Messages go out in the locale's encoding and on standard error, which keeps them out of the
    // normal forms or file lists on standard output.
    std::fputs(("nobrel-format: " + message + '\n').toLocal8Bit().constData(), stderr);
}

QString displayName(const QString &path)
{
    return path == standardInputName ? QStringLiteral("<standard input>") : path;
}

void logToStandardError(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Outside the file loop currentFile is empty and the message is printed without a name.
    printError(currentFile.isEmpty() ? message : displayName(currentFile) + QStringLiteral(": ") + message);
}

/// Raised for a file that must be left alone; the message names the reason.
struct FileProblem
{
    // Holds the reason alone: main puts the file's name in front and "; left unchanged" behind it,
    // so throw it only while the file is still untouched.
    QString message;
};

QByteArray readStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw FileProblem{input.errorString()};
    QByteArray bytes = input.readAll();
    // readAll returns whatever it got before a failure, so without this check a cut-off input
    // would pass for a complete one.
    if (input.error() != QFileDevice::NoError)
        throw FileProblem{input.errorString()};
    return bytes;
}

/// The documents of the file read last. Freeing a large note's blocks took a
/// twentieth of a run, and the run ends when the last file is done: its
/// documents are left to the end of the process, which gives all memory back
/// at once. Those of a file before are freed when the next one is read.
struct LastDocuments
{
    nobrel::framework::EditorDocument read;
    nobrel::framework::EditorDocument readBack;
};
LastDocuments *lastDocuments = nullptr;

/// The normal form of a file's bytes, checked before anyone relies on it:
/// it must read back as the same document, or the file would lose content
/// when it is rewritten.
QByteArray normalForm(const QByteArray &bytes)
{
    const qsizetype invalid = firstInvalidUtf8Offset(bytes);
    if (invalid >= 0)
        throw FileProblem{QStringLiteral("not valid UTF-8 (byte 0x%1 at offset %2)")
                              .arg(uchar(bytes.at(int(invalid))), 2, 16, QLatin1Char('0'))
                              .arg(invalid)};
    // With its length: the QByteArray overload stops at the first NUL byte.
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    try {
        delete lastDocuments;
        lastDocuments = nullptr;
        auto document = markdownToDocument(text);
        const QString normal = documentToMarkdown(document);
        // A file already in its normal form reads back as what was just
        // read: the reader gives the same blocks for the same text.
        if (normal == text) {
            lastDocuments = new LastDocuments{std::move(document), {}};
            return bytes;
        }
        auto readBack = markdownToDocument(normal);
        const QString difference = firstContentDifference(document, readBack);
        lastDocuments = new LastDocuments{std::move(document), std::move(readBack)};
        if (!difference.isEmpty())
            throw FileProblem{QStringLiteral("its normal form would not read back the same (%1); "
                                             "please report this with the file")
                                  .arg(difference)};
        return normal.toUtf8();
    } catch (const MarkdownParseError &error) {
        throw FileProblem{QStringLiteral("could not be parsed (%1)").arg(QString::fromUtf8(error.what()))};
    }
}

bool writeStandardOutput(const QByteArray &bytes)
{
    // A short write counts as failure. Success may only mean that the bytes are in the stdio
    // buffer, which is why main flushes at the end.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Installed before any parsing, so that warnings from the reader and writer come out with the
    // file's name.
    qInstallMessageHandler(logToStandardError);

    Mode mode = Mode::Print;
    bool sawInPlace = false;
    bool sawCheck = false;
    QStringList files;
    bool optionsEnded = false;
    // argv rather than QCoreApplication::arguments(): file names are bytes,
    // and QFile::decodeName keeps names that are not valid in the locale.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument = argv[i];
        // A lone "-" is a file name, not an option, and after "--" everything is.
        if (!optionsEnded && argument.startsWith('-') && argument != "-") {
            if (argument == "--")
                optionsEnded = true;
            else if (argument == "-i" || argument == "--in-place")
                sawInPlace = true;
            else if (argument == "--check")
                sawCheck = true;
            else if (argument == "-h" || argument == "--help") {
                std::fputs(usage, stdout);
                // Help and version return at once, without looking at later arguments or touching
                // files.
                return 0;
            } else if (argument == "--version") {
                std::fputs("nobrel-format " NOBREL_VERSION "\n", stdout);
                return 0;
            } else {
                printError(QStringLiteral("unknown option %1\nTry 'nobrel-format --help'.")
                               .arg(QString::fromLocal8Bit(argument)));
                return 2;
            }
            continue;
        }
        files << QFile::decodeName(argument);
    }
    // Tested after the loop, so the conflict is found in either order and before any file is read.
    if (sawInPlace && sawCheck) {
        printError(QStringLiteral("-i and --check cannot be used together"));
        return 2;
    }
    if (sawInPlace)
        mode = Mode::InPlace;
    if (sawCheck)
        mode = Mode::Check;
    // Has to come before the -i check: "nobrel-format -i" without files then becomes a request to
    // rewrite standard input and is refused.
    if (files.isEmpty())
        files << standardInputName;
    if (mode == Mode::InPlace && files.contains(standardInputName)) {
        printError(QStringLiteral("-i rewrites files; standard input has none to rewrite"));
        return 2;
    }

    int status = 0;
    bool printedOne = false;
    for (const QString &path : files) {
        currentFile = path;
        try {
            QByteArray bytes;
            try {
                bytes = path == standardInputName ? readStandardInput() : readFileBytes(path);
            } catch (const FileSystemError &error) {
                // Turned into a FileProblem so that a failed read is reported like the other
                // reasons, whichever source it came from.
                throw FileProblem{error.message()};
            }
            const QByteArray normal = normalForm(bytes);
            switch (mode) {
            case Mode::Print:
                // The separator goes in front of every form but the first one printed, and a file
                // that failed adds none: with A, a bad file and B the output is A, a line ending,
                // B. A failed write ends the run, since later files would go to the same stream.
                if ((printedOne && !writeStandardOutput("\n")) || !writeStandardOutput(normal)) {
                    printError(QStringLiteral("cannot write to standard output"));
                    return 2;
                }
                printedOne = true;
                break;
            case Mode::Check:
                if (normal != bytes) {
                    // encodeName reverses the decodeName used on the arguments, so the listed name
                    // can be passed on to other programs.
                    std::fputs((QFile::encodeName(path) + '\n').constData(), stdout);
                    // qMax keeps a 2 from an earlier failure; a plain assignment would lower it to
                    // 1.
                    status = qMax(status, 1);
                }
                break;
            case Mode::InPlace:
                // A file already in normal form is not opened for writing at all.
                if (normal != bytes) {
                    try {
                        const auto result = safeWriteFile(path, normal);
                        // The rewrite itself succeeded here, so the leftover copy is only reported
                        // and the exit status stays as it is.
                        if (result.sidecarLeftBehind)
                            printError(path + QStringLiteral(": rewritten, but its copy ") + *result.sidecarLeftBehind
                                       + QStringLiteral(" could not be removed"));
                    } catch (const FileSystemError &error) {
                        // A rewrite cut off half-way leaves the file partly
                        // written: say where the complete text is.
                        const auto sidecar = leftoverSidecarFor(path);
                        // EEXIST is left out, so a failure with that code falls through to the
                        // "left unchanged" report even when a sidecar is present.
                        if (sidecar && error.errorCode() != EEXIST) {
                            printError(path + QStringLiteral(": could not be rewritten (") + error.message()
                                       + QStringLiteral("); its complete normal form is kept in ") + *sidecar);
                            status = 2;
                            // Leaves the switch, not just the handler, and so skips the
                            // FileProblem below, whose "left unchanged" would be false for a
                            // half-written file.
                            break;
                        }
                        throw FileProblem{error.message()};
                    }
                }
                break;
            }
        } catch (const FileProblem &problem) {
            printError(displayName(path) + QStringLiteral(": ") + problem.message + QStringLiteral("; left unchanged"));
            status = 2;
        } catch (const std::exception &error) {
            printError(displayName(path) + QStringLiteral(": ") + QString::fromUtf8(error.what())
                       + QStringLiteral("; left unchanged"));
            status = 2;
        }
        currentFile.clear();
    }
    // Buffered output may fail only when it is flushed, for instance on a full disk. Without this
    // check such a run could still exit with 0.
    if (std::fflush(stdout) != 0) {
        printError(QStringLiteral("cannot write to standard output"));
        return 2;
    }
    return status;
}
