// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_layout_passes.h"

#include "markdown/markdown_characters.h"
#include "markdown/markdown_fence_tracker.h"
#include "markdown/markdown_source_scans.h"

#include <algorithm>
#include <cstring>

namespace nobrel::editor {

namespace {

// The lines of the pass input, split at "\n" only: the writer's own output
// never holds another line ending outside code, and code lines are copied.
// The list is borrowed from the caller's storage, when there is one, and
// given back at the end of the pass.
class PassLines
{
public:
    PassLines(const MarkdownLayout &input, MarkdownPassStorage *storage) : m_storage(storage)
    {
        const QString &text = input.text;
        if (m_storage)
            m_lines.swap(m_storage->lines);
        m_lines.clear(); // keeps the capacity
        // The layout has one verbatim flag per line: no need to count them.
        m_lines.reserve(int(input.verbatim.size()) + 1);
        const QChar *data = text.constData();
        const int size = int(text.size());
        int start = 0;
        for (int end; (end = int(text.indexOf(u'\n', start))) >= 0; start = end + 1)
            m_lines.append(QStringView(data + start, end - start));
        m_lines.append(QStringView(data + start, size - start));
    }
    ~PassLines()
    {
        if (m_storage)
            m_storage->lines.swap(m_lines);
    }
    PassLines(const PassLines &) = delete;
    PassLines &operator=(const PassLines &) = delete;

    const QVector<QStringView> &lines() const { return m_lines; }

private:
    MarkdownPassStorage *const m_storage;
    QVector<QStringView> m_lines;
};

// Builds the output of a pass line by line. The output is planned as pieces:
// runs of input lines, which most lines are, and the few characters a pass
// adds (empty lines, indentation). A pass that changes nothing hands its input
// text back as it is. Otherwise, when the pass owns its input's buffer and the
// output fits in it, the pieces are moved into place from the end backwards;
// a large note's text then stays in the memory it was written to instead of
// being copied to fresh pages by every pass.
class LineWriter
{
public:
    LineWriter(QString &input, int sizeHint, int lineHint, MarkdownPassStorage *storage)
        : m_input(input), m_sizeHint(sizeHint), m_storage(storage)
    {
        m_out.verbatim.reserve(lineHint + 16);
    }

    void emit(QStringView line, bool verbatim = false)
    {
        const bool first = m_out.verbatim.isEmpty();
        if (!first)
            addLineEnd();
        addText(line);
        m_out.verbatim.append(verbatim);
        m_lastEmpty = line.isEmpty();
    }
    void emitIndented(int spaces, QStringView line)
    {
        if (!m_out.verbatim.isEmpty())
            addLineEnd();
        addAdded(QString(spaces, u' '));
        addText(line);
        m_out.verbatim.append(false);
        m_lastEmpty = spaces == 0 && line.isEmpty();
    }
    /// Marks the line emitted last as the first line of a table block of `lineCount` lines.
    void markTableStart(int lineCount)
    {
        m_out.tableStarts.append(int(m_out.verbatim.size()) - 1);
        m_out.tableLineCounts.append(lineCount);
    }
    bool isEmpty() const { return m_out.verbatim.isEmpty(); }
    bool lastLineEmpty() const { return m_lastEmpty; }
    MarkdownLayout take(QVector<MarkdownLayout::Continuation> continuations)
    {
        m_out.continuations = std::move(continuations);
        if (m_pieces.isEmpty()
            || (m_pieces.size() == 1 && m_pieces[0].start == 0 && !m_pieces[0].added
                && m_pieces[0].length == int(m_input.size()))) {
            m_out.text = std::move(m_input); // nothing changed: not copied
        } else if (!moveInPlace()) {
            copyPieces();
        }
        return std::move(m_out);
    }

private:
    struct Piece
    {
        int start = 0; ///< in the input, or in `m_added`
        int length = 0;
        bool added = false;
    };

    // The "\n" before the next line: from the input when the last piece
    // ends right before one there.
    void addLineEnd()
    {
        if (!m_pieces.isEmpty() && !m_pieces.last().added) {
            const Piece &last = m_pieces.last();
            const int end = last.start + last.length;
            if (end < m_input.size() && m_input.constData()[end] == u'\n') {
                m_pendingLineEnd = end;
                return;
            }
        }
        addAdded(QStringView(u"\n"));
    }
    void addText(QStringView text)
    {
        const QChar *base = m_input.constData();
        const bool fromInput = text.data() >= base && text.data() + text.size() <= base + m_input.size();
        if (!fromInput) {
            flushLineEnd();
            addAdded(text);
            return;
        }
        const int start = int(text.data() - base);
        if (m_pendingLineEnd >= 0) {
            // The input's own line end joins the run when the line follows it.
            if (start == m_pendingLineEnd + 1) {
                m_pieces.last().length += 1 + int(text.size());
                m_pendingLineEnd = -1;
                return;
            }
            flushLineEnd();
        }
        if (text.isEmpty())
            return;
        if (!m_pieces.isEmpty() && !m_pieces.last().added && m_pieces.last().start + m_pieces.last().length == start) {
            m_pieces.last().length += int(text.size());
            return;
        }
        m_pieces.append(Piece{start, int(text.size()), false});
    }
    void flushLineEnd()
    {
        if (m_pendingLineEnd < 0)
            return;
        m_pieces.last().length += 1;
        m_pendingLineEnd = -1;
    }
    void addAdded(QStringView text)
    {
        flushLineEnd();
        if (text.isEmpty())
            return;
        if (!m_pieces.isEmpty() && m_pieces.last().added
            && m_pieces.last().start + m_pieces.last().length == int(m_added.size())) {
            m_pieces.last().length += int(text.size());
        } else {
            m_pieces.append(Piece{int(m_added.size()), int(text.size()), true});
        }
        m_added += text;
    }

    // Moves the pieces into the input's own buffer, last first. Possible
    // when the buffer is the pass's alone, has room, and no run of input
    // lines has to move towards the start (a pass that only adds text).
    bool moveInPlace()
    {
        flushLineEnd();
        if (!m_input.isDetached())
            return false;
        qsizetype total = 0;
        for (const Piece &piece : std::as_const(m_pieces)) {
            if (!piece.added && total < piece.start)
                return false;
            total += piece.length;
        }
        if (total > m_input.capacity())
            return false;
        const qsizetype inputSize = m_input.size();
        if (total > inputSize)
            m_input.resize(int(total)); // within the capacity: the buffer stays
        QChar *data = m_input.data();
        qsizetype at = total;
        for (int p = int(m_pieces.size()) - 1; p >= 0; --p) {
            const Piece &piece = m_pieces[p];
            at -= piece.length;
            if (piece.added)
                std::copy_n(m_added.constData() + piece.start, piece.length, data + at);
            else if (piece.start != at)
                std::memmove(data + at, data + piece.start, sizeof(QChar) * std::size_t(piece.length));
        }
        if (total < inputSize)
            m_input.resize(int(total));
        m_out.text = std::move(m_input);
        return true;
    }

    void copyPieces()
    {
        QString text;
        // Writing into a buffer an earlier pass left behind spares
        // faulting in fresh memory for a large note's text.
        if (m_storage)
            text.swap(m_storage->text);
        text.resize(0);
        qsizetype total = 0;
        for (const Piece &piece : std::as_const(m_pieces))
            total += piece.length;
        text.reserve(int(std::max<qsizetype>(total, m_sizeHint) + 64));
        for (const Piece &piece : std::as_const(m_pieces))
            text.append((piece.added ? m_added.constData() : m_input.constData()) + piece.start, piece.length);
        m_out.text = std::move(text);
        if (m_storage)
            m_storage->text = std::move(m_input);
    }

    QString &m_input;
    const int m_sizeHint;
    MarkdownPassStorage *const m_storage;
    MarkdownLayout m_out;
    QVector<Piece> m_pieces;
    QString m_added;
    int m_pendingLineEnd = -1; ///< an input "\n" that joins the last run if the next line follows it
    bool m_lastEmpty = true;
};

// "^!\[[^\]]*\]\([^)\s]+\)$": an image alone on its line, its target without
// spaces or ")".
bool isImageLine(QStringView line)
{
    const int size = int(line.size());
    if (size < 5 || line[0] != u'!' || line[1] != u'[' || line[size - 1] != u')')
        return false;
    int i = 2;
    while (i < size && line[i] != u']')
        ++i;
    if (i + 1 >= size || line[i + 1] != u'(')
        return false;
    const int targetStart = i + 2;
    if (targetStart >= size - 1)
        return false; // "+": at least one character
    for (int j = targetStart; j < size - 1; ++j) {
        if (line[j] == u')' || isAsciiWhitespace(line[j]))
            return false;
    }
    return true;
}

// "^( *)([-*+]|\d+[.)]) (.*)$"
bool matchListItem(QStringView line, int &indent, QStringView &marker, QStringView &rest)
{
    const int size = int(line.size());
    int i = 0;
    while (i < size && line[i] == u' ')
        ++i;
    indent = i;
    if (i >= size)
        return false;
    int markerEnd;
    const QChar c = line[i];
    if (c == u'-' || c == u'*' || c == u'+') {
        markerEnd = i + 1;
    } else {
        int j = i;
        while (j < size && line[j] >= u'0' && line[j] <= u'9')
            ++j;
        if (j == i || j >= size || (line[j] != u'.' && line[j] != u')'))
            return false;
        markerEnd = j + 1;
    }
    if (markerEnd >= size || line[markerEnd] != u' ')
        return false;
    marker = line.mid(i, markerEnd - i);
    rest = line.mid(markerEnd + 1);
    return true;
}

} // namespace

QString continuationPlaceholder(int index)
{
    // A noncharacter: no text of the writer's own starts a line with it,
    // and a raw block that does is told apart by the index, which counts on.
    return QChar(0xFDD0) + QString::number(index);
}

MarkdownLayout separateImageLines(MarkdownLayout input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input, storage);
    const QVector<QStringView> &lines = passLines.lines();
    LineWriter out(input.text, int(input.text.size()), int(lines.size()), storage);
    FenceTracker fence;
    int nextImage = 0;
    int nextTable = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        while (nextTable < input.tableStarts.size() && input.tableStarts[nextTable] < i)
            ++nextTable;
        if (nextTable < input.tableStarts.size() && input.tableStarts[nextTable] == i) {
            // A table block's first line is never an image line.
            out.emit(line, input.verbatim.value(i));
            out.markTableStart(input.tableLineCounts.value(nextTable, 1));
            continue;
        }
        while (nextImage < input.imageLines.size() && input.imageLines[nextImage] < i)
            ++nextImage;
        const bool imageBlock = nextImage < input.imageLines.size() && input.imageLines[nextImage] == i;
        if (input.verbatim.value(i)) {
            out.emit(line, true);
            continue;
        }
        const bool inside = fence.isOpen();
        if (fence.step(line) || inside) {
            out.emit(line);
            continue;
        }
        if (!imageBlock || !isImageLine(line)) {
            out.emit(line);
            continue;
        }
        if (!out.isEmpty() && !out.lastLineEmpty())
            out.emit(QStringView());
        out.emit(line);
        if (i + 1 < lines.size() && !lines[i + 1].isEmpty())
            out.emit(QStringView());
    }
    return out.take(std::move(input.continuations));
}

MarkdownLayout separateTables(MarkdownLayout input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input, storage);
    const QVector<QStringView> &lines = passLines.lines();
    LineWriter out(input.text, int(input.text.size()), int(lines.size()), storage);
    FenceTracker fence;
    // The rows of the current table block still to come. A table ends with
    // its block: a paragraph ‹|x› right after it is no row of it.
    int rowsLeft = 0;
    bool inTable = false;
    int nextTable = 0;
    // The first line after a table that is not a row of it: anything but an
    // empty line would otherwise be read as one more row.
    const auto leaveTable = [&](QStringView line) {
        if (inTable && !line.isEmpty())
            out.emit(QStringView());
        inTable = false;
        rowsLeft = 0;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (input.verbatim.value(i)) {
            leaveTable(line);
            out.emit(line, true);
            continue;
        }
        const bool inside = fence.isOpen();
        const bool fenceLine = fence.step(line);
        if (fenceLine) {
            leaveTable(line);
            out.emit(line);
            continue;
        }
        if (inside) {
            out.emit(line);
            continue;
        }
        const bool pipe = line.startsWith(u'|');
        while (nextTable < input.tableStarts.size() && input.tableStarts[nextTable] < i)
            ++nextTable;
        // Only a table block starts a table: a paragraph line that looks
        // like a header over a delimiter row is text, and an empty line
        // before it would split the paragraph.
        const bool starts = nextTable < input.tableStarts.size() && input.tableStarts[nextTable] == i;
        if (pipe && starts) {
            if (!out.isEmpty() && !out.lastLineEmpty())
                out.emit(QStringView());
            inTable = true;
            rowsLeft = input.tableLineCounts.value(nextTable, 1) - 1;
            out.emit(line);
            continue;
        }
        if (pipe && inTable && rowsLeft > 0) {
            --rowsLeft;
            out.emit(line);
            continue;
        }
        leaveTable(line);
        out.emit(line);
    }
    return out.take(std::move(input.continuations));
}

MarkdownLayout indentNestedLists(MarkdownLayout input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input, storage);
    const QVector<QStringView> &lines = passLines.lines();
    LineWriter out(input.text, int(input.text.size()) + int(input.text.size()) / 16, int(lines.size()), storage);
    FenceTracker fence;
    QVector<int> columns;
    bool continuation = false;
    // Inside the text of a task at the margin: its line breaks are written
    // as they are, and the lines after one continue the task's paragraph.
    bool taskText = false;
    int nextContinuation = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (input.verbatim.value(i) && nextContinuation < input.continuations.size() && line.startsWith(QChar(0xFDD0))
            && line == continuationPlaceholder(nextContinuation)) {
            // Blocks that continue the item at their indent: at its content
            // column, or at the last one open when the list around them
            // holds no such item (they then stand under the nearest item).
            const MarkdownLayout::Continuation &continued = input.continuations[nextContinuation++];
            const int column = columns.isEmpty()                       ? 0
                               : continued.itemIndent < columns.size() ? columns[continued.itemIndent]
                                                                       : columns.last();
            for (QStringView part : QStringView(continued.text).split(u'\n')) {
                if (part.isEmpty())
                    out.emit(QStringView());
                else
                    out.emitIndented(column, part);
            }
            if (columns.size() > continued.itemIndent + 1)
                columns.resize(continued.itemIndent + 1);
            continuation = false;
            taskText = false;
            continue;
        }
        if (input.verbatim.value(i)) {
            if (!isBlankLine(line))
                columns.clear();
            continuation = false;
            taskText = false;
            out.emit(line, true);
            continue;
        }
        const bool inside = fence.isOpen();
        if (fence.step(line)) {
            columns.clear();
            continuation = false;
            taskText = false;
            out.emit(line);
            continue;
        }
        if (inside) {
            out.emit(line);
            continue;
        }
        int indent = 0;
        QStringView marker;
        QStringView rest;
        if (matchListItem(line, indent, marker, rest)) {
            const int level = indent / 2;
            if (level == 0) {
                // An item at the margin (a task, or a list right after
                // tasks) is the parent of what follows, like a top-level item.
                const bool task = rest.startsWith(QLatin1String("[ ] ")) || rest.startsWith(QLatin1String("[x] "))
                                  || rest == QLatin1String("[ ]") || rest == QLatin1String("[x]");
                // A task's nested items sit under its content column like
                // any item's; the lines of its own text stay at the margin.
                columns = {indent + int(marker.size()) + 1};
                continuation = !task;
                taskText = task;
                out.emit(line);
                continue;
            }
            taskText = false;
            columns.resize(std::min<int>(level - 1, int(columns.size())));
            const int column = columns.isEmpty() ? 2 : columns.last();
            out.emitIndented(column, line.mid(indent));
            columns.append(column + int(marker.size()) + 1);
            continuation = true;
            continue;
        }
        if (continuation && !isBlankLine(line) && !columns.isEmpty()) {
            // Only the spaces and tabs before the text move: CommonMark drops
            // them from a continuation line anyway. Any other leading
            // whitespace (a vertical tab, a no-break space) is part of the
            // text and reads back as such.
            int start = 0;
            while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
                ++start;
            out.emitIndented(columns.last(), line.mid(start));
            continue;
        }
        if (taskText && !isBlankLine(line)) {
            // Still the task's item: what is nested under it keeps its place.
            out.emit(line);
            continue;
        }
        if (!isBlankLine(line))
            columns.clear();
        continuation = false;
        taskText = false;
        out.emit(line);
    }
    return out.take(std::move(input.continuations));
}

} // namespace nobrel::editor
