// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_tree_converter.h"

#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "framework/model/block_id.h"
#include "markdown/markdown_image_form.h"
#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_logging.h"
#include "markdown/markdown_source_scans.h"
#include "markdown/markdown_tree_nodes.h"
#include "markdown/markdown_underline_extension.h"
#include "markdown/markdown_writer.h"

#include <QUrl>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
extern "C" {
#include <cmark-gfm/node.h>
}

#include <cstring>
#include <vector>

namespace nobrel::editor {

using namespace framework;
using namespace tree_nodes;

namespace {

class TreeConverter
{
public:
    // The blocks take about twice the source's bytes; the arena's chunks
    // grow from there.
    explicit TreeConverter(const QByteArray &source) : m_source(source), m_arena(size_t(source.size()) * 2) {}

    ParsedDocument convert(cmark_node *document)
    {
        cmark_iter *iter = cmark_iter_new(document);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node *node = cmark_iter_get_node(iter);
            if (cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
                // The parser moves footnote definitions to the end of the
                // document. Their lines are left uncovered, so that the
                // reader keeps them verbatim where they stand in the source.
                if (event == CMARK_EVENT_ENTER)
                    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                continue;
            }
            if (event == CMARK_EVENT_ENTER) {
                if (cmark_node_parent(node) == document)
                    m_result.topLevelNodes.append({cmark_node_get_start_line(node), topLevelEndLine(node),
                                                   int(m_result.blocks.size()),
                                                   cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE
                                                       || cmark_node_get_type(node) == CMARK_NODE_LIST});
                else if (isLeafBlock(node))
                    m_result.nestedLeaves.append(
                        {cmark_node_get_start_line(node), endLineOf(node), int(m_result.blocks.size())});
            }
            if (event == CMARK_EVENT_ENTER)
                enter(iter, node);
            else
                exit(node);
        }
        cmark_iter_free(iter);
        return std::move(m_result);
    }

private:
    struct PendingItem
    {
        cmark_node *paragraph = nullptr;
        bool task = false;
        bool checked = false;
        bool ordered = false;
        int indent = 0;
        int containerCount = 0; ///< the open containers around the item's list
        bool newList = false; ///< the first item of a list right after a list of the same kind
    };

    // The last source line of a top-level block. The parser ends a setext
    // heading on the line it is closed at, the line after its underline,
    // which a link reference definition may hold: that line would count as
    // the heading's, and the definition, which leaves no node, would be lost.
    int topLevelEndLine(cmark_node *node)
    {
        const int end = endLineOf(node);
        if (cmark_node_get_type(node) != CMARK_NODE_HEADING || !node->as.heading.setext)
            return end;
        const int start = cmark_node_get_start_line(node);
        const char *data = m_source.constData();
        const int size = int(m_source.size());
        if (start < m_underlineCursorLine) {
            m_underlineCursorLine = 1;
            m_underlineCursorOffset = 0;
        }
        int &line = m_underlineCursorLine;
        int &at = m_underlineCursorOffset;
        // Lines end as the parser ends them: at "\n", "\r\n" or a lone "\r".
        for (; at < size && line <= end; ++line) {
            int lineEnd = at;
            while (lineEnd < size && data[lineEnd] != '\n' && data[lineEnd] != '\r')
                ++lineEnd;
            if (line > start && isSetextUnderline(data + at, data + lineEnd))
                return line;
            at = lineEnd + (lineEnd + 1 < size && data[lineEnd] == '\r' && data[lineEnd + 1] == '\n' ? 2 : 1);
        }
        return end;
    }

    // "^ {0,3}(=+|-+)[ \t]*$"
    static bool isSetextUnderline(const char *begin, const char *end)
    {
        const char *p = begin;
        while (p < end && *p == ' ' && p - begin < 3)
            ++p;
        if (p == end || (*p != '=' && *p != '-'))
            return false;
        const char mark = *p;
        while (p < end && *p == mark)
            ++p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        return p == end;
    }

    static bool isLeafBlock(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK: return true;
        default:
            return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK
                   && extensionKindOf(node) == ExtensionKind::Table;
        }
    }

    void enter(cmark_iter *iter, cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_DOCUMENT: break;
        case CMARK_NODE_BLOCK_QUOTE:
            ++m_quoteDepth;
            m_containers.push_back({node, ContainerLevel{}});
            break;
        case CMARK_NODE_LIST:
            m_lists.push_back(cmark_node_get_list_type(node) == CMARK_ORDERED_LIST);
            m_tightLists.push_back(cmark_node_get_list_tight(node));
            m_looseAroundNested.push_back(!cmark_node_get_list_tight(node) && holdsNestedBlocks(node));
            break;
        case CMARK_NODE_ITEM: enterItem(node); break;
        case CMARK_NODE_PARAGRAPH: enterParagraph(iter, node); break;
        case CMARK_NODE_HEADING: m_text.reset(); break;
        case CMARK_NODE_CODE_BLOCK: emitCodeBlock(node); break;
        case CMARK_NODE_HTML_BLOCK: emitHtmlBlock(node); break;
        case CMARK_NODE_THEMATIC_BREAK: emit(m_arena.make<HorizontalRuleBlock>(newBlockId())); break;
        case CMARK_NODE_TEXT: m_text.appendLiteral(node); break;
        case CMARK_NODE_SOFTBREAK: m_text.appendStyled(QStringLiteral("\n"), m_softBreakStyle); break;
        case CMARK_NODE_LINEBREAK: m_text.append(QChar(u'\n')); break;
        case CMARK_NODE_CODE: m_text.appendLiteralStyled(node, m_codeStyle); break;
        case CMARK_NODE_FOOTNOTE_REFERENCE: {
            // Footnotes have no place in the model: the reference stays the
            // text it was written as.
            // The parser numbers the references; the label is the one of
            // the definition that the reference resolved to.
            cmark_node *definition = node->parent_footnote_def;
            const QString label = definition ? literalOf(definition) : literalOf(node);
            m_text.append(label.startsWith(u'^') ? u'[' + label + u']' : QStringLiteral("[^") + label + u']');
            break;
        }
        case CMARK_NODE_HTML_INLINE: m_text.appendLiteralStyled(node, m_rawStyle); break;
        case CMARK_NODE_EMPH:
            m_text.open(MarkdownUnderline::isUnderline(node) ? m_underlineStyle : m_italicsStyle);
            break;
        case CMARK_NODE_STRONG: m_text.open(m_boldStyle); break;
        case CMARK_NODE_LINK:
            // Only the start is kept; the span is added on exit, once the
            // target is known to be an address.
            m_text.open(m_rawStyle);
            break;
        case CMARK_NODE_IMAGE:
            m_text.appendStyled(imageSource(plainTextOf(node), urlOf(node), fromParser(cmark_node_get_title(node))),
                                m_rawStyle);
            cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            break;
        default: enterExtensionNode(node); break;
        }
    }

    void exit(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE:
            --m_quoteDepth;
            m_containers.pop_back();
            break;
        case CMARK_NODE_LIST:
            m_lists.pop_back();
            m_tightLists.pop_back();
            m_looseAroundNested.pop_back();
            break;
        case CMARK_NODE_ITEM: m_containers.pop_back(); break;
        case CMARK_NODE_PARAGRAPH: exitParagraph(node); break;
        case CMARK_NODE_HEADING:
            emit(ParagraphBlock::make(m_arena, newBlockId(), m_text.take(),
                                      BlockTypes::header(cmark_node_get_heading_level(node))));
            break;
        case CMARK_NODE_EMPH:
        case CMARK_NODE_STRONG: m_text.close(); break;
        case CMARK_NODE_LINK: exitLink(node); break;
        default: exitExtensionNode(node); break;
        }
    }

    void enterExtensionNode(cmark_node *node)
    {
        switch (extensionKindOf(node)) {
        case ExtensionKind::Table: {
            m_table = ParsedTable();
            m_table.id = newBlockId();
            m_table.startLine = cmark_node_get_start_line(node);
            m_table.endLine = cmark_node_get_end_line(node);
            const int columns = cmark_gfm_extensions_get_table_columns(node);
            const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
            m_tableAlignments.clear();
            for (int i = 0; i < columns; ++i)
                m_tableAlignments.append(alignments ? char(alignments[i]) : char(0));
            break;
        }
        case ExtensionKind::TableRow:
            m_table.rows.append(QVector<std::shared_ptr<const TextBlock>>());
            m_table.rowLines.append(cmark_node_get_start_line(node));
            break;
        case ExtensionKind::TableCell: m_text.reset(); break;
        case ExtensionKind::Strikethrough: m_text.open(m_strikeStyle); break;
        case ExtensionKind::Unknown:
            // Inline content of a kind this reader does not know: keep its text.
            if (const char *literal = cmark_node_get_literal(node))
                m_text.append(fromParser(literal));
            break;
        }
    }

    void exitExtensionNode(cmark_node *node)
    {
        switch (extensionKindOf(node)) {
        case ExtensionKind::Table:
            m_table.blockIndex = int(m_result.blocks.size());
            m_table.metadata = contextMetadata(Metadata(), false);
            m_result.blocks.append(nullptr);
            appendBlockLines();
            m_lastItemIndent = -1;
            m_result.tables.append(std::move(m_table));
            m_table = ParsedTable();
            break;
        case ExtensionKind::TableCell: {
            // The cells of a column share one map (copies only count a reference).
            static const Metadata left{{MdTableKeys::textAlign, QStringLiteral("left")}};
            static const Metadata center{{MdTableKeys::textAlign, QStringLiteral("center")}};
            static const Metadata right{{MdTableKeys::textAlign, QStringLiteral("right")}};
            static const Metadata none;
            const Metadata *metadata = &none;
            const int row = int(m_table.rows.size()) - 1;
            const int column = row >= 0 ? int(m_table.rows.last().size()) : 0;
            if (row > 0 && column < m_tableAlignments.size()) {
                switch (m_tableAlignments[column]) {
                case 'l': metadata = &left; break;
                case 'c': metadata = &center; break;
                case 'r': metadata = &right; break;
                default: break;
                }
            }
            std::shared_ptr<const TextBlock> cell = m_arena.make<TextBlock>(newBlockId(), m_text.take(), *metadata);
            if (row >= 0)
                m_table.rows.last().append(cell);
            break;
        }
        case ExtensionKind::Strikethrough: m_text.close(); break;
        default: break;
        }
    }

    void enterItem(cmark_node *node)
    {
        PendingItem item;
        item.task = cmark_node_get_syntax_extension(node) != nullptr
                    && std::strcmp(cmark_node_get_type_string(node), "tasklist") == 0;
        item.checked = item.task && taskChecked(node);
        item.ordered = !m_lists.empty() && m_lists.back();
        // The parser ends a list where the bullet or the delimiter changes.
        cmark_node *list = cmark_node_parent(node);
        cmark_node *before = list && cmark_node_first_child(list) == node ? cmark_node_previous(list) : nullptr;
        item.newList = before && cmark_node_get_type(before) == CMARK_NODE_LIST
                       && cmark_node_get_list_type(before) == cmark_node_get_list_type(list);
        // An item's nesting is its indent; the containers around its list
        // (a quote, or an item whose content the list continues after other
        // blocks) are its context.
        int outer = int(m_containers.size());
        while (outer > 0 && m_containers[outer - 1].level.kind == ContainerLevel::Kind::Item)
            --outer;
        item.indent = int(m_containers.size()) - outer;
        item.containerCount = outer;
        ContainerFrame frame{node, ContainerLevel{ContainerLevel::Kind::Item, std::min(item.indent, maxListItemIndent),
                                                  !m_tightLists.empty() && m_tightLists.back()}};
        cmark_node *first = cmark_node_first_child(node);
        if (first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
            item.paragraph = first;
            m_item = item;
        } else {
            // An item that starts with something other than text (an empty
            // item, a code block, a heading) keeps an empty line of its own.
            emitItem(item, StyledText());
        }
        m_containers.push_back(frame);
    }

    // Whether an item of `list` holds a block after its text, or other than
    // text: a nested list, a code block. The file's empty lines between the
    // items of such a list are what keeps it loose; without them the
    // items' texts would render unwrapped.
    static bool holdsNestedBlocks(cmark_node *list)
    {
        // An empty quote or list holds no block of the note.
        const auto holdsBlock = [](cmark_node *node) {
            const cmark_node_type type = cmark_node_get_type(node);
            return (type != CMARK_NODE_BLOCK_QUOTE && type != CMARK_NODE_LIST) || cmark_node_first_child(node);
        };
        for (cmark_node *item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
            for (cmark_node *child = cmark_node_first_child(item); child; child = cmark_node_next(child)) {
                if (holdsBlock(child)
                    && (child != cmark_node_first_child(item) || cmark_node_get_type(child) != CMARK_NODE_PARAGRAPH))
                    return true;
            }
        }
        return false;
    }

    // The parser takes a task as checked when "[x]" stands anywhere on its
    // line (‹- [ ] see [x]› would be saved checked); the box right after the
    // list marker is what counts.
    bool taskChecked(cmark_node *item)
    {
        const bool parserSays = cmark_gfm_extensions_get_tasklist_item_checked(item);
        const int line = cmark_node_get_start_line(item);
        const int column = cmark_node_get_start_column(item);
        if (m_source.isEmpty() || line < 1 || column < 1)
            return parserSays;
        if (line < m_cursorLine) {
            m_cursorLine = 1;
            m_cursorOffset = 0;
        }
        const char *data = m_source.constData();
        const int size = int(m_source.size());
        if (m_sourceHasCarriageReturns < 0)
            m_sourceHasCarriageReturns = std::memchr(data, '\r', size_t(size)) != nullptr;
        if (!m_sourceHasCarriageReturns) {
            // Line feeds alone end lines: jump from one to the next.
            while (m_cursorLine < line && m_cursorOffset < size) {
                const void *found = std::memchr(data + m_cursorOffset, '\n', size_t(size - m_cursorOffset));
                m_cursorOffset = found ? int(static_cast<const char *>(found) - data) + 1 : size;
                if (found)
                    ++m_cursorLine;
            }
        }
        while (m_cursorLine < line && m_cursorOffset < size) {
            const char c = data[m_cursorOffset++];
            if (c == '\n' || (c == '\r' && (m_cursorOffset == size || data[m_cursorOffset] != '\n')))
                ++m_cursorLine;
        }
        int i = m_cursorOffset + column - 1;
        const auto at = [&](int k) { return k < size ? data[k] : '\n'; };
        if (at(i) == '-' || at(i) == '*' || at(i) == '+') {
            ++i;
        } else {
            while (at(i) >= '0' && at(i) <= '9')
                ++i;
            if (at(i) != '.' && at(i) != ')')
                return parserSays;
            ++i;
        }
        while (at(i) == ' ' || at(i) == '\t')
            ++i;
        if (at(i) != '[' || at(i + 2) != ']')
            return parserSays;
        return at(i + 1) == 'x' || at(i + 1) == 'X';
    }

    // How deep the next item can be nested. A file nests an item by indenting
    // it under the item before it, so an item is at most one level deeper than
    // the item just before it, or than the item whose content the block just
    // before continues; at the top level of its containers after any other
    // block. Reading the item at the depth it will be written at keeps what
    // the editor shows and what a save writes the same.
    int deepestNextIndent(const QString &context) const
    {
        if (m_lastItemIndent >= 0 && m_lastContext == context)
            return m_lastItemIndent + 1;
        if (m_lastContext.size() > context.size() && m_lastContext.startsWith(context)
            && m_lastContext[context.size()] != u'>')
            return containerLevelOf(m_lastContext[context.size()]).itemIndent + 1;
        return 0;
    }

    void emitItem(const PendingItem &item, StyledText text)
    {
        // (The depth is capped against the block before, which the context
        // below replaces.)
        QString context;
        for (int i = 0; i < item.containerCount; ++i) {
            const ContainerFrame &frame = m_containers[size_t(i)];
            if (!(frame.level.kind == ContainerLevel::Kind::Item && i + 1 < item.containerCount
                  && m_containers[size_t(i) + 1].level.kind == ContainerLevel::Kind::Item))
                context += containerToken(frame.level);
        }
        if (context.size() > maxContainerDepth) {
            context.truncate(maxContainerDepth);
            while (!context.isEmpty() && context.back() != u'>')
                context.chop(1);
        }
        const int indent = std::min({item.indent, deepestNextIndent(context), maxListItemIndent});
        Metadata metadata = contextMetadata(Metadata(), false, item.containerCount);
        if (item.newList)
            metadata.insert(MarkdownKeys::newList, true);
        if (!m_looseAroundNested.empty() && m_looseAroundNested.back())
            metadata.insert(MarkdownKeys::looseList, true);
        m_lastItemIndent = indent;
        if (item.task)
            emitAsIs(m_arena.make<TaskBlock>(newBlockId(), item.checked, indent, std::move(text), metadata));
        else
            emitAsIs(m_arena.make<ListItemBlock>(newBlockId(),
                                                 item.ordered ? ListItemType::Ordered : ListItemType::Unordered, indent,
                                                 std::move(text), metadata));
    }

    void enterParagraph(cmark_iter *iter, cmark_node *node)
    {
        m_text.reset();
        if (node == m_item.paragraph || m_quoteDepth > 0)
            return;
        // An image standing alone in a paragraph is an image block, when the
        // block can say all of it (it has no title) and be written back as is.
        cmark_node *child = cmark_node_first_child(node);
        if (!child || child != cmark_node_last_child(node) || cmark_node_get_type(child) != CMARK_NODE_IMAGE)
            return;
        const char *title = cmark_node_get_title(child);
        if (title && *title)
            return;
        const QString alt = plainTextOf(child);
        const QString url = urlOf(child);
        if (!isPlainImageSource(alt, url))
            return;
        emit(m_arena.make<ImageBlock>(newBlockId(), url, alt));
        m_skippedParagraph = node;
        cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
    }

    void exitParagraph(cmark_node *node)
    {
        if (node == m_skippedParagraph) {
            m_skippedParagraph = nullptr;
            return;
        }
        if (node == m_item.paragraph) {
            emitItem(m_item, m_text.take());
            m_item = PendingItem();
            return;
        }
        if (m_containers.empty() || m_containers.back().level.kind != ContainerLevel::Kind::Quote) {
            emit(ParagraphBlock::make(m_arena, newBlockId(), m_text.take(), BlockTypes::paragraph));
            return;
        }
        // A paragraph right inside a quote is a quote paragraph, which the
        // editor shows and edits as a quote; it continues the quote of the
        // block before when that stands in the same quote.
        Metadata metadata = contextMetadata(Metadata{{MetadataKeys::blockType, BlockTypes::blockquote}}, true);
        m_lastItemIndent = -1;
        emitAsIs(m_arena.make<ParagraphBlock>(newBlockId(), m_text.take(), std::move(metadata)));
    }

    void exitLink(cmark_node *node)
    {
        const QString href = urlOf(node);
        const char *rawTitle = cmark_node_get_title(node);
        const QString title = rawTitle && *rawTitle ? fromParser(rawTitle) : QString();
        const int start = m_text.closeUnstyled();
        if (m_text.length() == start) {
            // A link without text would leave no span to carry its target.
            m_text.appendStyled(u'[' + linkCloserMarkdown(href, title), m_rawStyle);
            return;
        }
        // The parsed address is kept for a target with a scheme that parses
        // strictly. A target with spaces is a file name such as "my file.md"
        // (the editor writes it in angle brackets) and keeps its own parse. A
        // target the address parser refuses (a backslash or backtick in it,
        // an empty one) stays a link with its target as written: the note
        // keeps it, and opening it fails like opening any broken link.
        if (!href.contains(u' ')) {
            m_text.addSpanFrom(Attribution::strictLink(href, title), start);
            return;
        }
        const Attribution plain = Attribution::link(href);
        m_text.addSpanFrom(Attribution::titledLink(href, plain.linkUrl(), title), start);
    }

    void emitCodeBlock(cmark_node *node)
    {
        const QString language = firstWord(fromParser(cmark_node_get_fence_info(node)));
        // The parser ends the code with the line ending before the closing
        // fence. That ending is the fence's, not a line of code: kept, it
        // showed as an empty last line and made the first Enter at the end
        // leave the block. The writer puts it back.
        QString code = literalOf(node);
        if (code.endsWith(u'\n'))
            code.chop(1);
        if (language.isEmpty()) {
            emit(ParagraphBlock::make(m_arena, newBlockId(), code, BlockTypes::code));
            return;
        }
        emit(m_arena.make<ParagraphBlock>(
            newBlockId(), code,
            Metadata{{MetadataKeys::blockType, BlockTypes::code}, {MarkdownKeys::codeLanguage, language}}));
    }

    void emitHtmlBlock(cmark_node *node)
    {
        QString html = literalOf(node);
        // A block left open (‹<?› without its ‹?>›) runs to the end of its
        // container, empty lines included: those hold nothing, and the
        // writer ends a file without them.
        for (bool more = true; more;) {
            if (html.endsWith(u'\n'))
                html.chop(1);
            if (html.endsWith(u'\r'))
                html.chop(1);
            const int lineStart = int(html.lastIndexOf(u'\n')) + 1;
            more = lineStart > 0 && isBlankLine(QStringView(html).mid(lineStart));
            if (more)
                html.truncate(lineStart);
        }
        emit(m_arena.make<ParagraphBlock>(
            newBlockId(), StyledText(html),
            Metadata{{MetadataKeys::blockType, BlockTypes::paragraph}, {MarkdownKeys::rawMarkdown, true}}));
    }

    // `metadata` with the context of a block standing in the first `count`
    // open containers (all of them when negative). A quote paragraph
    // (`ownQuote`) leaves its innermost quote out, which its type says, and
    // is marked as continuing that quote when the block before stands in it
    // too. Items nested in items name only the innermost: the others are its
    // parents. A quote that is not the one at the same level of the block
    // before is marked as a new one.
    Metadata contextMetadata(Metadata metadata, bool ownQuote, int count = -1)
    {
        if (count < 0)
            count = int(m_containers.size());
        QString context;
        std::vector<cmark_node *> nodes;
        for (int i = 0; i < count; ++i) {
            const ContainerFrame &frame = m_containers[size_t(i)];
            if (frame.level.kind == ContainerLevel::Kind::Item && i + 1 < count
                && m_containers[size_t(i) + 1].level.kind == ContainerLevel::Kind::Item)
                continue;
            context += containerToken(frame.level);
            nodes.push_back(frame.node);
        }
        if (context.isEmpty() && m_lastNodes.empty())
            return metadata;
        if (context.size() > maxContainerDepth) {
            // Cut after a quote: the deeper blocks then stand in that quote
            // as they stand in the file, one after the other, and read back
            // so. Cut after an item, they would continue it, and an item
            // among them would read back nested in it.
            context.truncate(maxContainerDepth);
            while (!context.isEmpty() && context.back() != u'>')
                context.chop(1);
            nodes.resize(size_t(context.size()));
        }
        // The first level where this block stands in another container than
        // the block before.
        size_t shared = 0;
        while (shared < nodes.size() && shared < m_lastNodes.size()
               && context[int(shared)] == m_lastContext[int(shared)] && nodes[shared] == m_lastNodes[shared])
            ++shared;
        const bool differs = shared < nodes.size() && shared < m_lastNodes.size()
                             && context[int(shared)] == m_lastContext[int(shared)] && context[int(shared)] == u'>';
        if (ownQuote) {
            if (shared == nodes.size())
                metadata.insert(MarkdownKeys::quoteContinues, true);
            else if (differs && shared + 1 < nodes.size())
                metadata.insert(MarkdownKeys::containerStart, int(shared));
        } else if (differs) {
            metadata.insert(MarkdownKeys::containerStart, int(shared));
        }
        m_lastNodes = std::move(nodes);
        m_lastContext = context;
        if (ownQuote)
            context.chop(1);
        if (!context.isEmpty())
            metadata.insert(MarkdownKeys::container, context);
        return metadata;
    }

    // Appends a block that stands in every open container.
    void emit(BlockPtr block)
    {
        const Metadata metadata = contextMetadata(block->metadata(), false);
        if (metadata.size() != block->metadata().size())
            block = block->withMetadata(metadata);
        m_lastItemIndent = -1;
        emitAsIs(std::move(block));
    }

    void emitAsIs(BlockPtr block)
    {
        m_result.blocks.append(std::move(block));
        appendBlockLines();
    }

    void appendBlockLines()
    {
        const auto &nodes = m_result.topLevelNodes;
        m_result.blockLines.append(nodes.isEmpty() ? qMakePair(0, 0)
                                                   : qMakePair(nodes.last().startLine, nodes.last().endLine));
    }

    const QByteArray &m_source;
    BlockArena m_arena;
    int m_cursorLine = 1; // the source line that starts at m_cursorOffset
    int m_cursorOffset = 0;
    int m_sourceHasCarriageReturns = -1; // unknown until a task asks
    int m_underlineCursorLine = 1; // the source line that starts at m_underlineCursorOffset
    int m_underlineCursorOffset = 0;
    ParsedDocument m_result;
    TextBuilder m_text;
    PendingItem m_item;
    cmark_node *m_skippedParagraph = nullptr;
    std::vector<bool> m_lists; // per open list: whether it is ordered
    std::vector<bool> m_tightLists; // per open list: whether it is tight
    // Per open list: it is loose, and one of its items holds more than its text.
    std::vector<bool> m_looseAroundNested;
    int m_quoteDepth = 0;
    // The open quotes and items, from the outermost in.
    struct ContainerFrame
    {
        cmark_node *node = nullptr;
        ContainerLevel level;
    };
    std::vector<ContainerFrame> m_containers;
    // The context of the block read last, the container node of each of its
    // levels, and its indent when it is an item (else -1).
    QString m_lastContext;
    std::vector<cmark_node *> m_lastNodes;
    int m_lastItemIndent = -1;
    ParsedTable m_table;
    QVector<char> m_tableAlignments;

    const Attribution m_boldStyle = Attribution::bold();
    const Attribution m_italicsStyle = Attribution::italics();
    const Attribution m_underlineStyle = Attribution::underline();
    const Attribution m_strikeStyle = Attribution::strikethrough();
    const Attribution m_codeStyle = Attribution::code();
    const Attribution m_rawStyle = Attribution::named(MarkdownKeys::rawMarkdown);
    const Attribution m_softBreakStyle = Attribution::named(MarkdownKeys::softBreak);
};

} // namespace

ParsedDocument convertMarkdownTree(cmark_node *document, const QByteArray &source)
{
    return TreeConverter(source).convert(document);
}

} // namespace nobrel::editor
