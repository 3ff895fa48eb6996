// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_writer.h"

#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_characters.h"
#include "markdown/markdown_image_form.h"
#include "markdown/markdown_logging.h"
#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "markdown/markdown_layout_passes.h"
#include "markdown/markdown_readback.h"
#include "markdown/markdown_table_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include <QSet>

namespace nobrel::editor {

using namespace framework;

namespace {

// Stage 2 output: the text and, per line, whether it is verbatim source.
class BlockTextBuilder
{
public:
    explicit BlockTextBuilder(int sizeHint) { m_layout.text.reserve(sizeHint); m_layout.verbatim.append(false); }

    void newline()
    {
        m_layout.text += u'\n';
        m_layout.verbatim.append(false);
    }
    void add(const QString &text, bool verbatim)
    {
        if (verbatim && !text.isEmpty())
            m_layout.verbatim.last() = true;
        for (QChar c : text) {
            if (c == u'\n')
                m_layout.verbatim.append(verbatim);
        }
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

int longestRun(const QString &text, QChar c, bool atLineStartOnly)
{
    int longest = 0;
    int run = 0;
    bool lineStart = true;
    for (QChar ch : text) {
        if (ch == c && (!atLineStartOnly || lineStart || run > 0)) {
            ++run;
            longest = std::max(longest, run);
        } else {
            run = 0;
        }
        if (atLineStartOnly)
            lineStart = ch == u'\n' || (lineStart && ch == u' ');
    }
    return longest;
}

// The language as the info string of a fence. The parser decodes character
// references in an info string and then backslash escapes: a backslash
// before punctuation gets a backslash of its own, and an "&" that could
// start a reference is written as one.
QString infoStringMarkdown(const QString &language)
{
    if (!language.contains(u'\\') && !language.contains(u'&'))
        return language;
    QString out;
    out.reserve(language.size() + 8);
    for (int i = 0; i < language.size(); ++i) {
        const QChar c = language[i];
        if (c == u'\\' && i + 1 < language.size() && isAsciiPunctuation(language[i + 1]))
            out += u'\\';
        if (c == u'&' && language.indexOf(u';', i + 1) > i) {
            out += QLatin1String("&amp;");
            continue;
        }
        out += c;
    }
    return out;
}

QString codeBlockMarkdown(const ParagraphBlock &block)
{
    const QString &text = block.text().text();
    const QString language = block.metadataValue(MarkdownKeys::codeLanguage).toString();
    if (block.metadataValue(MarkdownKeys::frontMatter).toBool()) {
        // Front matter is kept byte for byte between its two "---" lines.
        if (text.isEmpty())
            return QStringLiteral("---\n---");
        return QStringLiteral("---\n") + text + QStringLiteral("\n---");
    }
    // A backtick fence cannot carry an info string holding a backtick; such a
    // language (read from a tilde fence) keeps a tilde fence.
    const bool tildes = language.contains(u'`');
    const QChar fenceChar = tildes ? QChar(u'~') : QChar(u'`');
    const int run = longestRun(text, fenceChar, tildes);
    const QString fence(run < 3 ? 3 : run + 1, fenceChar);
    QString out;
    out.reserve(text.size() + 2 * fence.size() + language.size() + 4);
    out += fence;
    out += infoStringMarkdown(language);
    out += u'\n';
    // The reader keeps the code's final line ending; an empty code block has
    // none, and an extra empty line would read back as one.
    out += text;
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        out += u'\n';
    out += fence;
    return out;
}

bool imageMayNotReadBack(const ImageBlock &image)
{
    for (QChar c : image.altText()) {
        if (isAsciiPunctuation(c) || c == u'\n' || c == QChar(0x00AC))
            return true;
    }
    return linkDestinationMarkdown(image.url()) != image.url() || image.url().isEmpty();
}

// A text with every "\n" turned into a space: for headings of levels 3 to 6,
// which have no multi-line form.
StyledText withoutLineBreaks(const StyledText &text)
{
    if (!text.text().contains(u'\n'))
        return text;
    QString plain = text.text();
    plain.replace(u'\n', u' ');
    return StyledText(plain, text.spans());
}

// The inline Markdown of a block's text. A line break on an empty line (at
// the start of the text, or right after another break) cannot be spelled
// with two spaces: the line would be blank and end the block. It is written
// as a backslash at the end of the line instead, which is a hard break too.
QString blockInlineMarkdown(const StyledText &text, const InlineWriteOptions &options)
{
    QString out = inlineStylesToMarkdown(text, options);
    const QString &lineBreak = options.lineBreak;
    if (!text.text().contains(u'\n') || lineBreak.isEmpty() || !lineBreak.endsWith(u'\n'))
        return out;
    static const QString backslashBreak = QStringLiteral("\\\n");
    for (int at = 0; at <= out.size() - lineBreak.size();) {
        const bool lineStart = at == 0 || out[at - 1] == u'\n';
        if (lineStart && QStringView(out).mid(at, lineBreak.size()) == lineBreak) {
            out.replace(at, lineBreak.size(), backslashBreak);
            at += int(backslashBreak.size());
            continue;
        }
        const int next = int(out.indexOf(u'\n', at));
        if (next < 0)
            break;
        at = next + 1;
    }
    return out;
}

// Where a list item or task stands among its neighbours, which changes its marker.
struct ItemPlace {
    /// A top-level list item that follows a task is written at the margin,
    /// because two spaces would nest it inside the task item above.
    bool atMargin = false;
    /// A task in the same list as bullet items takes their "*": with the
    /// usual "-" the list would end at the task and another one start.
    bool amongBullets = false;
};

// The Markdown of a text block of the given kind, its styles spelled with `options`.
QString textBlockMarkdown(const TextBlock &block, InlineWriteOptions options, ItemPlace place = {})
{
    switch (block.kind()) {
    case BlockKind::Task: {
        const auto &task = static_cast<const TaskBlock &>(block);
        // Top-level tasks start at the margin. A nested task is indented like
        // a list item, so that the list pass moves it under its parent; at
        // the margin it would read back as a top-level task.
        QString out = task.indent() > 0 ? QString(2 * (task.indent() + 1), u' ') : QString();
        out += place.amongBullets ? u'*' : u'-';
        out += task.checked() ? QStringLiteral(" [x] ") : QStringLiteral(" [ ] ");
        out += blockInlineMarkdown(task.text(), options);
        return out;
    }
    case BlockKind::ListItem: {
        const auto &item = static_cast<const ListItemBlock &>(block);
        QString out(place.atMargin ? 0 : 2 * (std::max(item.indent(), 0) + 1), u' ');
        out += item.isOrdered() ? QStringLiteral("1. ") : QStringLiteral("* ");
        out += blockInlineMarkdown(item.text(), options);
        return out;
    }
    default:
        break;
    }
    const QString type = block.kind() == BlockKind::Paragraph ? static_cast<const ParagraphBlock &>(block).blockType()
                                                              : BlockTypes::paragraph;
    const int level = BlockTypes::headerLevel(type);
    if (level > 0) {
        options.place = InlinePlace::Heading;
        const bool multiLine = block.text().text().contains(u'\n');
        if (multiLine && level <= 2) {
            // Only setext headings span lines; an ATX heading would end at
            // the first line break and leave the rest as a paragraph.
            options.place = InlinePlace::Block;
            return blockInlineMarkdown(block.text(), options)
                   + (level == 1 ? QStringLiteral("\n===") : QStringLiteral("\n---"));
        }
        return QString(level, u'#') + u' ' + blockInlineMarkdown(withoutLineBreaks(block.text()), options);
    }
    if (type == BlockTypes::blockquote) {
        // Every line of the quote carries the marker, as a wrapped quote
        // does in a file: a line after a soft break must not end the quote.
        QString out = QStringLiteral("> ") + blockInlineMarkdown(block.text(), options);
        if (out.contains(u'\n'))
            out.replace(u'\n', QLatin1String("\n> "));
        return out;
    }
    return blockInlineMarkdown(block.text(), options);
}

InlineReadBackRisk blockTextRisk(const TextBlock &block)
{
    const StyledText &text = block.text();
    InlineReadBackRisk risk = inlineReadBackRisk(text);
    if (block.kind() == BlockKind::Paragraph) {
        const int level = BlockTypes::headerLevel(static_cast<const ParagraphBlock &>(block).blockType());
        if (level > 0 && (text.text().endsWith(u'#') || text.text().contains(u'\n')))
            risk.characters = true;
    }
    return risk;
}

// What a trial read of a text block's Markdown looks at. A nested item on
// its own would be indented code, so the trial writes it at the top level;
// and the lines that continue an item move to its content column, as the
// list pass will move them in the file.
class TrialForm
{
public:
    TrialForm(const TextBlock &block, ItemPlace place) : m_block(block), m_place(place)
    {
        if (const auto *item = block.as<ListItemBlock>(); item && item->indent() > 0)
            m_topLevel = item->withIndent(0);
        else if (const auto *task = block.as<TaskBlock>(); task && task->indent() > 0)
            m_topLevel = task->withIndent(0);
        m_listLike = block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task;
    }

    /// The block's Markdown written with `options`, when it reads back as
    /// the block. A block that the trial writes as it is takes the trial's
    /// text rather than being written a second time.
    std::optional<QString> formIfReadsBack(const InlineWriteOptions &options) const
    {
        QString own;
        if (!readsBack(options, &own))
            return std::nullopt;
        return own.isNull() ? textBlockMarkdown(m_block, options, m_place) : own;
    }

    /// The block written with `options` reads back as itself. `own`, when
    /// given, receives the trial's Markdown if it is the block's own form.
    bool readsBack(const InlineWriteOptions &options, QString *own = nullptr) const
    {
        // A nested task breaks its lines unlike a top-level one, and the list
        // pass below moves it out of indented code anyway: a line after a
        // break must be tried where the file will hold it, at the content
        // column, where a line such as ‹--:|› would make a table.
        const bool nestedTaskLines = m_topLevel && m_block.kind() == BlockKind::Task
                                     && m_block.text().text().contains(u'\n');
        const TextBlock &trial =
            m_topLevel && !nestedTaskLines ? static_cast<const TextBlock &>(*m_topLevel) : m_block;
        QString markdown = textBlockMarkdown(trial, options, m_place);
        if (own && !m_topLevel)
            *own = markdown;
        if (m_listLike && markdown.contains(u'\n')) {
            MarkdownLayout layout;
            layout.verbatim.fill(false, int(markdown.count(u'\n')) + 1);
            layout.text = std::move(markdown);
            markdown = indentNestedLists(std::move(layout)).text;
        }
        return blockReadsBack(markdown, m_block);
    }

private:
    const TextBlock &m_block;
    ItemPlace m_place;
    bool m_listLike = false;
    BlockPtr m_topLevel;
};

// Whether `text` holds a "[" that could open a link label. A "[^" opens a
// footnote reference, which reads as its own text with or without a
// definition.
bool mayNameLabel(const QString &text)
{
    for (int at = int(text.indexOf(u'[')); at >= 0; at = int(text.indexOf(u'[', at + 1))) {
        if (at + 1 == text.size() || text[at + 1] != u'^')
            return true;
    }
    return false;
}

// The Markdown of a text block that reads back as the block: the normal form
// when it does, else the first escaped or re-arranged form that does.
// `labelsDefined`: the note keeps link reference definitions. A trial read
// sees the block alone, where a "[docs]" of the text stays text; in the file
// it would resolve to a definition "[docs]: …" and become a link, so such a
// text has its brackets escaped.
// Whether `text` holds a soft break that cannot be written as a plain line
// end: one at either end of the text (a line end there is dropped) or right
// after another line break (its line would be blank and end the block), or
// a soft-break mark on anything but a line break. A hard break on an empty
// line is written with a backslash, so a soft break may come before one.
bool hasUnwritableSoftBreak(const StyledText &text)
{
    const QString &s = text.text();
    for (const AttributionSpan &span : text.spans()) {
        if (!span.attribution.isNamed() || span.attribution.name() != MarkdownKeys::softBreak)
            continue;
        for (int i = span.start; i <= span.end; ++i) {
            if (s[i] != u'\n' || i == 0 || i + 1 == s.size() || s[i - 1] == u'\n')
                return true;
        }
    }
    return false;
}

// `text` with the soft breaks that cannot be written as plain line ends
// turned into hard breaks: they are written, and read back, as hard ones.
StyledText withWritableSoftBreaks(const StyledText &text)
{
    StyledText out = text;
    const Attribution soft = Attribution::named(MarkdownKeys::softBreak);
    const QString &s = text.text();
    for (const AttributionSpan &span : text.spans()) {
        if (!(span.attribution == soft))
            continue;
        for (int i = span.start; i <= span.end; ++i) {
            if (s[i] != u'\n' || i == 0 || i + 1 == s.size() || s[i - 1] == u'\n')
                out.removeAttribution(soft, i, i);
        }
    }
    return out;
}

QString soundTextBlockMarkdown(const TextBlock &givenBlock, ItemPlace place, bool labelsDefined)
{
    BlockPtr writable;
    if (hasUnwritableSoftBreak(givenBlock.text()))
        writable = givenBlock.withText(withWritableSoftBreaks(givenBlock.text()));
    const TextBlock &block = writable ? static_cast<const TextBlock &>(*writable) : givenBlock;
    const QString plain = textBlockMarkdown(block, {}, place);
    InlineReadBackRisk risk = blockTextRisk(block);
    const bool bracketsMayResolve = labelsDefined && mayNameLabel(block.text().text());
    risk.characters = risk.characters || bracketsMayResolve;
    if (!risk.any())
        return plain;
    const TrialForm trial(block, place);
    if (!bracketsMayResolve && !plainFormCertainlyMisreads(block.text()) && trial.readsBack({}))
        return plain;
    if (!risk.boundaries) {
        // Only characters of the text could take on meaning: the same
        // markers with those characters escaped is the least change, and
        // the usual one (an escaped "*" in prose).
        const InlineWriteOptions careful(InlineForms::careful);
        const QString candidate = textBlockMarkdown(block, careful, place);
        if (candidate != plain && trial.readsBack(careful))
            return candidate;
    }
    // From the least change to the most: re-opened emphasis with
    // underscores, styles nested by where they end, then escapes. Characters
    // that took on meaning in the plain form keep doing so whatever the
    // markers do: such a text goes straight to the escaped forms (each trial
    // is a parse, and this is the common case).
    const bool underline = block.text().text().contains(QChar(0x00AC));
    QVector<InlineForm> forms;
    if (!risk.characters)
        forms += {InlineForms::linksOutermost, InlineForms::underscores, InlineForms::nested,
                  InlineForms::underscoresNested};
    else
        forms += InlineForms::carefulLinksOutermost;
    forms += {InlineForms::carefulNested, InlineForms::carefulUnderscoresNested, InlineForms::full};
    if (underline)
        forms += InlineForms::fullLiteralUnderline;
    // Markers that meet punctuation inside a word flank only with an
    // entity on their outer side.
    forms += InlineForms::fullEdgeEntities;
    // To the emphasis rules a "¬" is no punctuation, so a marker between
    // punctuation and the underline mark neither opens nor closes: the
    // underline then goes inside every other style.
    if (underline)
        forms += InlineForms::fullUnderlineInnermost;
    // The rare text that none of the forms above brings back (punctuation,
    // the underline mark and several markers all meeting) gets the other
    // arrangements of the same markers and escapes in turn.
    forms += inlineFormArrangements();
    for (const InlineForm &form : std::as_const(forms)) {
        if (auto written = trial.formIfReadsBack(form))
            return *std::move(written);
    }
    qCDebug(markdownLog).noquote() << "Markdown writer: no form reads back (tried" << forms.size()
                                   << "forms, the last" << forms.last().name << "); dropping styles";
    // No form brings every style back: keep every character, and as much of
    // the styling as a plain or fully escaped form brings back.
    std::optional<QString> lessStyled;
    stylesThatReadBack(block.text(), [&](const StyledText &styles) {
        const BlockPtr lesser = block.withText(styles);
        const TrialForm lesserTrial(static_cast<const TextBlock &>(*lesser), place);
        lessStyled = lesserTrial.formIfReadsBack({});
        if (!lessStyled)
            lessStyled = lesserTrial.formIfReadsBack(InlineForms::full);
        return lessStyled.has_value();
    });
    return lessStyled ? *std::move(lessStyled) : textBlockMarkdown(block, InlineForms::full, place);
}

QString soundImageMarkdown(const ImageBlock &image)
{
    const QString plain = imageMarkdown(image.altText(), image.url());
    if (!imageMayNotReadBack(image) || blockReadsBack(plain, image))
        return plain;
    return imageSource(image.altText(), image.url());
}

QString soundTableMarkdown(const MdTableNode &table, bool labelsDefined)
{
    CellForms forms;
    bool risky = false;
    for (int r = 0; r < table.rowCount(); ++r) {
        const MdTableRow &row = table.rows()[r];
        for (int c = 0; c < row.size(); ++c) {
            const MdTableCell &cell = row[c];
            risky = risky || (cell && tableCellMayNotReadBack(*cell));
            // As in other text, a "[label]" could resolve to a definition
            // of the note, which a trial read of the table does not see.
            if (labelsDefined && cell && mayNameLabel(cell->text().text())) {
                forms.resize(table.rowCount());
                forms[r].resize(row.size());
                forms[r][c] = InlineForms::carefulUnderscoresNested;
            }
        }
    }
    QString markdown = tableToMarkdown(table, forms);
    if (!risky)
        return markdown;
    // Cells whose normal form does not read back are written more carefully,
    // one step at a time; the other cells keep their normal form.
    for (const InlineForm &next : cellFallbackForms()) {
        const QVector<QVector<bool>> mismatches = tableCellsReadBack(markdown, table);
        if (mismatches.isEmpty())
            return markdown;
        forms.resize(table.rowCount());
        for (int r = 0; r < table.rowCount(); ++r) {
            forms[r].resize(table.rows()[r].size());
            for (int c = 0; c < forms[r].size(); ++c) {
                if (r < mismatches.size() && c < mismatches[r].size() && mismatches[r][c])
                    forms[r][c] = next;
            }
        }
        markdown = tableToMarkdown(table, forms);
    }
    // A cell that no form brings back (its text holds a "\r\n", which
    // reads back as "\n") keeps the plainer full escape.
    const QVector<QVector<bool>> mismatches = tableCellsReadBack(markdown, table);
    if (mismatches.isEmpty())
        return markdown;
    for (int r = 0; r < forms.size(); ++r) {
        for (int c = 0; c < forms[r].size(); ++c) {
            const CellForm &form = forms[r][c];
            const bool pastFull = form && std::strcmp(form->name, InlineForms::full.name) != 0
                                  && std::strcmp(form->name, InlineForms::carefulUnderscoresNested.name) != 0;
            if (pastFull && r < mismatches.size() && c < mismatches[r].size() && mismatches[r][c])
                forms[r][c] = InlineForms::full;
        }
    }
    return tableToMarkdown(table, forms);
}

// Whether a bullet item or task follows on the next line after a task or
// bullet item at its indent or deeper: one list of both, or the end of a
// nested list. An empty line there would make the lists around loose.
bool followsInList(const TextBlock &block, const Block &next)
{
    const auto indentOf = [](const Block &b) {
        if (const auto *item = b.as<ListItemBlock>())
            return item->isOrdered() ? -1 : std::max(item->indent(), 0);
        return std::max(static_cast<const TaskBlock &>(b).indent(), 0);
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
        const bool nestedNext = (nextItem && nextItem->indent() > item.indent())
                                || (nextTask && nextTask->indent() > item.indent());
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
        return next && (!nextItem || nextItem->isOrdered() != item.isOrdered());
    }
    case BlockKind::Text:
        return next != nullptr;
    default:
        return false;
    }
}

bool isQuoteParagraph(const Block &block)
{
    const auto *paragraph = block.kind() == BlockKind::Paragraph ? static_cast<const ParagraphBlock *>(&block) : nullptr;
    return paragraph && paragraph->blockType() == BlockTypes::blockquote
           && !paragraph->metadataValue(MarkdownKeys::rawMarkdown).toBool();
}

// Whether a raw block of the note may hold a link reference or footnote
// definition ("[label]: …"), which a "[label]" anywhere in the note refers to.
bool mayDefineLabels(const Block &block)
{
    return block.kind() == BlockKind::Paragraph && block.metadataValue(MarkdownKeys::rawMarkdown).toBool()
           && static_cast<const ParagraphBlock &>(block).text().text().contains(QLatin1String("]:"));
}

void writeBlock(BlockTextBuilder &out, const Block &block, bool first, ItemPlace place, bool labelsDefined)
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
        out.add(soundTextBlockMarkdown(paragraph, {}, labelsDefined), false);
        return;
    }
    case BlockKind::ListItem:
    case BlockKind::Task:
        out.add(soundTextBlockMarkdown(static_cast<const TextBlock &>(block), place, labelsDefined), false);
        return;
    case BlockKind::Text:
        out.add(soundTextBlockMarkdown(static_cast<const TextBlock &>(block), {}, labelsDefined), false);
        return;
    case BlockKind::Image:
        out.addImage(soundImageMarkdown(static_cast<const ImageBlock &>(block)));
        return;
    case BlockKind::HorizontalRule:
        out.add(QStringLiteral("---"), false);
        return;
    case BlockKind::Custom:
        if (const auto *table = block.as<MdTableNode>())
            out.addTable(soundTableMarkdown(*table, labelsDefined));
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

bool isListLike(const Block &block)
{
    return block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task;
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
    const auto *paragraph = block.kind() == BlockKind::Paragraph ? static_cast<const ParagraphBlock *>(&block) : nullptr;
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

// Writes the blocks [begin, end) that share their first `depth` containers:
// the blocks at that level as they are, and each run of blocks in one more
// container (a quote, or the content of the item before) as its own text,
// behind quote markers or at the item's content column.
class LevelWriter
{
public:
    LevelWriter(const BlockList &blocks, bool labelsDefined) : m_blocks(blocks), m_labelsDefined(labelsDefined) {}

    /// `tight`: the blocks continue an item of a tight list, and stay apart
    /// without empty lines where they can.
    MarkdownLayout write(int begin, int end, int depth, qsizetype sizeHint, bool tight = false) const
    {
        BlockTextBuilder builder(int(std::min<qsizetype>(sizeHint + sizeHint / 8, INT_MAX / 4)));
        bool first = depth == 0;
        bool firstRule = false;
        bool afterTask = false;
        const QSet<int> amongBullets = tasksAmongBullets(begin, end, depth);
        const Block *previous = nullptr;
        // The container of the run written last, or none when the last was a block of this level.
        QChar previousRun;
        for (int i = begin; i < end;) {
            const BlockPtr &block = m_blocks[i];
            if (!block) {
                ++i;
                continue;
            }
            const QString context = writtenContext(*block, depth);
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
                const ContainerLevel level = containerLevelOf(token);
                if (previous) {
                    builder.newline();
                    const bool tight = level.kind == ContainerLevel::Kind::Item && isListLike(*previous)
                                       && (hasEmptyText(*previous)
                                           || (level.tight && previousRun.isNull() && interruptsParagraph(*block, depth + 1)));
                    if (!tight)
                        builder.newline();
                }
                MarkdownLayout inner = write(i, runEnd, depth + 1, runSize,
                                             level.kind == ContainerLevel::Kind::Item && level.tight);
                if (level.kind == ContainerLevel::Kind::Quote)
                    builder.add(quoted(inner.text), true);
                else
                    builder.addContinuation(level.itemIndent, std::move(inner.text));
                previous = last;
                previousRun = token;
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
                    const QString lastContext = writtenContext(*previous, depth + 1);
                    const bool endsInQuote = lastContext.size() > depth + 1 && lastContext[depth + 1] == u'>';
                    const bool endsInText = lastContext.size() == depth + 1 && previous->kind() == BlockKind::Paragraph
                                            && !previous->metadataValue(MarkdownKeys::rawMarkdown).toBool();
                    const bool tight = level.kind == ContainerLevel::Kind::Item && level.tight && isListLike(*block)
                                       && !hasEmptyText(*block) && (endsInQuote || endsInText);
                    if (!tight)
                        builder.newline();
                } else if (tight && (isFencedCode(*previous) || interruptsParagraph(*block, depth))) {
                    // Nothing would join the two: a fence ends where it
                    // closes, and the next block breaks into text.
                } else if (emptyLineAfter(*previous, block.get())) {
                    builder.newline();
                }
            }
            // Whether the list items since the last other block follow a task.
            if (block->kind() != BlockKind::ListItem)
                afterTask = block->kind() == BlockKind::Task;
            if (first)
                firstRule = block->kind() == BlockKind::HorizontalRule;
            ItemPlace place;
            if (const auto *item = block->as<ListItemBlock>())
                place.atMargin = afterTask && item->indent() <= 0;
            else if (block->kind() == BlockKind::Task)
                place.amongBullets = amongBullets.contains(i);
            if (isQuoteParagraph(*block)) {
                // Inside the quote that the run around it wrote the markers of.
                const BlockPtr paragraph = block->withMetadataValue(MetadataKeys::blockType, BlockTypes::paragraph);
                writeBlock(builder, *paragraph, first, place, m_labelsDefined);
            } else {
                writeBlock(builder, *block, first, place, m_labelsDefined);
            }
            first = false;
            previous = block.get();
            previousRun = QChar();
            ++i;
        }
        // A code block or paragraph that ends the document gets no empty line.
        MarkdownLayout layout = builder.take();
        // The builder reserved room for what the passes add, so they can change
        // the text where it stands.
        MarkdownPassStorage storage;
        for (const auto pass : {separateImageLines, separateTables, indentNestedLists})
            layout = pass(std::move(layout), &storage);
        if (depth == 0 && firstRule && opensFrontMatter(layout.text))
            layout.text.replace(0, 3, QStringLiteral("***"));
        return layout;
    }

    /// The tasks of [begin, end) at `depth` that share their list with
    /// bullet items: the items one after the other at one indent, until a
    /// block of this level that is no item, an ordered item or an item less
    /// indented ends the list. What continues an item inside it does not.
    QSet<int> tasksAmongBullets(int begin, int end, int depth) const
    {
        struct List {
            int indent;
            bool ordered;
            bool hasBullet = false;
            QVector<int> tasks;
        };
        QSet<int> out;
        std::vector<List> open;
        const auto close = [&] {
            if (open.back().hasBullet)
                for (int task : std::as_const(open.back().tasks))
                    out.insert(task);
            open.pop_back();
        };
        for (int i = begin; i < end; ++i) {
            const Block *block = m_blocks[i].get();
            if (!block || writtenContext(*block, depth).size() > depth)
                continue;
            const auto *item = block->as<ListItemBlock>();
            const auto *task = block->as<TaskBlock>();
            if (!item && !task) {
                while (!open.empty())
                    close();
                continue;
            }
            const int indent = std::max(item ? item->indent() : task->indent(), 0);
            const bool ordered = item && item->isOrdered();
            while (!open.empty() && open.back().indent > indent)
                close();
            if (!open.empty() && open.back().indent == indent && open.back().ordered != ordered)
                close();
            if (open.empty() || open.back().indent < indent)
                open.push_back({indent, ordered});
            if (task)
                open.back().tasks.append(i);
            else if (!ordered)
                open.back().hasBullet = true;
        }
        while (!open.empty())
            close();
        return out;
    }

private:
    const BlockList &m_blocks;
    const bool m_labelsDefined;
};

} // namespace

QString documentToMarkdown(const BlockList &blocks)
{
    return documentToMarkdown(blocks, false);
}

bool mayDefineLinkLabels(const BlockList &blocks)
{
    return std::any_of(blocks.begin(), blocks.end(), [](const BlockPtr &block) { return block && mayDefineLabels(*block); });
}

QString documentToMarkdown(const BlockList &blocks, bool noteDefinesLabels)
{
    // Markers, escapes and table pipes come on top of the texts. A large
    // reserve costs nothing where it is never written (the pages are not
    // touched), while growing the text later copies all of it.
    qsizetype sizeHint = 0;
    bool labelsDefined = noteDefinesLabels;
    for (const BlockPtr &block : blocks) {
        if (!block)
            continue;
        labelsDefined = labelsDefined || mayDefineLabels(*block);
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
    return LevelWriter(blocks, labelsDefined).write(0, int(blocks.size()), 0, sizeHint).text;
}

QString documentToMarkdown(const EditorDocument &document)
{
    return documentToMarkdown(document.blocks());
}

} // namespace nobrel::editor
