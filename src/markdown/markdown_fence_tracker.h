// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace nobrel::editor {

/// The lines of a Markdown text, split at "\r\n", "\r" or "\n" the way
/// CommonMark splits them, each without its line ending. A text that ends with
/// a line ending has an empty last line; an empty text is one empty line.
QStringList splitMarkdownLines(const QString &text);
/// The same lines as views into `text` (no copies); `text` must outlive them.
QVector<QStringView> splitMarkdownLineViews(const QString &text);

/// A line-by-line scan for fenced code blocks (0 to 3 spaces, then three or
/// more backticks or tildes). Feed every line in order to `step`; it tells
/// whether the line is a fence line (an opening or a closing fence) and keeps
/// track of whether a fence is open.
///
/// Fences indented four or more spaces (for example inside list items) are
/// not seen; that is a known limit of a scan that does not parse blocks.
class FenceTracker
{
public:
    /// Advances over one line (without its line ending). Returns true when the
    /// line opens or closes a fence; lines inside a fence return false.
    bool step(QStringView line);

    /// Whether a fence is open after the lines seen so far.
    bool isOpen() const { return m_fenceChar != QChar(); }
    /// The fence character ('`' or '~') of the open fence; null when none.
    QChar fenceChar() const { return m_fenceChar; }
    /// The length of the opening fence run; 0 when none is open.
    int fenceLength() const { return m_fenceLength; }
    /// The trimmed info string of the open fence; empty when none.
    const QString &infoString() const { return m_info; }

private:
    QChar m_fenceChar;
    int m_fenceLength = 0;
    QString m_info;
};

} // namespace nobrel::editor
