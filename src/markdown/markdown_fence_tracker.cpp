// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_fence_tracker.h"

namespace nobrel::editor {

namespace {

template<typename Out>
void forEachLine(const QString &text, Out &&out)
{
    const QChar *data = text.constData();
    const int size = int(text.size());
    int start = 0;
    if (!text.contains(u'\r')) {
        // Line feeds alone end the lines: the search for them is vectorised,
        // where a look at every character was a good part of reading a note.
        for (int end; (end = int(text.indexOf(u'\n', start))) >= 0; start = end + 1)
            out(QStringView(data + start, end - start));
        out(QStringView(data + start, size - start));
        return;
    }
    for (int i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        out(QStringView(data + start, i - start));
        if (c == u'\r' && i + 1 < size && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    out(QStringView(data + start, size - start));
}

// `rest` points into the matched line, so it is valid only as long as that line's text.
struct FenceLine
{
    QChar fenceChar;
    int runLength = 0;
    QStringView rest;
};

// Matches " {0,3}(`{3,}|~{3,})(.*)" without a regular expression: this runs
// on every line of every file read and written.
bool matchFence(QStringView line, FenceLine &match)
{
    int i = 0;
    const int size = int(line.size());
    // A fourth space is left unskipped and then fails the fence character test.
    while (i < size && i < 3 && line[i] == u' ')
        ++i;
    if (i >= size)
        return false;
    const QChar c = line[i];
    if (c != u'`' && c != u'~')
        return false;
    int run = 0;
    while (i + run < size && line[i + run] == c)
        ++run;
    if (run < 3)
        return false;
    match.fenceChar = c;
    match.runLength = run;
    match.rest = line.mid(i + run);
    return true;
}

} // namespace

QStringList splitMarkdownLines(const QString &text)
{
    QStringList lines;
    forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QVector<QStringView> splitMarkdownLineViews(const QString &text)
{
    QVector<QStringView> lines;
    forEachLine(text, [&](QStringView line) { lines.append(line); });
    return lines;
}

bool FenceTracker::step(QStringView line)
{
    FenceLine fence;
    if (!matchFence(line, fence))
        return false;
    if (!isOpen()) {
        // CommonMark: the info string of a backtick fence may not contain a
        // backtick, otherwise the line is an inline code span.
        if (fence.fenceChar == u'`' && fence.rest.contains(u'`'))
            return false;
        m_fenceChar = fence.fenceChar;
        m_fenceLength = fence.runLength;
        // Copied into a string because the view may not outlive this call.
        m_info = fence.rest.trimmed().toString();
        return true;
    }
    // After "````", both "```" and "```` cpp" are content, while "`````" closes the fence.
    if (fence.fenceChar == m_fenceChar && fence.runLength >= m_fenceLength && fence.rest.trimmed().isEmpty()) {
        // The null character is what makes isOpen() false again.
        m_fenceChar = QChar();
        m_fenceLength = 0;
        m_info.clear();
        return true;
    }
    return false;
}

} // namespace nobrel::editor
