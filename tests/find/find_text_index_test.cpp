// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/md_table_node.h"
#include "find/find_matcher.h"
#include "find/find_text_index.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

/// The matches with their groups, one line each, for readable failures.
QStringList described(const FindResult &result)
{
    QStringList out;
    for (const FindMatch &m : result.matches) {
        QString line = m.toString();
        // A group that took no part prints as none without quotes, which keeps it distinct from a
        // group that matched an empty string.
        for (const std::optional<QString> &group : m.groups)
            line += QLatin1Char(' ') + (group ? QLatin1Char('"') + *group + QLatin1Char('"') : QStringLiteral("none"));
        out << line;
    }
    // The error and the limit flag become lines too, so comparing two lists compares the complete
    // results and not just the matches.
    if (result.error)
        out << QStringLiteral("error: ") + *result.error;
    if (result.tooMany)
        out << QStringLiteral("too many");
    return out;
}

/// The search as the find rules state it, text by text with no joining:
/// the reference the joined search must agree with.
QStringList searchedTextByText(const EditorDocument &document, const QString &query, const FindOptions &options)
{
    QString pattern = options.regex ? query : QRegularExpression::escape(query);
    // The inner group keeps an alternation together. Without it, in "a*|t" the check before would
    // apply only to "a*" and the check after only to "t".
    if (options.wholeWord)
        pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
    // Multiline mode lets the anchors match at line breaks inside a text, not only at its two
    // ends.
    QRegularExpression::PatternOptions flags = QRegularExpression::MultilineOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression re(pattern, flags);
    // Worded as described() writes an error with no matches, so invalid patterns can be compared
    // as well.
    if (!re.isValid())
        return {QStringLiteral("error: ") + re.errorString()};
    FindResult result;
    auto scan = [&](const QString &id, std::optional<int> row, std::optional<int> column, const QString &text) {
        int offset = 0;
        // The offset may equal the length, since a pattern can still match the empty string at the
        // very end. Going past it ends the loop.
        while (offset <= text.size()) {
            const QRegularExpressionMatch m = re.match(text, offset);
            if (!m.hasMatch())
                break;
            // An empty match is dropped, and the offset must move on by hand or the same match
            // would come back forever.
            if (m.capturedEnd() == m.capturedStart()) {
                offset = m.capturedEnd() + 1;
                // The character just stepped over is at offset - 1. If it opens a surrogate pair,
                // one more step avoids starting inside the pair: an empty match before an emoji at
                // 3 moves the offset to 4, then to 5.
                if (offset < text.size() && text.at(offset - 1).isHighSurrogate())
                    ++offset;
                continue;
            }
            QVector<std::optional<QString>> groups;
            // Index 0 is the whole match, so the loop runs up to and including the capture count.
            // A negative start marks a group that took no part.
            for (int i = 0; i <= re.captureCount(); ++i)
                groups.append(m.capturedStart(i) < 0 ? std::nullopt : std::optional<QString>(m.captured(i)));
            result.matches.append({id, row, column, m.capturedStart(), m.capturedEnd(), groups});
            // Continuing from the end keeps matches from overlapping. The text is passed whole
            // with an offset, not cut, so lookbehinds and anchors still see what comes before.
            offset = m.capturedEnd();
        }
    };
    for (const BlockPtr &block : document.blocks()) {
        if (const StyledText *text = textOf(*block)) {
            // An empty text can yield only empty matches, which would be dropped anyway.
            if (!text->text().isEmpty())
                scan(block->id(), std::nullopt, std::nullopt, text->text());
        } else if (const auto *table = block->as<MdTableNode>()) {
            // Rows first, then the cells of each row, because the result lists are compared in
            // order.
            for (int r = 0; r < table->rows().size(); ++r) {
                for (int c = 0; c < table->rows()[r].size(); ++c) {
                    if (!table->rows()[r][c]->text().text().isEmpty())
                        scan(block->id(), r, c, table->rows()[r][c]->text().text());
                }
            }
        }
    }
    return described(result);
}

BlockPtr paragraph(const QString &id, const QString &text)
{
    return ParagraphBlock::make(id, StyledText(text));
}

BlockPtr table(const QString &id, const QVector<QStringList> &cells)
{
    QVector<MdTableRow> rows;
    // The counter runs on across rows, so cell ids stay distinct: a two by two table "t" has t-c0
    // to t-c3.
    int n = 0;
    for (const QStringList &row : cells) {
        MdTableRow cellsOfRow;
        for (const QString &text : row)
            cellsOfRow.append(ParagraphBlock::make(id + QStringLiteral("-c%1").arg(n++), StyledText(text)));
        rows.append(cellsOfRow);
    }
    return std::make_shared<MdTableNode>(id, rows);
}

FindOptions regex()
{
    return FindOptions().copyWith({}, {}, true);
}

/// Random edits made the way the edit pipeline makes them, each
/// transaction's change log kept to be told to the index later.
struct PipelineLikeEditor
{
    // The fields up to the logs are filled by position where the test builds this struct, so their
    // order matters. A fixed seed lets a failing run be repeated from the seed in its message.
    std::mt19937 rng;
    // A reference to the very document the index was built on, so edits reach it before any log is
    // delivered.
    EditorDocument &doc;
    QVector<DocumentChangeLog> logs;
    int next = 0;

    // Gives 0 to n - 1. The argument must be above zero, or the remainder would divide by zero.
    int pick(int n) { return int(rng() % unsigned(n)); }

    QString randomText()
    {
        // Besides plain hits, the list has near misses for whole word ("concat", "cat_", "1cat")
        // and the halves "ca" and "t", which could form a false match where two texts are joined.
        static const QStringList words = {"cat", "Cat",          "concat",   "cat_", "a.b",  "axb", "x",
                                          "",    "c\U0001F431t", "cat\ncat", "dog",  "1cat", "ca",  "t"};
        QString text;
        // Zero to four words, so some texts come out empty.
        const int n = pick(5);
        for (int i = 0; i < n; ++i)
            text += words[pick(words.size())] + (pick(3) ? QStringLiteral(" ") : QString());
        return text;
    }

    BlockPtr randomBlock(const QString &id)
    {
        // Five of the eight outcomes give a paragraph. The image carries "cat" in its strings and
        // the rule has no text, so a replacement can also turn a searchable block into one without
        // text, or back.
        switch (pick(8)) {
        case 0: return table(id, {{randomText(), randomText()}, {randomText(), randomText()}});
        case 1: return std::make_shared<ImageBlock>(id, QStringLiteral("cat.png"), QStringLiteral("cat"));
        case 2: return std::make_shared<HorizontalRuleBlock>(id);
        default: return paragraph(id, randomText());
        }
    }

    QString newId() { return QStringLiteral("b%1").arg(next++); }

    /// One transaction of one to a few edits.
    void transaction()
    {
        DocumentChangeLog log;
        const int edits = 1 + pick(3);
        for (int e = 0; e < edits; ++e) {
            // An empty document allows only insertion, because the other edits choose an existing
            // block or would not help to fill it.
            const int op = pick(doc.isEmpty() ? 1 : 7);
            if (op == 0) {
                // Insert, sometimes a run of blocks as a paste does.
                const int count = pick(6) == 0 ? 1 + pick(15) : 1;
                // The extra one allows insertion after the last block. The index then advances
                // with each block, so a run keeps its order.
                int index = pick(doc.blockCount() + 1);
                for (int i = 0; i < count; ++i) {
                    const BlockPtr block = randomBlock(newId());
                    doc.insertBlock(index++, block);
                    log.append({DocumentEdit::Kind::BlockInserted, block->id()});
                }
            } else if (op == 1) {
                // The id is copied, so it can still be logged once the block has left the
                // document.
                const QString id = doc.blockAt(pick(doc.blockCount()))->id();
                doc.removeBlock(id);
                log.append({DocumentEdit::Kind::BlockRemoved, id});
            } else if (op <= 3) {
                // A change in place (a keystroke), under either kind of event.
                const QString id = doc.blockAt(pick(doc.blockCount()))->id();
                // The id stays but the kind of block may change, for instance from a paragraph to
                // a table.
                doc.replaceBlock(id, randomBlock(id));
                log.append({op == 2 ? DocumentEdit::Kind::BlockReplaced : DocumentEdit::Kind::BlockContentChanged, id});
            } else if (op == 4) {
                // A replacement under a new id: a removal and an insertion.
                const QString id = doc.blockAt(pick(doc.blockCount()))->id();
                const BlockPtr block = randomBlock(newId());
                doc.replaceBlock(id, block);
                log.append({DocumentEdit::Kind::BlockRemoved, id});
                log.append({DocumentEdit::Kind::BlockInserted, block->id()});
            } else if (op == 5) {
                // A block moved: removed and inserted again elsewhere.
                const BlockPtr block = doc.blockAt(pick(doc.blockCount()));
                doc.removeBlock(block->id());
                // The count is taken after the removal, so the block can land in any position, its
                // old one included.
                doc.insertBlock(pick(doc.blockCount() + 1), block);
                log.append({DocumentEdit::Kind::BlockRemoved, block->id()});
                log.append({DocumentEdit::Kind::BlockInserted, block->id()});
            } else {
                // Inserted and gone again within one transaction.
                const BlockPtr block = randomBlock(newId());
                doc.insertBlock(pick(doc.blockCount() + 1), block);
                doc.removeBlock(block->id());
                // By the time this log is delivered the id is no longer in the document, so the
                // index has to cope with an insertion it cannot look up.
                log.append({DocumentEdit::Kind::BlockInserted, block->id()});
                log.append({DocumentEdit::Kind::BlockRemoved, block->id()});
            }
        }
        logs.append(log);
    }
};

} // namespace

// Two searches run side by side after each batch of edits: one through the index, which has only
// been told the logs, and one straight over the document. Their full descriptions must agree.
TEST(FindTextIndexTest, FollowsRandomEditsExactlyAsAFreshSearchSees)
{
    const QVector<QPair<QString, FindOptions>> queries = {
        {"cat", FindOptions()}, {"Cat", FindOptions().copyWith(true)},    {"cat", FindOptions().copyWith({}, true)},
        {"c.t", regex()},       {"^(c)(a)?", regex().copyWith({}, true)}, {"t$|\\s", regex()}, // searched text by text
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        EditorDocument doc;
        PipelineLikeEditor editor{std::mt19937(seed), doc, {}};
        for (int i = 0; i < 60; ++i)
            doc.insertBlock(doc.blockCount(), editor.randomBlock(editor.newId()));
        // Tiny chunks, so that edits empty, grow and split them all the time.
        FindTextIndex index(doc, 24 + int(seed) * 4);
        for (int round = 0; round < 80; ++round) {
            const int transactions = 1 + editor.pick(3);
            for (int t = 0; t < transactions; ++t)
                editor.transaction();
            // A log may arrive after a later transaction already changed the
            // document again (a listener that edits in turn).
            if (editor.logs.size() > 1 && editor.pick(4) == 0)
                std::swap(editor.logs.first(), editor.logs.last());
            // The const view keeps the loop from detaching the shared container.
            for (const DocumentChangeLog &log : qAsConst(editor.logs))
                index.noteChanges(log);
            // Each log is delivered once; the next round starts with only its own.
            editor.logs.clear();
            // The six queries take turns over the 80 rounds, so each meets the index at many
            // stages of editing.
            const auto &[query, options] = queries[round % queries.size()];
            ASSERT_EQ(described(findMatches(index, query, options)), described(findMatches(doc, query, options)))
                << "seed " << seed << " round " << round << " query " << query.toStdString();
            ASSERT_TRUE(index.matchesDocument()) << "seed " << seed << " round " << round;
        }
        // No check ever failed and no edit was large enough to start over.
        EXPECT_EQ(index.fullBuilds(), 1) << "seed " << seed;
    }
}

TEST(FindTextIndexTest, AnEditNeverReportedIsCaughtInsteadOfSearchingStaleText)
{
    EditorDocument doc(BlockList{paragraph("a", "cat"), paragraph("b", "dog")});
    FindTextIndex index(doc, 4);
    // This insertion is left out of the log passed below, so the index has to notice it by itself.
    doc.insertBlock(1, paragraph("c", "cat"));
    // Another edit is reported; the unreported one must not be lost either.
    doc.replaceBlock("b", paragraph("b", "cat"));
    index.noteChanges({{DocumentEdit::Kind::BlockReplaced, "b"}});
    // All three blocks now hold the word: "a" from the start, "c" by the silent insertion and "b"
    // by the reported replacement.
    EXPECT_EQ(findMatches(index, "cat", FindOptions()).matches.size(), 3);
    EXPECT_TRUE(index.matchesDocument());
    // One build at construction and one more once the mismatch was noticed.
    EXPECT_EQ(index.fullBuilds(), 2);
}

TEST(FindTextIndexTest, LargeEditsStartOverRatherThanPatchBlockByBlock)
{
    EditorDocument doc;
    for (int i = 0; i < 1000; ++i)
        doc.insertBlock(i, paragraph(QString::number(i), "cat"));
    FindTextIndex index(doc);
    DocumentChangeLog log;
    // All the removals go into one log, together with the insertion after the loop, so the index
    // sees a single edit of 1001 entries.
    for (int i = 0; i < 1000; ++i) {
        doc.removeBlock(QString::number(i));
        log.append({DocumentEdit::Kind::BlockRemoved, QString::number(i)});
    }
    doc.insertBlock(0, paragraph("new", "a cat"));
    log.append({DocumentEdit::Kind::BlockInserted, "new"});
    index.noteChanges(log);
    EXPECT_EQ(described(findMatches(index, "cat", FindOptions())), QStringList({"FindMatch(new 2-5) \"cat\""}));
    // The second build covers the whole log at once, however many entries it has.
    EXPECT_EQ(index.fullBuilds(), 2);
}

// Regular expressions are searched in joined texts only when that provably
// finds what a search text by text finds; everything else is searched text
// by text. Either way the result must be the reference's.
TEST(FindTextIndexTest, RegexSearchAgreesWithSearchingEachTextAlone)
{
    // The texts mix several line starts and ends, an empty block, a trailing line break, a
    // carriage return, a tab, an emoji, table cells and a block without text. These are the places
    // where a joined search could differ from one that takes each text alone.
    const EditorDocument doc(BlockList{
        paragraph("p0", "cat at the start\nand a line cat"),
        paragraph("p1", ""),
        paragraph("p2", "ends with a break\n"),
        paragraph("p3", "x\r\ny cat\tdog 12 \U0001F431cat"),
        table("t", {{"cat", ""}, {"tac", "a\nb"}}),
        std::make_shared<HorizontalRuleBlock>("r"),
        paragraph("p4", "catcat_cat 1cat"),
    });
    // The two halves name the way each pattern is searched, but the check below compares results
    // only, so it holds whichever way is taken.
    const QStringList patterns = {
        // joined
        "^",
        "$",
        "^c",
        "t$",
        "^.",
        ".$",
        "^$",
        "c.t",
        "\\bcat\\b",
        "\\Bat",
        "[a-c]+",
        "[]a]",
        "(\\w)\\1",
        "x*",
        "a*|t",
        "(?<n>c)(?:a)t",
        "\\d+",
        "\\S+",
        "t\\t",
        "\\.|b",
        "(a)|b",
        "a+?",
        "c\\w*$",
        "\\1(a)",
        // text by text
        "\\s",
        "[^a]",
        "(?<!\\n)c",
        "(?<=t)\\n",
        "\\Ac",
        "t\\z",
        "t\\Z",
        "(?s)t.",
        "(?-m)^c",
        "\\x0ab",
        "\\012",
        "[\\s]",
        "[[:space:]]c",
        "\\Rc",
        "t(?=\\n)",
        "\\W",
        "\\D",
        "\\Qa\\E",
        "\\ncat",
        "(*CR)t$",
    };
    for (const QString &pattern : patterns) {
        // Each pattern runs twice: once ignoring case, and once with match case and whole word on,
        // which wraps it in lookarounds.
        for (const FindOptions &options : {regex(), regex().copyWith(true, true)}) {
            EXPECT_EQ(described(findMatches(doc, pattern, options)), searchedTextByText(doc, pattern, options))
                << pattern.toStdString() << " matchCase " << options.matchCase;
        }
    }
}

// The engine refuses ill-formed UTF-16 outright; a lone surrogate (which a
// paste can bring in) must not make the whole search fail.
TEST(FindTextIndexTest, ALoneSurrogateIsSearchedAsAReplacementCharacter)
{
    // A high surrogate with no low one after it. It takes up one position, so "cat" starts at 2.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("cat");
    // The cell has the opposite half, a low surrogate with nothing before it, which puts "cat" at
    // 1.
    const EditorDocument doc(BlockList{paragraph("p0", lone), table("t", {{QString(QChar(0xDC00)) + "cat"}})});
    for (const FindOptions &options : {FindOptions(), FindOptions().copyWith({}, true), regex()}) {
        for (const QString &query : {QStringLiteral("cat"), QStringLiteral("\\s*cat")}) {
            // The second query is a pattern, so it makes sense only in regex mode; read literally
            // it would find nothing.
            if (!options.regex && query != QStringLiteral("cat"))
                continue;
            // The replacement character is also a single UTF-16 unit, so offsets still fit the
            // original text. Both queries give the same places, as there is no white space before
            // "cat" to take in.
            EXPECT_EQ(described(findMatches(doc, query, options)),
                      QStringList({"FindMatch(p0 2-5) \"cat\"", "FindMatch(t [0,0] 1-4) \"cat\""}))
                << query.toStdString();
        }
    }
}
