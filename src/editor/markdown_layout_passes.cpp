// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/markdown_layout_passes.h"

#include "editor/markdown_fence_tracker.h"
#include "editor/markdown_source_scans.h"

namespace nobrel::editor {

namespace {

// The lines of the pass input, split at "\n" only: the writer's own output
// never holds another line ending outside code, and code lines are copied.
// The list is borrowed from the caller's storage, when there is one, and
// given back at the end of the pass.
class PassLines
{
public:
    PassLines(const QString &text, MarkdownPassStorage *storage) : m_storage(storage)
    {
        if (m_storage)
            m_lines.swap(m_storage->lines);
        m_lines.clear(); // keeps the capacity
        m_lines.reserve(int(text.count(u'\n')) + 1);
        const QChar *data = text.constData();
        const int size = int(text.size());
        int start = 0;
        for (int i = 0; i < size; ++i) {
            if (data[i] == u'\n') {
                m_lines.append(QStringView(data + start, i - start));
                start = i + 1;
            }
        }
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

bool isSpaceChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Whether a line of a list item ends in a hard line break: two spaces, or a
// backslash where the line would otherwise be empty (the writer spells a
// break on an empty line so). The next line then continues the item.
bool endsWithHardBreak(QStringView line)
{
    return line.endsWith(QLatin1String("  ")) || line.endsWith(u'\\');
}

// Builds the output of a pass line by line. Most lines leave a pass as they
// came in: they are not appended one by one but copied later in runs, straight
// from the input, and a pass that changes nothing hands its input text back
// without copying it at all.
class LineWriter
{
public:
    LineWriter(const QString &input, int sizeHint, int lineHint, MarkdownPassStorage *storage)
        : m_input(input), m_sizeHint(sizeHint), m_storage(storage ? &storage->text : nullptr)
    {
        m_out.verbatim.reserve(lineHint + 16);
    }

    void emit(QStringView line, bool verbatim = false)
    {
        const QChar *base = m_input.constData();
        const bool fromInput = line.data() >= base && line.data() + line.size() <= base + m_input.size();
        const int start = fromInput ? int(line.data() - base) : -1;
        const bool first = m_out.verbatim.isEmpty();
        if (fromInput && first && m_runStart < 0) {
            m_runStart = start;
            m_runEnd = start + int(line.size());
        } else if (fromInput && !first && m_runStart >= 0 && start == m_runEnd + 1 && base[m_runEnd] == u'\n') {
            // The next input line: the run grows over the line ending too.
            m_runEnd = start + int(line.size());
        } else {
            flush();
            if (!first)
                text() += u'\n';
            if (fromInput) {
                m_runStart = start;
                m_runEnd = start + int(line.size());
            } else {
                text() += line;
            }
        }
        m_out.verbatim.append(verbatim);
        m_lastEmpty = line.isEmpty();
    }
    void emitIndented(int spaces, QStringView line)
    {
        flush();
        if (!m_out.verbatim.isEmpty())
            text() += u'\n';
        text() += QString(spaces, u' ');
        text() += line;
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
    MarkdownLayout take()
    {
        if (!m_started && m_runStart == 0 && m_runEnd == int(m_input.size()))
            m_out.text = m_input; // nothing changed: shared, not copied
        else
            flush();
        return std::move(m_out);
    }

private:
    QString &text()
    {
        if (!m_started) {
            m_started = true;
            // Writing into a buffer an earlier pass left behind spares
            // faulting in fresh memory for a large note's text.
            if (m_storage && !m_storage->isSharedWith(m_input)) {
                m_out.text.swap(*m_storage);
                m_out.text.resize(0);
            }
            m_out.text.reserve(m_sizeHint + 64);
        }
        return m_out.text;
    }
    void flush()
    {
        if (m_runStart < 0)
            return;
        text().append(m_input.constData() + m_runStart, m_runEnd - m_runStart);
        m_runStart = m_runEnd = -1;
    }

    const QString &m_input;
    const int m_sizeHint;
    QString *const m_storage;
    MarkdownLayout m_out;
    bool m_started = false;
    int m_runStart = -1; ///< the input range still to be copied, or -1
    int m_runEnd = -1;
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
        if (line[j] == u')' || isSpaceChar(line[j]))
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

bool isTableDelimiterLine(QStringView line)
{
    // "^\|(\s*:?-+:?\s*\|)+$"
    const int size = int(line.size());
    if (size < 2 || line[0] != u'|')
        return false;
    int i = 1;
    int cells = 0;
    while (i < size) {
        while (i < size && isSpaceChar(line[i]))
            ++i;
        if (i < size && line[i] == u':')
            ++i;
        const int dashes = i;
        while (i < size && line[i] == u'-')
            ++i;
        if (i == dashes)
            return false;
        if (i < size && line[i] == u':')
            ++i;
        while (i < size && isSpaceChar(line[i]))
            ++i;
        if (i >= size || line[i] != u'|')
            return false;
        ++i;
        ++cells;
    }
    return cells > 0;
}

MarkdownLayout separateImageLines(const MarkdownLayout &input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input.text, storage);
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
    return out.take();
}

MarkdownLayout separateTables(const MarkdownLayout &input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input.text, storage);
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
    return out.take();
}

MarkdownLayout indentNestedLists(const MarkdownLayout &input, MarkdownPassStorage *storage)
{
    const PassLines passLines(input.text, storage);
    const QVector<QStringView> &lines = passLines.lines();
    LineWriter out(input.text, int(input.text.size()) + int(input.text.size()) / 16, int(lines.size()), storage);
    FenceTracker fence;
    QVector<int> columns;
    bool continuation = false;
    // Inside the text of a task at the margin: its line breaks are written
    // as they are, and the lines after one continue the task's paragraph.
    bool taskText = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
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
                // any item's; its text never continues after a hard break.
                columns = {indent + int(marker.size()) + 1};
                continuation = !task && endsWithHardBreak(line);
                taskText = task;
                out.emit(line);
                continue;
            }
            taskText = false;
            columns.resize(std::min<int>(level - 1, int(columns.size())));
            const int column = columns.isEmpty() ? 2 : columns.last();
            out.emitIndented(column, line.mid(indent));
            columns.append(column + int(marker.size()) + 1);
            continuation = endsWithHardBreak(line);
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
            continuation = endsWithHardBreak(line);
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
    return out.take();
}

} // namespace nobrel::editor
