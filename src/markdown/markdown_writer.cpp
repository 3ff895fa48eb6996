// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_writer.h"

#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "markdown/markdown_block_forms.h"
#include "markdown/markdown_layout_passes.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <QHash>
#include <QSet>

namespace nobrel::editor {

using namespace framework;

namespace {

// Stage 2 output: the text and, per line, whether it is verbatim source.
class BlockTextBuilder
{
public:
    explicit BlockTextBuilder(int sizeHint)
    {
        m_layout.text.reserve(sizeHint);
        m_layout.verbatim.append(false);
    }

    void newline()
    {
        m_layout.text += u'\n';
        m_layout.verbatim.append(false);
    }
    void add(const QString &text, bool verbatim)
    {
        if (verbatim && !text.isEmpty())
            m_layout.verbatim.last() = true;
        for (int at = int(text.indexOf(u'\n')); at >= 0; at = int(text.indexOf(u'\n', at + 1)))
            m_layout.verbatim.append(verbatim);
        m_layout.text += text;
    }
    void addImage(const QString &text)
    {
        m_layout.imageLines.append(int(m_layout.verbatim.size()) - 1);
        add(text, false);
    }
    void addTable(const QString &text)
    {
        m_layout.tableStarts.append(int(m_layout.verbatim.size()) - 1);
        m_layout.tableLineCounts.append(int(text.count(u'\n')) + 1);
        add(text, false);
    }
    /// Blocks that continue a list item, written already: a placeholder line
    /// that the list pass replaces.
    void addContinuation(int itemIndent, QString text)
    {
        add(continuationPlaceholder(int(m_layout.continuations.size())), true);
        m_layout.continuations.append({itemIndent, std::move(text)});
    }
    MarkdownLayout take() { return std::move(m_layout); }

private:
    MarkdownLayout m_layout;
};

bool isListLike(const Block &block)
{
    return block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task;
}

// The block as a list item, told by its kind: these run for every block of
// every save, where a cast each was felt.
const ListItemBlock *asListItem(const Block &block)
{
    return block.kind() == BlockKind::ListItem ? static_cast<const ListItemBlock *>(&block) : nullptr;
}

// The indent of a list item or task within its list.
int listIndentOf(const Block &block)
{
    if (const auto *item = asListItem(block))
        return std::max(item->indent(), 0);
    return std::max(static_cast<const TaskBlock &>(block).indent(), 0);
}

// Whether a bullet item or task follows on the next line after a task or
// bullet item at its indent or deeper: one list of both, or the end of a
// nested list. An empty line there would make the lists around loose.
bool followsInList(const TextBlock &block, const Block &next)
{
    const auto indentOf = [](const Block &b) {
        const auto *item = asListItem(b);
        return item && item->isOrdered() ? -1 : listIndentOf(b);
    };
    return indentOf(block) >= 0 && indentOf(next) >= 0 && indentOf(next) <= indentOf(block);
}

// Whether an extra "\n" (an empty line) follows `block` when `next` follows it.
bool emptyLineAfter(const Block &block, const Block *next)
{
    switch (block.kind()) {
    case BlockKind::Paragraph:
        if (block.metadataValue(MarkdownKeys::frontMatter).toBool())
            return true;
        return next != nullptr;
    case BlockKind::Task: {
        // An item nested under the task follows on the next line, as in a
        // tight list; an empty line would make the task's list loose.
        const auto &task = static_cast<const TaskBlock &>(block);
        // An empty task ends at an empty line, as an empty item does: what
        // is nested under it must follow on the next line.
        if (next && isListLike(*next) && task.text().isEmpty() && listIndentOf(*next) > std::max(task.indent(), 0))
            return false;
        if (next && next->kind() == BlockKind::ListItem && !task.text().text().contains(u'\n')
            && static_cast<const ListItemBlock *>(next)->indent() > task.indent()
            && !static_cast<const ListItemBlock *>(next)->text().isEmpty())
            return false;
        // A bullet item after it in its list keeps the list tight.
        if (next && next->kind() == BlockKind::ListItem && followsInList(task, *next))
            return false;
        return next && next->kind() != BlockKind::Task;
    }
    case BlockKind::ListItem: {
        const auto &item = static_cast<const ListItemBlock &>(block);
        const auto *nextItem =
            next && next->kind() == BlockKind::ListItem ? static_cast<const ListItemBlock *>(next) : nullptr;
        const auto *nextTask = next && next->kind() == BlockKind::Task ? static_cast<const TaskBlock *>(next) : nullptr;
        const bool nestedNext =
            (nextItem && nextItem->indent() > item.indent()) || (nextTask && nextTask->indent() > item.indent());
        // An empty item ends at an empty line, so an item or task nested
        // under it must follow on the next line (else it reads as indented
        // code, or as a list of its own).
        if (nestedNext && item.text().isEmpty())
            return false;
        // An empty item cannot interrupt a paragraph: nested right under an
        // item's text it would read as one more line of that text.
        if (nestedNext && nextItem && nextItem->text().isEmpty())
            return true;
        if (nextTask && followsInList(item, *nextTask))
            return false;
        // A task nested under the item follows on the next line, as a
        // nested item does: an empty line would make the item's list loose.
        if (nextTask && nextTask->indent() > item.indent() && !nextTask->text().isEmpty())
            return false;
        // A list of the other kind nested under the item follows on the
        // next line too: an empty line there would make the item's list loose.
        return next && (!nextItem || (nextItem->isOrdered() != item.isOrdered() && !nestedNext));
    }
    case BlockKind::Text: return next != nullptr;
    default: return false;
    }
}

// Whether `block` is the first item of a list that follows a list of its
// kind right away.
bool startsNewList(const Block &block)
{
    return block.metadata().contains(MarkdownKeys::newList) && block.metadataValue(MarkdownKeys::newList).toBool();
}

// Whether an empty line goes between `previous` and `block`, an item of a
// loose list around nested blocks that goes on after an item of its list
// (or one nested in it): written tight, its items' texts would render
// unwrapped.
// `apart`: the list is one the writer sets apart so.
bool separatesLooseItems(const Block &previous, const Block &block, bool apart)
{
    return isListLike(block) && isListLike(previous)
           && (apart
               || (block.metadata().contains(MarkdownKeys::looseList)
                   && block.metadataValue(MarkdownKeys::looseList).toBool()))
           && !startsNewList(block) && listIndentOf(previous) >= listIndentOf(block);
}

// Whether `block`, an item less indented than the item `previous` and of
// another kind, goes on with the list of its kind that `previous` is nested
// in (`orderedAt`: per indent, the kind of the item written last there).
bool continuesOuterList(const Block &previous, const Block &block, const QVector<int> &orderedAt)
{
    const auto *item = asListItem(block);
    const auto *before = asListItem(previous);
    if (!item || !before || item->isOrdered() == before->isOrdered() || startsNewList(block))
        return false;
    const int indent = listIndentOf(block);
    return indent < listIndentOf(previous) && indent < orderedAt.size()
           && orderedAt[indent] == (item->isOrdered() ? 1 : 0);
}

bool isQuoteParagraph(const Block &block)
{
    const auto *paragraph =
        block.kind() == BlockKind::Paragraph ? static_cast<const ParagraphBlock *>(&block) : nullptr;
    return paragraph && paragraph->blockType() == BlockTypes::blockquote
           && !paragraph->metadataValue(MarkdownKeys::rawMarkdown).toBool();
}

void writeBlock(BlockTextBuilder &out, const Block &block, bool first, ItemPlace place, const LinkLabels &labels)
{
    switch (block.kind()) {
    case BlockKind::Paragraph: {
        const auto &paragraph = static_cast<const ParagraphBlock &>(block);
        if (paragraph.isCodeBlock()) {
            const bool frontMatter = first && paragraph.metadataValue(MarkdownKeys::frontMatter).toBool();
            if (frontMatter || !paragraph.metadataValue(MarkdownKeys::frontMatter).toBool()) {
                out.add(codeBlockMarkdown(paragraph), true);
            } else {
                // Front matter only exists at the very start of a file; a
                // later block marked so is an ordinary code block.
                auto plain = paragraph.withMetadataValue(MarkdownKeys::frontMatter, false);
                out.add(codeBlockMarkdown(static_cast<const ParagraphBlock &>(*plain)), true);
            }
            return;
        }
        if (paragraph.metadataValue(MarkdownKeys::rawMarkdown).toBool()) {
            out.add(paragraph.text().text(), true);
            return;
        }
        out.add(soundTextBlockMarkdown(paragraph, {}, labels), false);
        return;
    }
    case BlockKind::ListItem:
    case BlockKind::Task:
        out.add(soundTextBlockMarkdown(static_cast<const TextBlock &>(block), place, labels), false);
        return;
    case BlockKind::Text:
        out.add(soundTextBlockMarkdown(static_cast<const TextBlock &>(block), {}, labels), false);
        return;
    case BlockKind::Image: out.addImage(soundImageMarkdown(static_cast<const ImageBlock &>(block))); return;
    case BlockKind::HorizontalRule: out.add(QStringLiteral("---"), false); return;
    case BlockKind::Custom:
        if (const auto *table = block.as<MdTableNode>())
            out.addTable(soundTableMarkdown(*table, labels));
        return;
    }
}

// A file that starts with a "---" line and has a later "---" or "..." line
// is read as front matter up to that line; a rule that opens the file is
// then written "***", which is a rule too.
bool opensFrontMatter(const QString &text)
{
    if (!text.startsWith(QLatin1String("---\n")))
        return false;
    for (const QLatin1String closing : {QLatin1String("\n---"), QLatin1String("\n...")}) {
        for (int at = int(text.indexOf(closing, 3)); at >= 0; at = int(text.indexOf(closing, at + 1))) {
            const int end = at + int(closing.size());
            if (end == text.size() || text[end] == u'\n' || text[end] == u'\r')
                return true;
        }
    }
    return false;
}

// Every line of `text` behind a quote marker.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += QLatin1String(text.isEmpty() || text.startsWith(u'\n') ? ">" : "> ");
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u'\n')
            out += QLatin1String(i + 1 == text.size() || text[i + 1] == u'\n' ? ">" : "> ");
    }
    return out;
}

bool hasEmptyText(const Block &block)
{
    const StyledText *text = textOf(block);
    return text && text->isEmpty();
}

// The containers of `block` as the writer nests it: a quote paragraph
// stands in a quote of its own, innermost.
QString writtenContext(const Block &block, int depth)
{
    if (depth == 0 && block.metadata().isEmpty())
        return QString();
    QString context = containerOf(block);
    const bool ownQuote = isQuoteParagraph(block);
    if (context.size() > maxContainerDepth - (ownQuote ? 1 : 0))
        context.truncate(maxContainerDepth - (ownQuote ? 1 : 0));
    if (ownQuote)
        context += u'>';
    return context;
}

// Whether `block` stands in a quote at `depth` that is not the quote of the
// block before it there.
bool startsQuote(const Block &block, int depth)
{
    if (isQuoteParagraph(block) && containerOf(block).size() == depth)
        return !block.metadataValue(MarkdownKeys::quoteContinues).toBool();
    return block.metadata().contains(MarkdownKeys::containerStart)
           && block.metadataValue(MarkdownKeys::containerStart).toInt() == depth;
}

// Whether `block`, the first block of what continues an item of a tight
// list, may follow the item's text on the next line: it must interrupt a
// paragraph (a fence, an ATX heading, a quote), else it would read as more
// of the item's text.
bool interruptsParagraph(const Block &block, int depth)
{
    const QString context = writtenContext(block, depth);
    if (context.size() > depth)
        return context[depth] == u'>';
    const auto *paragraph =
        block.kind() == BlockKind::Paragraph ? static_cast<const ParagraphBlock *>(&block) : nullptr;
    if (!paragraph || paragraph->metadataValue(MarkdownKeys::rawMarkdown).toBool())
        return false;
    const QString type = paragraph->blockType();
    if (type == BlockTypes::code)
        return !paragraph->metadataValue(MarkdownKeys::frontMatter).toBool();
    return BlockTypes::headerLevel(type) > 0 && !paragraph->text().text().contains(u'\n');
}

bool isFencedCode(const Block &block)
{
    return isCodeBlock(block) && !block.metadataValue(MarkdownKeys::frontMatter).toBool();
}

// Whether `block`, standing right in the container at `depth`, is written
// as a paragraph: lines that any text before them would take in.
bool readsAsParagraph(const Block &block, int depth)
{
    if (writtenContext(block, depth).size() > depth)
        return false;
    if (block.kind() == BlockKind::Image || block.kind() == BlockKind::Text)
        return true;
    const auto *paragraph = block.as<ParagraphBlock>();
    return paragraph && !paragraph->metadataValue(MarkdownKeys::rawMarkdown).toBool()
           && paragraph->blockType() == BlockTypes::paragraph;
}

// Whether the next line after `block` starts a block of its own, whatever
// it holds.
bool endsOnItsOwn(const Block &block)
{
    if (isFencedCode(block))
        return true;
    const auto *paragraph = block.as<ParagraphBlock>();
    return paragraph && !paragraph->metadataValue(MarkdownKeys::rawMarkdown).toBool()
           && BlockTypes::headerLevel(paragraph->blockType()) > 0;
}

// Writes the blocks [begin, end) that share their first `depth` containers:
// the blocks at that level as they are, and each run of blocks in one more
// container (a quote, or the content of the item before) as its own text,
// behind quote markers or at the item's content column.
class LevelWriter
{
public:
    LevelWriter(const BlockList &blocks, const LinkLabels &labels) : m_blocks(blocks), m_labels(labels) {}

    /// `tight`: the blocks continue an item of a tight list, and stay apart
    /// without empty lines where they can. `spacedApart`, when given, is set
    /// when an empty line stands between two of the blocks all the same.
    MarkdownLayout write(int begin, int end, int depth, qsizetype sizeHint, bool tight = false,
                         bool *spacedApart = nullptr) const
    {
        ListSpacing spacing;
        for (;;) {
            if (std::optional<MarkdownLayout> layout =
                    writeLevel(begin, end, depth, sizeHint, tight, spacing, spacedApart))
                return *std::move(layout);
        }
    }

private:
    // The lists spaced otherwise than the file said, by their first block.
    // The next read finds a list loose when an empty line stands between
    // its items (or the blocks of an item), and tight otherwise; the
    // content of its items must be spaced so from the start. A list the
    // writer has to set apart is loose, and stays so.
    struct ListSpacing
    {
        QSet<int> loose;
        QSet<int> tight;
        /// Loose lists around nested blocks whose items an empty line sets
        /// apart, as the next read marks them.
        QSet<int> itemsApart;
    };

    // One try of `write`: none when a list came out spaced otherwise than
    // its items' content was written for; such lists are then added to
    // `spacing`, all in one try.
    std::optional<MarkdownLayout> writeLevel(int begin, int end, int depth, qsizetype sizeHint, bool tight,
                                             ListSpacing &spacing, bool *spacedApart) const
    {
        if (spacedApart)
            *spacedApart = false;
        BlockTextBuilder builder(int(std::min<qsizetype>(sizeHint + sizeHint / 8, INT_MAX / 4)));
        bool first = depth == 0;
        bool firstRule = false;
        bool afterTask = false;
        const QHash<int, QChar> markers = listMarkers(begin, end, depth);
        const Block *previous = nullptr;
        // The container of the run written last, or none when the last was a block of this level.
        QChar previousRun;
        // Whether that run was spaced as the content of an item of a tight list.
        bool previousRunTight = false;
        // The list being written: its first block and that block's indent
        // and kind, whether the content of an item was spaced as in a tight
        // or a loose list, and whether an empty line went between its items.
        int listStart = -1;
        int listIndent = 0;
        bool listOrdered = false;
        bool listSpacedTight = false;
        bool listSpacedLoose = false;
        bool listHasEmptyLine = false;
        bool again = false;
        // Per indent, the kind of the item written last there since the
        // last block of another kind: 1 ordered, 0 bullet, -1 task.
        QVector<int> orderedAt;
        // Whether the list being written holds more than its items' texts.
        bool listHoldsNested = false;
        const auto endList = [&] {
            // A list that comes out loose and holds nested blocks reads back
            // as one whose items stand apart: written so from the start, the
            // next save writes the same.
            if (listStart >= 0 && listHoldsNested && spacing.loose.contains(listStart)
                && !spacing.itemsApart.contains(listStart)) {
                spacing.itemsApart.insert(listStart);
                again = true;
            }
            listHoldsNested = false;
            if (listStart >= 0 && listSpacedTight && listHasEmptyLine && !spacing.loose.contains(listStart)) {
                spacing.loose.insert(listStart);
                again = true;
            } else if (listStart >= 0 && listSpacedLoose && !listHasEmptyLine && !spacing.loose.contains(listStart)
                       && !spacing.tight.contains(listStart)) {
                spacing.tight.insert(listStart);
                again = true;
            }
            listStart = -1;
            listSpacedTight = listSpacedLoose = listHasEmptyLine = false;
        };
        for (int i = begin; i < end;) {
            const BlockPtr &block = m_blocks[i];
            if (!block) {
                ++i;
                continue;
            }
            const QString context = writtenContext(*block, depth);
            // Items and what continues them make one list until another
            // block, or an item of another kind where the list's first stands.
            const bool inList = context.size() > depth ? context[depth] != u'>' : isListLike(*block);
            const bool listLike = context.size() <= depth && inList;
            const auto *listItem = asListItem(*block);
            const bool ordered = listItem && listItem->isOrdered();
            if (!inList
                || (listStart >= 0 && listLike && listIndentOf(*block) <= listIndent
                    && (ordered != listOrdered || startsNewList(*block))))
                endList();
            const bool listGoesOn = inList && listStart >= 0;
            if (inList && listStart < 0) {
                listStart = i;
                listIndent = listLike ? listIndentOf(*block) : 0;
                listOrdered = ordered;
            }
            if (listGoesOn && (!listLike || listIndentOf(*block) > listIndent))
                listHoldsNested = true;
            const auto itemsApart = [&] {
                return listGoesOn && listLike && listIndentOf(*block) <= listIndent
                       && spacing.itemsApart.contains(listStart);
            };
            // The empty line that sets this block apart from the one before.
            const auto emptyLineBetween = [&] {
                builder.newline();
                listHasEmptyLine = listHasEmptyLine || listGoesOn;
                if (spacedApart)
                    *spacedApart = true;
            };
            const auto spacedTight = [&](bool fileSaid) {
                if (!inList || spacing.loose.contains(listStart))
                    return false;
                return fileSaid || spacing.tight.contains(listStart);
            };
            if (context.size() > depth) {
                const QChar token = context[depth];
                const Block *last = block.get();
                int runEnd = i + 1;
                qsizetype runSize = 0;
                for (; runEnd < end; ++runEnd) {
                    const BlockPtr &next = m_blocks[runEnd];
                    if (!next)
                        continue;
                    const QString nextContext = writtenContext(*next, depth);
                    if (nextContext.size() <= depth || nextContext[depth] != token
                        || (token == u'>' && startsQuote(*next, depth)))
                        break;
                    last = next.get();
                    if (const StyledText *text = textOf(*next))
                        runSize += text->length() + 8;
                }
                ContainerLevel level = containerLevelOf(token);
                if (level.kind == ContainerLevel::Kind::Item) {
                    level.tight = spacedTight(level.tight);
                    listSpacedTight = listSpacedTight || level.tight;
                    listSpacedLoose = listSpacedLoose || !level.tight;
                }
                if (previous) {
                    // An empty item's content starts on the next line, where
                    // a paragraph would be read as the item's own text. An
                    // empty quote on the item's line takes that place: it
                    // holds nothing and reads as nothing, and the paragraph
                    // stays a block of its own.
                    if (level.kind == ContainerLevel::Kind::Item && previousRun.isNull()
                        && previous->kind() == BlockKind::ListItem && hasEmptyText(*previous)
                        && listIndentOf(*previous) == level.itemIndent && readsAsParagraph(*block, depth + 1))
                        builder.add(QStringLiteral(">"), false);
                    builder.newline();
                    const bool tight =
                        level.kind == ContainerLevel::Kind::Item && isListLike(*previous)
                        && ((hasEmptyText(*previous) && listIndentOf(*previous) == level.itemIndent)
                            || (level.tight && previousRun.isNull() && interruptsParagraph(*block, depth + 1)));
                    if (!tight)
                        emptyLineBetween();
                }
                // Content of an item with an empty line between two of its
                // blocks makes the item's list loose too.
                bool innerSpacedApart = false;
                const bool contentTight = level.kind == ContainerLevel::Kind::Item && level.tight;
                MarkdownLayout inner = write(i, runEnd, depth + 1, runSize, contentTight, &innerSpacedApart);
                if (level.kind == ContainerLevel::Kind::Item && innerSpacedApart)
                    listHasEmptyLine = listHasEmptyLine || inList;
                if (level.kind == ContainerLevel::Kind::Quote)
                    builder.add(quoted(inner.text), true);
                else
                    builder.addContinuation(level.itemIndent, std::move(inner.text));
                previous = last;
                previousRun = token;
                previousRunTight = level.tight;
                first = false;
                i = runEnd;
                continue;
            }
            if (previous) {
                builder.newline();
                if (!previousRun.isNull()) {
                    // After the content of an item of a tight list, the next
                    // item follows on the next line where the last block
                    // ends there (no empty item: it cannot interrupt a paragraph).
                    const ContainerLevel level = containerLevelOf(previousRun);
                    const bool levelTight = level.kind == ContainerLevel::Kind::Item && previousRunTight;
                    const QString lastContext = writtenContext(*previous, depth + 1);
                    const bool endsInQuote = lastContext.size() > depth + 1 && lastContext[depth + 1] == u'>';
                    const bool endsInText = lastContext.size() == depth + 1 && previous->kind() == BlockKind::Paragraph
                                            && !previous->metadataValue(MarkdownKeys::rawMarkdown).toBool();
                    // An empty item cannot interrupt a paragraph, but one
                    // no deeper than the item continued stands left of that
                    // item's content, which then ends: it starts an item there.
                    const bool tight = level.kind == ContainerLevel::Kind::Item && levelTight && isListLike(*block)
                                       && (!hasEmptyText(*block) || listIndentOf(*block) <= level.itemIndent)
                                       && (endsInQuote || endsInText);
                    if (!tight)
                        emptyLineBetween();
                } else if (tight && (endsOnItsOwn(*previous) || interruptsParagraph(*block, depth))) {
                    // Nothing would join the two: a fence ends where it
                    // closes, a heading with its line, and the next block
                    // breaks into text.
                } else if (continuesOuterList(*previous, *block, orderedAt)) {
                    // Back in the list around the nested one, on the next
                    // line, as in a tight list.
                    if (separatesLooseItems(*previous, *block, itemsApart()))
                        emptyLineBetween();
                } else if (emptyLineAfter(*previous, block.get())
                           || separatesLooseItems(*previous, *block, itemsApart())) {
                    emptyLineBetween();
                }
            }
            if (const auto *item = asListItem(*block)) {
                orderedAt.resize(listIndentOf(*block) + 1);
                orderedAt.last() = item->isOrdered() ? 1 : 0;
            } else if (block->kind() == BlockKind::Task) {
                orderedAt.resize(listIndentOf(*block) + 1);
                orderedAt.last() = -1;
            } else {
                orderedAt.clear();
            }
            // Whether the list items since the last other block follow a task.
            if (block->kind() != BlockKind::ListItem)
                afterTask = block->kind() == BlockKind::Task;
            if (first)
                firstRule = block->kind() == BlockKind::HorizontalRule;
            ItemPlace place;
            if (const auto *item = asListItem(*block))
                place.atMargin = afterTask && item->indent() <= 0;
            if (isListLike(*block))
                place.marker = markers.value(i);
            if (isQuoteParagraph(*block)) {
                // Inside the quote that the run around it wrote the markers of.
                const BlockPtr paragraph = block->withMetadataValue(MetadataKeys::blockType, BlockTypes::paragraph);
                writeBlock(builder, *paragraph, first, place, m_labels);
            } else {
                writeBlock(builder, *block, first, place, m_labels);
            }
            first = false;
            previous = block.get();
            previousRun = QChar();
            ++i;
        }
        endList();
        if (again)
            return std::nullopt;
        // A code block or paragraph that ends the document gets no empty line.
        MarkdownLayout layout = builder.take();
        // The builder reserved room for what the passes add, so they can change
        // the text where it stands.
        MarkdownPassStorage storage;
        // The image and table passes set apart only the image and table
        // blocks the layout lists; without any they would copy it unchanged.
        if (!layout.imageLines.isEmpty())
            layout = separateImageLines(std::move(layout), &storage);
        if (!layout.tableStarts.isEmpty())
            layout = separateTables(std::move(layout), &storage);
        layout = indentNestedLists(std::move(layout), &storage);
        if (depth == 0 && firstRule && opensFrontMatter(layout.text))
            layout.text.replace(0, 3, QStringLiteral("***"));
        return layout;
    }

    /// The markers of the items of [begin, end) at `depth` that take
    /// another marker than the usual (see `ItemPlace::marker`): the tasks of
    /// a list that also holds bullet items, and the items of a list that
    /// follows a list of its kind at its indent, which take the marker
    /// after that list's in "*", "-", "+" (ordered items "." and ")").
    /// A list is the items one after the other at one indent, until a block
    /// of this level that is no item, an item of the other kind, an item
    /// less indented or the first item of a new list ends it. What
    /// continues an item inside it does not.
    QHash<int, QChar> listMarkers(int begin, int end, int depth) const
    {
        struct List
        {
            int indent;
            bool ordered;
            QChar after; ///< the marker of the list this one follows, if any
            bool hasBullet = false;
            QVector<int> items;
        };
        QHash<int, QChar> out;
        // Most notes hold neither tasks nor lists side by side: spare them
        // reading every block's containers.
        if (std::none_of(m_blocks.begin() + begin, m_blocks.begin() + end, [](const BlockPtr &block) {
                return block && (block->kind() == BlockKind::Task || startsNewList(*block));
            }))
            return out;
        std::vector<List> open;
        // The marker of the list that ended last at each indent, while the
        // lists at that indent go on one after another.
        QHash<int, QChar> endedAt;
        const auto close = [&] {
            const List &list = open.back();
            QChar marker;
            if (list.ordered)
                marker = list.after == u'.' ? u')' : u'.';
            else if (list.after.isNull())
                marker = list.hasBullet ? u'*' : u'-';
            else
                marker = list.after == u'*' ? u'-' : list.after == u'-' ? u'+' : u'*';
            for (int i : std::as_const(list.items)) {
                const bool task = m_blocks[i]->kind() == BlockKind::Task;
                const QChar usual = list.ordered ? u'.' : task ? u'-' : u'*';
                if (marker != usual)
                    out.insert(i, marker);
            }
            endedAt.insert(list.indent, marker);
            open.pop_back();
        };
        for (int i = begin; i < end; ++i) {
            const Block *block = m_blocks[i].get();
            if (!block || writtenContext(*block, depth).size() > depth)
                continue;
            if (!isListLike(*block)) {
                while (!open.empty())
                    close();
                endedAt.clear();
                continue;
            }
            const auto *item = asListItem(*block);
            const int indent = listIndentOf(*block);
            const bool ordered = item && item->isOrdered();
            const bool newList = startsNewList(*block);
            while (!open.empty() && open.back().indent > indent)
                close();
            if (!open.empty() && open.back().indent == indent && (open.back().ordered != ordered || newList))
                close();
            if (open.empty() || open.back().indent < indent) {
                const QChar ended = endedAt.value(indent);
                const bool sameKind = !ended.isNull() && (ended == u'.' || ended == u')') == ordered;
                open.push_back({indent, ordered, newList && sameKind ? ended : QChar(), false, {}});
                // A list nested anew starts the lists deeper than it afresh.
                for (auto it = endedAt.begin(); it != endedAt.end();)
                    it = it.key() > indent ? endedAt.erase(it) : std::next(it);
            }
            open.back().items.append(i);
            if (item && !ordered)
                open.back().hasBullet = true;
        }
        while (!open.empty())
            close();
        return out;
    }

    const BlockList &m_blocks;
    const LinkLabels &m_labels;
};

} // namespace

QString documentToMarkdown(const BlockList &blocks)
{
    return documentToMarkdown(blocks, LinkLabels());
}

namespace {

// Items indented deeper than the reader reads them, brought to the deepest
// indent it gives (a tab typed in a note nested that deep): every rule of
// the writer then sees the indents a read of its text finds.
const BlockList &withReadableIndents(const BlockList &blocks, BlockList &capped)
{
    const auto tooDeep = [](const BlockPtr &block) {
        return block && isListLike(*block) && listIndentOf(*block) > maxListItemIndent;
    };
    if (std::none_of(blocks.begin(), blocks.end(), tooDeep))
        return blocks;
    capped = blocks;
    for (BlockPtr &block : capped) {
        if (!tooDeep(block))
            continue;
        if (const auto *item = asListItem(*block))
            block = item->withIndent(maxListItemIndent);
        else
            block = static_cast<const TaskBlock &>(*block).withIndent(maxListItemIndent);
    }
    return capped;
}

} // namespace

QString documentToMarkdown(const BlockList &original, const LinkLabels &noteLabels)
{
    BlockList capped;
    const BlockList &blocks = withReadableIndents(original, capped);
    // Markers, escapes and table pipes come on top of the texts. A large
    // reserve costs nothing where it is never written (the pages are not
    // touched), while growing the text later copies all of it.
    qsizetype sizeHint = 0;
    for (const BlockPtr &block : blocks) {
        if (!block)
            continue;
        sizeHint += 8;
        if (const StyledText *text = textOf(*block)) {
            sizeHint += text->length();
        } else if (const auto *table = block->as<MdTableNode>()) {
            for (const MdTableRow &row : table->rows()) {
                for (const MdTableCell &cell : row)
                    sizeHint += (cell ? cell->text().length() : 0) + 4;
                sizeHint += 2;
            }
        }
    }
    LinkLabels labels = LinkLabels::of(blocks);
    labels.add(noteLabels);
    return LevelWriter(blocks, labels).write(0, int(blocks.size()), 0, sizeHint).text;
}

QString documentToMarkdown(const EditorDocument &document)
{
    return documentToMarkdown(document.blocks());
}

} // namespace nobrel::editor
