// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace nobrel::editor {

/// Scans over the Markdown source that recover what the parser's tree does
/// not carry about pipe tables: the raw cell text and the column alignments
/// as written. Each scan is one pass over the lines.

/// A pipe table as it stands in the source.
struct SourceTable
{
    /// One of "left", "center", "right", "none" per delimiter cell.
    QStringList alignments;
    /// Raw cell strings; row 0 is the header; the delimiter row is not a row.
    QVector<QStringList> rows;
    /// The index of the header row's line among the scanned lines.
    int headerLine = -1;
};

/// The pipe tables of the source in order. Lines inside fences never start
/// or continue a table.
QVector<SourceTable> scanSourceTables(const QVector<QStringView> &lines);

/// The cells of one source row: trimmed, split at unescaped pipes, with
/// escapes kept as written ("\|" stays in the cell text).
QStringList splitSourceRow(QStringView line);
/// Whether `line` is the delimiter row of a pipe table, such as ‹|:--|--:|›
/// or ‹--:›, indented at most three spaces.
bool isDelimiterRow(QStringView line);
/// The alignment names of a delimiter row such as ‹|:--|--:|›.
QStringList parseDelimiterRow(QStringView line);
/// Whether `text` holds the start of an inline image, ‹![alt](›.
bool containsInlineImageStart(QStringView text);
/// Whether `line` is blank as the parser reads one: nothing but spaces and
/// tabs. A line holding a vertical tab, a form feed or a no-break space is text.
bool isBlankLine(QStringView line);

/// A line of a block quote or list item without the container's own marks:
/// quote markers, list markers and the indentation before the content.
QStringView withoutContainerMarks(QStringView line);
/// Whether `text` starts with "[label]:", as every link reference and
/// footnote definition does.
bool startsDefinition(QStringView text);

/// Whether a source table matches a table as the parser read it (its cells'
/// plain texts, row 0 first): the same header width, and every cell's
/// letters and digits appear, in order, among the source cell's (a body row
/// may have more source cells, which the parser drops, or fewer, which it
/// fills with empty cells).
bool sourceTableMatches(const SourceTable &source, const QVector<QStringList> &parsedCells);

/// What a table cell reads as a line break: "<br>", "<br/>" or "<br />", in
/// any case. The writer must know exactly what the reader takes for one.
const QRegularExpression &cellBreakTag();

/// Replaces every "<br>" tag (‹<br>›, ‹<BR/>›, ‹<br />›) by "\n", keeping the
/// styles of the text around it but not `droppedAttribution` (the mark that
/// the tag was raw HTML). With `onlyMarked`, only tags that carry that mark
/// or the code style count: an escaped ‹\<br>› is the text "<br>" typed by
/// the user, not a line break.
framework::StyledText replaceBreakTags(const framework::StyledText &text,
                                       const framework::Attribution &droppedAttribution, bool onlyMarked = false);

} // namespace nobrel::editor
