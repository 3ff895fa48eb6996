// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_reader.h"

#include "markdown/markdown_long_paragraphs.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "framework/model/block_id.h"
#include "markdown/markdown_fence_tracker.h"
#include "markdown/markdown_logging.h"
#include "markdown/markdown_long_paragraphs.h"
#include "markdown/markdown_parser_memory.h"
#include "markdown/markdown_parser_setup.h"
#include "markdown/markdown_source_scans.h"
#include "markdown/markdown_stand_ins.h"
#include "markdown/markdown_tree_converter.h"
#include "markdown/markdown_underline_extension.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace nobrel::editor {

using namespace framework;

namespace {

struct FrontMatter
{
    BlockPtr block;
    int bodyStart = 0; ///< where the Markdown after the front matter begins
};

// A YAML front matter block: the text starts with a line that is exactly
// "---", and a later line is exactly "---" or "...". Read as Markdown it would
// become a rule and a heading, so it is split off before parsing.
FrontMatter splitFrontMatter(const QString &markdown)
{
    FrontMatter result;
    if (!markdown.startsWith(QLatin1String("---")))
        return result;
    const QVector<QStringView> lines = splitMarkdownLineViews(markdown);
    if (lines.size() < 2 || lines.first() != QLatin1String("---"))
        return result;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i] != QLatin1String("---") && lines[i] != QLatin1String("..."))
            continue;
        QStringList yaml;
        for (int j = 1; j < i; ++j)
            yaml.append(lines[j].toString());
        auto block = std::make_shared<ParagraphBlock>(newBlockId(), StyledText(yaml.join(u'\n')),
                                                      Metadata{{MetadataKeys::blockType, BlockTypes::code},
                                                               {MarkdownKeys::codeLanguage, QStringLiteral("yaml")},
                                                               {MarkdownKeys::frontMatter, true}});
        result.block = block;
        // Skip the closing line and its line ending.
        int start = int(lines[i].data() - markdown.constData()) + int(lines[i].size());
        if (start < markdown.size() && markdown[start] == u'\r')
            ++start;
        if (start < markdown.size() && markdown[start] == u'\n')
            ++start;
        result.bodyStart = start;
        return result;
    }
    return result;
}

/// A tree parsed into `MarkdownParserMemory` is given back with the parse's
/// regions, all at once: freeing it node by node walked a cold tree of a
/// million nodes for nothing, a tenth of the time of a large read.
struct RegionTree
{
    void operator()(cmark_node *) const {}
};

ParsedDocument parseMarkdown(const QString &markdown)
{
    const QByteArray input = markdown.toUtf8();
    // The parse takes its memory from regions of its own (see
    // MarkdownParserMemory). The writer's trial reads of single blocks then
    // cost no heap work either: on the heap, after a large note was read,
    // each of their small allocations searched a heap left fragmented.
    cmark_mem *allocator = MarkdownParserMemory::allocator();
    // Declared before the parser and the tree so that both are freed first.
    const MarkdownParserMemory memory;
    // Source positions tell which lines the tree does not cover (see
    // keepUncoveredLines).
    MarkdownParser parser(input, CMARK_OPT_SOURCEPOS, allocator);
    const std::unique_ptr<cmark_node, RegionTree> document(parser.parse());
    return convertMarkdownTree(document.get(), input);
}

struct Insertion
{
    int beforeBlock;
    int line; ///< where the kept text starts in the source
    BlockPtr block;
    /// The lines of the source unit it belongs to (see `ParsedDocument::blockLines`).
    QPair<int, int> unitLines;
};

BlockPtr rawParagraph(const QString &text)
{
    return std::make_shared<ParagraphBlock>(
        newBlockId(), StyledText(text),
        Metadata{{MetadataKeys::blockType, BlockTypes::paragraph}, {MarkdownKeys::rawMarkdown, true}});
}

// Definitions inside block quotes and list items leave no node either, and
// their lines belong to the container. Such a definition is kept as a raw
// paragraph of its own, without the container's marks, right after the
// container, in the order they stand: definitions apply to the whole
// document wherever they stand, so the links that use it read the same, and
// the container stays one (kept among its blocks, it would split a quote or
// a list in two).
void keepNestedDefinitions(const ParsedDocument &parsed, const QVector<QStringView> &lines,
                           const QVector<bool> &topLevelCovered, QVector<Insertion> &insertions)
{
    QVector<bool> covered(lines.size() + 2, false);
    for (const auto &leaf : parsed.nestedLeaves) {
        for (int line = std::max(1, leaf.startLine); line <= std::min(leaf.endLine, int(lines.size())); ++line)
            covered[line] = true;
    }
    for (int n = 0; n < parsed.topLevelNodes.size(); ++n) {
        const auto &node = parsed.topLevelNodes[n];
        if (!node.container)
            continue;
        const int nodeEndBlock =
            n + 1 < parsed.topLevelNodes.size() ? parsed.topLevelNodes[n + 1].firstBlock : int(parsed.blocks.size());
        for (int line = std::max(1, node.startLine); line <= std::min(node.endLine, int(lines.size()));) {
            if (covered[line] || !topLevelCovered[line]) {
                ++line;
                continue;
            }
            const QStringView first = withoutContainerMarks(lines[line - 1]);
            if (!startsDefinition(first)) {
                ++line;
                continue;
            }
            QStringList run{first.toString()};
            const int firstLine = line++;
            while (line <= std::min(node.endLine, int(lines.size())) && !covered[line]) {
                const QStringView next = withoutContainerMarks(lines[line - 1]);
                if (isBlankLine(next))
                    break;
                run.append(next.toString());
                ++line;
            }
            insertions.append({nodeEndBlock, firstLine, rawParagraph(run.join(u'\n')), {node.startLine, node.endLine}});
        }
    }
}

// How many of the lines from `startLine` to `endLine` (a block's, counted
// from 1) are link reference definitions that open it. The parser takes the
// definitions out of a paragraph (or of the text a setext underline makes a
// heading), yet counts their lines as the block's: without this they would
// be covered, and lost on the next save. Ever longer runs of the first lines
// are read alone; the longest that reads as nothing but definitions is theirs.
// `nested`: the block stands in a quote or list item, whose marks are taken
// off its lines first. A top-level block's lines are read as they stand:
// without its indentation, the line of an indented code block that looks
// like a definition would read as one.
int definitionLinesAtStart(const QVector<QStringView> &lines, int startLine, int endLine, bool nested)
{
    const auto line = [&](int number) { return nested ? withoutContainerMarks(lines[number - 1]) : lines[number - 1]; };
    // A definition whose title runs on for more lines than this is left to
    // the block, as before.
    constexpr int longestDefinitions = 32;
    if (startLine < 1 || startLine > lines.size() || endLine <= startLine || !startsDefinition(line(startLine)))
        return 0;
    int found = 0;
    QString run;
    // At least the block's last line is its own.
    for (int count = 1; count <= longestDefinitions && startLine + count - 1 < std::min(endLine, int(lines.size()));
         ++count) {
        if (count > 1)
            run += u'\n';
        run += line(startLine + count - 1);
        const ParsedDocument alone = parseMarkdown(run);
        if (alone.blocks.isEmpty() && alone.tables.isEmpty())
            found = count;
    }
    return found;
}

// Moves the start of every block that opens with definitions past them, so
// that their lines count as uncovered and are kept.
void uncoverOpeningDefinitions(ParsedDocument &parsed, const QVector<QStringView> &lines)
{
    for (int n = 0; n < parsed.topLevelNodes.size(); ++n) {
        ParsedDocument::TopLevelNode &node = parsed.topLevelNodes[n];
        if (node.container)
            continue;
        const int definitions = definitionLinesAtStart(lines, node.startLine, node.endLine, false);
        if (definitions == 0)
            continue;
        const QPair<int, int> old(node.startLine, node.endLine);
        node.startLine += definitions;
        const int end = n + 1 < parsed.topLevelNodes.size() ? parsed.topLevelNodes[n + 1].firstBlock
                                                            : int(parsed.blockLines.size());
        for (int b = node.firstBlock; b < std::min(end, int(parsed.blockLines.size())); ++b) {
            if (parsed.blockLines[b] == old)
                parsed.blockLines[b].first = node.startLine;
        }
    }
    for (ParsedDocument::TopLevelNode &leaf : parsed.nestedLeaves)
        leaf.startLine += definitionLinesAtStart(lines, leaf.startLine, leaf.endLine, true);
}

// Link reference definitions (and footnote definitions, which CommonMark
// reads as such) leave no node in the tree; a definition that no link uses
// would vanish on save. Runs of non-blank source lines that no top-level node
// covers are such definitions: they are kept as raw paragraphs, written back
// verbatim, at their place among the blocks.
void keepUncoveredLines(ParsedDocument &parsed, const QVector<QStringView> &lines)
{
    uncoverOpeningDefinitions(parsed, lines);
    QVector<bool> covered(lines.size() + 2, false);
    for (const auto &node : parsed.topLevelNodes) {
        for (int line = std::max(1, node.startLine); line <= std::min(node.endLine, int(lines.size())); ++line)
            covered[line] = true;
    }
    QVector<Insertion> insertions;
    int nextNode = 0;
    for (int line = 1; line <= lines.size();) {
        if (covered[line] || isBlankLine(lines[line - 1])) {
            ++line;
            continue;
        }
        QStringList run;
        const int first = line;
        while (line <= lines.size() && !covered[line] && !isBlankLine(lines[line - 1]))
            run.append(lines[line++ - 1].toString());
        while (nextNode < parsed.topLevelNodes.size() && parsed.topLevelNodes[nextNode].startLine < first)
            ++nextNode;
        const int before = nextNode < parsed.topLevelNodes.size() ? parsed.topLevelNodes[nextNode].firstBlock
                                                                  : int(parsed.blocks.size());
        insertions.append({before, first, rawParagraph(run.join(u'\n')), {first, line - 1}});
    }
    keepNestedDefinitions(parsed, lines, covered, insertions);
    if (insertions.isEmpty())
        return;
    std::sort(insertions.begin(), insertions.end(), [](const Insertion &a, const Insertion &b) {
        return a.beforeBlock != b.beforeBlock ? a.beforeBlock < b.beforeBlock : a.line < b.line;
    });
    // Insert back to front so that earlier indexes (and table indexes) hold.
    for (int i = int(insertions.size()) - 1; i >= 0; --i) {
        parsed.blocks.insert(insertions[i].beforeBlock, insertions[i].block);
        if (parsed.blockLines.size() + 1 == parsed.blocks.size())
            parsed.blockLines.insert(insertions[i].beforeBlock, insertions[i].unitLines);
        for (ParsedTable &table : parsed.tables) {
            if (table.blockIndex >= insertions[i].beforeBlock)
                ++table.blockIndex;
        }
    }
}

// Task items whose parsed text begins with a line break are shown without it.
BlockPtr trimTask(const BlockPtr &block)
{
    // The kind first: a cast costs more than the rest for the other blocks.
    if (block->kind() != BlockKind::Task)
        return block;
    const auto *task = static_cast<const TaskBlock *>(block.get());
    const QString &text = task->text().text();
    int leading = 0;
    while (leading < text.size() && (text[leading] == u'\n' || text[leading] == u'\r'))
        ++leading;
    if (leading == 0)
        return block;
    return std::make_shared<TaskBlock>(task->id(), task->checked(), task->indent(), task->text().copyText(leading),
                                       task->metadata());
}

QVector<QStringList> cellTexts(const ParsedTable &table)
{
    QVector<QStringList> rows;
    rows.reserve(table.rows.size());
    for (const auto &row : table.rows) {
        QStringList cells;
        for (const auto &cell : row)
            cells.append(cell->text().text());
        rows.append(cells);
    }
    return rows;
}

struct TablePair
{
    int source = -1; ///< the paired source table, -1 for none
    bool byLine = false; ///< paired by where its header stands
};

// Pairs each parsed table with its source table: the one whose header stands
// among the lines where the parser found the table, when it has the same
// width. Otherwise (the parser's lines and the scan's disagree) the first source
// table at or after the search start that matches it by text; a table that
// matches none pairs with nothing and leaves the search start where it was.
QVector<TablePair> matchSourceTables(const QVector<ParsedTable> &tables, const QVector<SourceTable> &sources)
{
    QVector<TablePair> pairs(tables.size());
    int searchStart = 0;
    for (int t = 0; t < tables.size(); ++t) {
        const ParsedTable &table = tables[t];
        int atLine = searchStart;
        while (atLine < sources.size() && sources[atLine].headerLine < table.startLine - 1)
            ++atLine;
        const int lastLine = std::max(table.startLine, table.endLine) - 1;
        if (atLine < sources.size() && table.startLine > 0 && sources[atLine].headerLine <= lastLine
            && !table.rows.isEmpty() && sources[atLine].rows.first().size() == table.rows.first().size()) {
            pairs[t] = {atLine, true};
            searchStart = atLine + 1;
            continue;
        }
        const QVector<QStringList> cells = cellTexts(table);
        for (int s = searchStart; s < sources.size(); ++s) {
            if (sourceTableMatches(sources[s], cells)) {
                pairs[t] = {s, false};
                searchStart = s + 1;
                break;
            }
        }
    }
    return pairs;
}

// The source table paired by line, with its body rows taken from the lines
// where the parser found them. The scan ends a table at a line without a
// pipe, but the parser reads such a line as a row and goes on; pairing cells
// by row index would then hand a raw image cell the text of another row, or
// none, and the next save would escape what the raw text keeps.
SourceTable withParsedRowLines(const SourceTable &source, const ParsedTable &table, const QVector<QStringView> &lines)
{
    SourceTable rows = source;
    rows.rows.resize(std::min(int(source.rows.size()), 1));
    for (int j = 1; j < table.rows.size(); ++j) {
        const int line = j < table.rowLines.size() ? table.rowLines[j] : 0;
        // The scan's own row stands on its line when both found the row
        // there (the usual case): it is taken rather than split again.
        if (source.headerLine >= 0 && j < source.rows.size() && line - 1 == source.headerLine + 1 + j)
            rows.rows.append(source.rows[j]);
        else
            rows.rows.append(line >= 1 && line <= lines.size() ? splitSourceRow(lines[line - 1]) : QStringList());
    }
    return rows;
}

// A table that the scan did not find, read from the lines where the parser
// found it. The scan wants a pipe in the header and delimiter rows; the
// parser also takes ‹abc› over ‹--:|› for a table of one column, whose image
// cells would otherwise lose their raw text. The delimiter row is the line
// before the first body row (or the table's last line), the header the line
// before it.
std::optional<SourceTable> sourceTableAtParsedLines(const ParsedTable &table, const QVector<QStringView> &lines)
{
    if (table.rows.isEmpty() || table.startLine <= 0)
        return std::nullopt;
    const int delimiter = table.rowLines.size() > 1 ? table.rowLines[1] - 1 : table.endLine;
    if (delimiter < 2 || delimiter > lines.size() || !isDelimiterRow(lines[delimiter - 1]))
        return std::nullopt;
    SourceTable header;
    header.alignments = parseDelimiterRow(lines[delimiter - 1]);
    header.rows.append(splitSourceRow(lines[delimiter - 2]));
    header.headerLine = delimiter - 2;
    if (header.rows.first().size() != table.rows.first().size())
        return std::nullopt;
    return withParsedRowLines(header, table, lines);
}

BlockPtr toTableNode(const ParsedTable &table, const SourceTable *source)
{
    const Attribution raw = Attribution::named(MarkdownKeys::rawMarkdown);
    Metadata metadata = table.metadata;
    if (source)
        metadata.insert(MdTableKeys::tableAlignments, source->alignments);
    QVector<MdTableRow> rows;
    rows.reserve(table.rows.size());
    for (int j = 0; j < table.rows.size(); ++j) {
        MdTableRow row;
        row.reserve(table.rows[j].size());
        for (int k = 0; k < table.rows[j].size(); ++k) {
            const auto &parsed = table.rows[j][k];
            StyledText text = parsed->text();
            Metadata cellMetadata = parsed->metadata();
            const QString *sourceCell =
                source && j < source->rows.size() && k < source->rows[j].size() ? &source->rows[j][k] : nullptr;
            const bool rawCell = sourceCell && containsInlineImageStart(*sourceCell);
            if (rawCell) {
                text = StyledText(*sourceCell);
                cellMetadata.insert(MdTableKeys::rawMarkdown, true);
            }
            // In a parsed cell only real tags break the line; the raw source
            // of an image cell has no marks, and every tag in it counts.
            const StyledText withBreaks = replaceBreakTags(text, raw, !rawCell);
            if (!rawCell && withBreaks == parsed->text())
                row.append(parsed);
            else
                row.append(std::make_shared<const TextBlock>(parsed->id(), withBreaks, cellMetadata));
        }
        rows.append(row);
    }
    return std::make_shared<MdTableNode>(table.id, rows, metadata);
}

} // namespace

EditorDocument markdownToDocument(const QString &markdown)
{
    return EditorDocument(markdownToBlocks(markdown));
}

namespace {

// The units of source of `parsed`: runs of blocks read from one top-level
// node, at the offsets of its lines in the file (the body's lines start
// `bodyStart` into it). Left empty when any block's lines are unknown or the
// units do not follow each other in the text: the writer then keeps nothing.
QVector<MarkdownSource::Unit> sourceUnits(const ParsedDocument &parsed, const QVector<QStringView> &lines,
                                          const QString &parserInput, int bodyStart, int firstBlock)
{
    QVector<MarkdownSource::Unit> units;
    if (parsed.blockLines.size() != parsed.blocks.size())
        return {};
    int lastEnd = -1;
    for (int i = 0; i < parsed.blocks.size(); ++i) {
        const QPair<int, int> range = parsed.blockLines[i];
        if (i > 0 && range == parsed.blockLines[i - 1]) {
            ++units.last().blockCount;
            continue;
        }
        if (range.first < 1 || range.second < range.first || range.second > lines.size())
            return {};
        const QStringView first = lines[range.first - 1];
        const QStringView last = lines[range.second - 1];
        MarkdownSource::Unit unit;
        unit.start = bodyStart + int(first.data() - parserInput.constData());
        unit.end = bodyStart + int(last.data() + last.size() - parserInput.constData());
        if (unit.start <= lastEnd)
            return {};
        lastEnd = unit.end;
        unit.firstBlock = firstBlock + i;
        unit.blockCount = 1;
        units.append(unit);
    }
    return units;
}

BlockList readBlocks(const QString &markdown, MarkdownSource *source)
{
    const FrontMatter frontMatter = splitFrontMatter(markdown);
    // The source scans below must see exactly the text the parser saw.
    const QString body = frontMatter.block ? markdown.mid(frontMatter.bodyStart) : markdown;
    // cmark turns NUL characters into U+FFFD: they go to it as a stand-in.
    StandIns standIns;
    QString parserInput = body;
    if (body.contains(QChar(0))) {
        const QChar nul = freePunctuationStandIn(body, standIns);
        if (!nul.isNull()) {
            standIns.pairs.append({nul, QChar(0)});
            parserInput.replace(QChar(0), nul);
        }
    }
    parserInput = guardFootnoteBrackets(parserInput, standIns);
    ParsedDocument parsed = parseLongParagraphsInPieces(parserInput, parseMarkdown);
    const QVector<QStringView> lines = splitMarkdownLineViews(parserInput);
    keepUncoveredLines(parsed, lines);

    for (BlockPtr &block : parsed.blocks) {
        if (block)
            block = trimTask(block);
    }

    if (!parsed.tables.isEmpty()) {
        // The rows of a table inside quotes or list items start with the
        // containers' marks and indentation; the scan reads them without.
        QVector<QStringView> tableLines;
        for (const ParsedTable &table : std::as_const(parsed.tables)) {
            if (!table.metadata.contains(MarkdownKeys::container))
                continue;
            if (tableLines.isEmpty())
                tableLines = lines;
            for (int line = std::max(1, table.startLine); line <= std::min(table.endLine, int(lines.size())); ++line)
                tableLines[line - 1] = withoutContainerMarks(lines[line - 1]);
        }
        if (tableLines.isEmpty())
            tableLines = lines;
        const QVector<SourceTable> sources = scanSourceTables(tableLines);
        const QVector<TablePair> pairs = matchSourceTables(parsed.tables, sources);
        for (int t = 0; t < parsed.tables.size(); ++t) {
            const ParsedTable &table = parsed.tables[t];
            const TablePair &pair = pairs[t];
            if (pair.source < 0) {
                const std::optional<SourceTable> source = sourceTableAtParsedLines(table, tableLines);
                parsed.blocks[table.blockIndex] = toTableNode(table, source ? &*source : nullptr);
            } else if (pair.byLine) {
                const SourceTable source = withParsedRowLines(sources[pair.source], table, tableLines);
                parsed.blocks[table.blockIndex] = toTableNode(table, &source);
            } else {
                parsed.blocks[table.blockIndex] = toTableNode(table, &sources[pair.source]);
            }
        }
    }

    if (!standIns.isEmpty()) {
        for (BlockPtr &block : parsed.blocks)
            block = restoreStandIns(block, standIns);
    }
    if (source) {
        source->text = markdown;
        source->units = sourceUnits(parsed, lines, parserInput, frontMatter.bodyStart, frontMatter.block ? 1 : 0);
        if (frontMatter.block) {
            // The front matter up to the end of its closing line.
            int end = frontMatter.bodyStart;
            if (end > 0 && markdown[end - 1] == u'\n')
                --end;
            if (end > 0 && markdown[end - 1] == u'\r')
                --end;
            source->units.prepend({0, end, 0, 1});
        }
    }
    if (frontMatter.block)
        parsed.blocks.prepend(frontMatter.block);
    if (parsed.blocks.isEmpty())
        parsed.blocks.append(ParagraphBlock::make(newBlockId(), StyledText()));
    if (source)
        source->blocks = parsed.blocks;
    return std::move(parsed.blocks);
}

} // namespace

BlockList markdownToBlocks(const QString &markdown)
{
    return readBlocks(markdown, nullptr);
}

BlockList markdownToBlocksWithSource(const QString &markdown, MarkdownSource &source)
{
    source = MarkdownSource();
    return readBlocks(markdown, &source);
}

EditorDocument safeMarkdownToDocumentWithParser(const QString &markdown)
{
    QString error;
    try {
        return markdownToDocument(markdown);
    } catch (const std::exception &exception) {
        error = QString::fromUtf8(exception.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    qCWarning(markdownLog).noquote() << QStringLiteral("Markdown parse error: the document could not be parsed (")
                                            + error + QStringLiteral("). Showing its raw text instead.");
    return EditorDocument(BlockList{ParagraphBlock::make(newBlockId(), StyledText(markdown))});
}

} // namespace nobrel::editor
