// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// A small builder for documents with a marked selection, so that a test case
// fits on one line:
//
//   doc({para("hel|lo"), task(true, "done")})      caret after "hel"
//   doc({para("he^ll|o")})                          base after "he", extent after "hell"
//   doc({image("|a.png"), rule("-|")})              caret before the image / after the rule
//
// "|" marks the extent (the caret when there is no "^"), "^" the base. A
// backslash keeps the next character literal ("\\|"). Blocks get the ids
// "b1", "b2", … in order. `describe` prints a document back in the same
// notation, which is what tests compare.

#include "../../support/position_printers.h"
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/model/editor_document.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <ostream>

/// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace nobrel::framework::testkit {

// One block of a test document before it has an id. Text blocks use the offset marks, blocks
// without text use the edge marks, and doc() turns whichever are set into positions.
struct BlockSpec
{
    // Called by doc(), which knows the id only once the block's place in the list is known.
    std::function<BlockPtr(const QString &id, const StyledText &text)> make;
    QString text; ///< the text without marks
    std::optional<int> extent; ///< offset of "|" in the text
    std::optional<int> base; ///< offset of "^" in the text
    std::optional<EdgePosition> extentEdge, baseEdge;
};

/// Parses marks out of `marked`.
inline BlockSpec textSpec(const QString &marked, std::function<BlockPtr(const QString &, const StyledText &)> make)
{
    // Marks are taken out as the text is copied, so an offset is simply the length of the text so
    // far. "he^ll|o" gives "hello" with base 2 and extent 4. A repeated mark overwrites the
    // earlier one.
    BlockSpec spec;
    spec.make = std::move(make);
    for (int i = 0; i < marked.size(); ++i) {
        const QChar c = marked.at(i);
        // The escaped character is copied and skipped, so it is never read as a mark. A backslash
        // at the very end has nothing to escape and is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < marked.size()) {
            spec.text += marked.at(++i);
        } else if (c == QLatin1Char('|')) {
            spec.extent = int(spec.text.size());
        } else if (c == QLatin1Char('^')) {
            spec.base = int(spec.text.size());
        } else {
            spec.text += c;
        }
    }
    return spec;
}

// The common maker behind heading(), quote() and code(), which differ from a paragraph only in the
// block type. The type is captured by value because the block is made later, in doc().
inline BlockSpec para(const QString &marked, const QString &blockType = BlockTypes::paragraph)
{
    return textSpec(marked, [blockType](const QString &id, const StyledText &text) {
        return ParagraphBlock::make(id, text, blockType);
    });
}
inline BlockSpec heading(int level, const QString &marked)
{
    return para(marked, BlockTypes::header(level));
}
inline BlockSpec quote(const QString &marked)
{
    return para(marked, BlockTypes::blockquote);
}
inline BlockSpec code(const QString &marked)
{
    return para(marked, BlockTypes::code);
}
// The indent is captured by value, as the maker outlives this call.
inline BlockSpec bullet(const QString &marked, int indent = 0)
{
    return textSpec(marked, [indent](const QString &id, const StyledText &text) {
        return std::make_shared<ListItemBlock>(id, ListItemType::Unordered, indent, text);
    });
}
inline BlockSpec numbered(const QString &marked, int indent = 0)
{
    return textSpec(marked, [indent](const QString &id, const StyledText &text) {
        return std::make_shared<ListItemBlock>(id, ListItemType::Ordered, indent, text);
    });
}
inline BlockSpec task(bool checked, const QString &marked, int indent = 0)
{
    return textSpec(marked, [checked, indent](const QString &id, const StyledText &text) {
        return std::make_shared<TaskBlock>(id, checked, indent, text);
    });
}

/// Edge marks: "|x" caret before, "x|" caret after, "^x|" the whole block.
inline BlockSpec edgeSpec(QString marked, std::function<BlockPtr(const QString &)> make)
{
    BlockSpec spec;
    // Blocks without text drop the text argument, but the maker keeps the common signature so that
    // doc() can treat all blocks alike.
    spec.make = [make](const QString &id, const StyledText &) { return make(id); };
    // Strips one mark from one end of the string and tells whether it was there. Each call sees
    // what the previous one left, so the order of the calls matters.
    auto take = [&](QChar mark, bool atStart) -> bool {
        if (atStart ? marked.startsWith(mark) : marked.endsWith(mark)) {
            marked = atStart ? marked.mid(1) : marked.chopped(1);
            return true;
        }
        return false;
    };
    // The base mark is taken first, so "^|x" yields both marks at the front. A base is looked for
    // only at the start. Backslashes have no meaning here.
    const bool baseBefore = take(QLatin1Char('^'), true);
    const bool extentBefore = take(QLatin1Char('|'), true);
    const bool extentAfter = take(QLatin1Char('|'), false);
    if (baseBefore)
        spec.baseEdge = EdgePosition::upstream();
    if (extentBefore)
        spec.extentEdge = EdgePosition::upstream();
    // Assigned last, so with a mark at both ends, as in "|x|", the caret ends up after the block.
    if (extentAfter)
        spec.extentEdge = EdgePosition::downstream();
    spec.text = marked;
    return spec;
}
inline BlockSpec image(const QString &marked)
{
    // The URL is known only once the marks are stripped, so an empty maker is passed in and
    // replaced before anything can call it: "|a.png" becomes "a.png" with the caret before it.
    BlockSpec spec = edgeSpec(marked, {});
    const QString url = spec.text;
    spec.make = [url](const QString &id, const StyledText &) { return std::make_shared<ImageBlock>(id, url); };
    return spec;
}
// The dash only gives the marks something to stand beside; the rule block itself takes no text.
inline BlockSpec rule(const QString &marked = QStringLiteral("-"))
{
    return edgeSpec(marked, [](const QString &id) { return std::make_shared<HorizontalRuleBlock>(id); });
}

struct TestDoc
{
    BlockList blocks;
    OptionalSelection selection;
};

// Builds the blocks in order and gathers the marks of all of them, so base and extent may lie in
// different blocks: para("a^b"), para("c|d") selects from offset 1 in b1 to offset 1 in b2.
inline TestDoc doc(std::initializer_list<BlockSpec> specs)
{
    TestDoc result;
    std::optional<DocPosition> base, extent;
    // Counted up before use, so ids start at b1 in every document.
    int n = 0;
    for (const BlockSpec &spec : specs) {
        const QString id = QStringLiteral("b%1").arg(++n);
        result.blocks.append(spec.make(id, StyledText(spec.text)));
        if (spec.extent)
            extent = DocPosition{id, NodePosition::text(*spec.extent)};
        if (spec.base)
            base = DocPosition{id, NodePosition::text(*spec.base)};
        if (spec.extentEdge)
            extent = DocPosition{id, *spec.extentEdge};
        if (spec.baseEdge)
            base = DocPosition{id, *spec.baseEdge};
    }
    // The extent decides whether there is a selection. Without a base it collapses to a caret, and
    // a base mark alone selects nothing.
    if (extent)
        result.selection = DocSelection{base.value_or(*extent), *extent};
    return result;
}

/// The document in builder notation, one block a line: "p: hel|lo",
/// "h1: Title", "quote: …", "code: …", "ul0: item" (kind and indent),
/// "ol1: …", "task[x]0: …", "img(a.png)|", "hr". Custom blocks print their
/// debug string.
inline QString describe(const EditorDocument &document, const OptionalSelection &selection)
{
    QStringList lines;
    for (const BlockPtr &block : document.blocks()) {
        // Tells whether one end of the selection sits at this exact position of the current block.
        // Only blocks without text use it; text blocks compare offsets below.
        auto marks = [&](const NodePosition &p, bool isBase) -> bool {
            if (!selection)
                return false;
            const DocPosition &pos = isBase ? selection->base : selection->extent;
            return pos.blockId == block->id() && pos.position == p;
        };
        QString prefix;
        if (const auto *paragraph = block->as<ParagraphBlock>()) {
            const QString type = paragraph->blockType();
            // Zero for anything that is not a heading, so the chain below goes on to the other
            // types. A type without a short form is printed as it is.
            const int level = BlockTypes::headerLevel(type);
            prefix = level                            ? QStringLiteral("h%1").arg(level)
                     : type == BlockTypes::paragraph  ? QStringLiteral("p")
                     : type == BlockTypes::blockquote ? QStringLiteral("quote")
                                                      : type;
        } else if (const auto *item = block->as<ListItemBlock>()) {
            prefix =
                (item->isOrdered() ? QStringLiteral("ol") : QStringLiteral("ul")) + QString::number(item->indent());
        } else if (const auto *t = block->as<TaskBlock>()) {
            prefix = QStringLiteral("task[%1]%2")
                         .arg(t->checked() ? QStringLiteral("x") : QStringLiteral(" "))
                         .arg(t->indent());
        }
        if (const StyledText *text = textOf(*block)) {
            QString out;
            // Runs one step past the last character, so that a caret at the end is printed too:
            // offset 5 in "hello" gives "hello|".
            for (int i = 0; i <= text->length(); ++i) {
                const bool isExtent = selection && selection->extent.blockId == block->id()
                                      && selection->extent.position.isText()
                                      && selection->extent.position.asText().offset == i;
                // A collapsed selection has its base and extent in the same place, so the base is
                // left out and a caret prints as a lone "|".
                const bool isBase = selection && !selection->isCollapsed() && selection->base.blockId == block->id()
                                    && selection->base.position.isText()
                                    && selection->base.position.asText().offset == i;
                if (isBase)
                    out += QLatin1Char('^');
                if (isExtent)
                    out += QLatin1Char('|');
                if (i < text->length())
                    out += text->text().at(i);
            }
            lines << prefix + QStringLiteral(": ") + out;
            continue;
        }
        QString body;
        if (const auto *img = block->as<ImageBlock>())
            body = QStringLiteral("img(%1)").arg(img->url());
        else if (block->kind() == BlockKind::HorizontalRule)
            body = QStringLiteral("hr");
        else
            body = block->toDebugString();
        // The "^" is printed only for an expanded selection whose base is at the front edge. A
        // caret before the block prints just "|".
        const bool selectedWhole = selection && !selection->isCollapsed() && marks(NodePosition::upstream(), true);
        lines << QString(selectedWhole ? QStringLiteral("^") : QString())
                     + (marks(NodePosition::upstream(), false) ? QStringLiteral("|") : QString()) + body
                     + (marks(NodePosition::downstream(), false) ? QStringLiteral("|") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

/// A document, composer and pipeline with the framework's defaults, a fake
/// clock and the builder's selection.
struct TestEditor
{
    EditorDocument document;
    EditComposer composer;
    // Refers to the document and composer above, so they have to be declared, and so constructed,
    // before it.
    EditPipeline pipeline{document, composer};
    // The time that the undo history sees. It stands still unless a test or type() moves it, so
    // results do not depend on how fast a test runs.
    qint64 now = 1000000;

    explicit TestEditor(const TestDoc &start, bool withReactions = true);

    void submit(const EditRequestPtr &request) { pipeline.submit(request); }
    template<typename R>
    void submit(R request)
    {
        // Wraps a plain request value, so that tests can write the request inline. Requests
        // already held by pointer take the overload above.
        pipeline.submit(makeRequest(std::move(request)));
    }
    /// Types `text` one character at a time, `msBetween` apart.
    void type(const QString &text, int msBetween = 50)
    {
        for (const QChar c : text) {
            // One request per character, as from a keyboard, so handlers and reactions see each
            // step and not one pasted string.
            submit(InsertTextAtCaretRequest(QString(c)));
            now += msBetween;
        }
    }
    QString describe() const { return testkit::describe(document, composer.selection()); }
    // Needs a selection; it reads the extent without checking that there is one.
    DocPosition caret() const { return composer.selection()->extent; }
};

inline TestEditor::TestEditor(const TestDoc &start, bool withReactions) : document(start.blocks)
{
    // Assigned before the next line appends to it, since the assignment replaces the whole list.
    pipeline.requestHandlers() = defaultRequestHandlers();
    pipeline.requestHandlers().append(replaceAllBlocksHandler());
    if (withReactions)
        pipeline.reactions() = defaultReactions();
    // The clock reads this object's own field and the pipeline refers to its members, so a
    // TestEditor has to stay where it was built.
    pipeline.history().setClock([this] { return now; });
    if (start.selection) {
        // The starting selection goes through the pipeline like a user's own, so handlers see it
        // as they would in use.
        pipeline.submit(makeRequest(SetSelectionRequest(*start.selection, SelectionChangeKind::caretPlacement,
                                                        SelectionReasons::userInteraction)));
        // Forgets that first request, so that a test's first undo reverts its own edit and not the
        // set-up.
        pipeline.history().clear();
    }
}

} // namespace nobrel::framework::testkit
