// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The Markdown of each kind of block on its own: the normal form where it
// reads back as the block, else the least escaped or re-arranged form that
// does.
#include "markdown/markdown_block_forms.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_characters.h"
#include "markdown/markdown_image_form.h"
#include "markdown/markdown_inline_runs.h"
#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_layout_passes.h"
#include "markdown/markdown_logging.h"
#include "markdown/markdown_readback.h"
#include "markdown/markdown_table_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace nobrel::editor {

using namespace framework;

namespace {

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
        out += place.marker.isNull() ? QChar(u'-') : place.marker;
        out += task.checked() ? QStringLiteral(" [x] ") : QStringLiteral(" [ ] ");
        out += blockInlineMarkdown(task.text(), options);
        return out;
    }
    case BlockKind::ListItem: {
        const auto &item = static_cast<const ListItemBlock &>(block);
        QString out(place.atMargin ? 0 : 2 * (std::max(item.indent(), 0) + 1), u' ');
        if (item.isOrdered())
            out += place.marker.isNull() ? QStringLiteral("1. ") : QStringLiteral("1") + place.marker + u' ';
        else
            out += place.marker.isNull() ? QStringLiteral("* ") : place.marker + QStringLiteral(" ");
        out += blockInlineMarkdown(item.text(), options);
        return out;
    }
    default: break;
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
        const QString atx = blockInlineMarkdown(withoutLineBreaks(block.text()), options);
        if (level <= 2 && atx.contains(u'\n')) {
            // A line break of the Markdown alone (in a link's title) would
            // end an ATX heading too.
            options.place = InlinePlace::Block;
            return blockInlineMarkdown(block.text(), options)
                   + (level == 1 ? QStringLiteral("\n===") : QStringLiteral("\n---"));
        }
        return QString(level, u'#') + u' ' + atx;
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

// Whether raw Markdown (inline HTML) of `text` starts a line, or goes on
// at the start of one: written as it is, it could start a block there
// (‹<div>›, or the ‹>› that closes a tag).
bool rawAtLineStart(const StyledText &text)
{
    const QString &s = text.text();
    for (const AttributionSpan &span : text.spans()) {
        if (!inline_runs::isRaw(span.attribution))
            continue;
        for (int i = std::max(span.start, 1); i <= span.end; ++i) {
            if (s[i - 1] == u'\n')
                return true;
        }
    }
    return false;
}

// `markdown` with every line after the first indented by four spaces. Such
// a line starts no block inside a paragraph, and the parser drops the spaces.
QString withIndentedContinuationLines(QString markdown)
{
    markdown.replace(u'\n', QLatin1String("\n    "));
    return markdown;
}

InlineReadBackRisk blockTextRisk(const TextBlock &block)
{
    const StyledText &text = block.text();
    InlineReadBackRisk risk = inlineReadBackRisk(text);
    if (rawAtLineStart(text))
        risk.characters = true;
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
        const bool nestedTaskLines =
            m_topLevel && m_block.kind() == BlockKind::Task && m_block.text().text().contains(u'\n');
        const TextBlock &trial = m_topLevel && !nestedTaskLines ? static_cast<const TextBlock &>(*m_topLevel) : m_block;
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

// The Markdown of a text block that reads back as the block: the normal form
// when it does, else the first escaped or re-arranged form that does.
// `labels`: the link labels the note defines. A trial read sees the block
// alone, where a "[docs]" of the text stays text; in the file it would
// resolve to a definition "[docs]: …" and become a link, so such a text has
// its brackets escaped.
// Whether `text` holds a soft break that cannot be written as a plain line
// end: one at either end of the text (a line end there is dropped) or right
// after another line break (its line would be blank and end the block), or
// a soft-break mark on anything but a line break. A hard break on an empty
// line is written with a backslash, so a soft break may come before one.
bool hasUnwritableSoftBreak(const StyledText &text)
{
    const QString &s = text.text();
    for (const AttributionSpan &span : text.spans()) {
        if (!inline_runs::isSoftBreakMark(span.attribution))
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

// The first form of a text block that reads back as the block, from the
// least change to the most, or none. `edgeSoftBreaks`: the text holds soft
// breaks at its ends, which read back only inside markers (‹[\nnote](a.md)›):
// the plain form is not taken untried, and the rare arrangements of markers
// are left out, since the breaks are then made hard and tried again.
std::optional<QString> formThatReadsBack(const TextBlock &block, ItemPlace place, const LinkLabels &labels,
                                         bool edgeSoftBreaks)
{
    const QString plain = textBlockMarkdown(block, {}, place);
    InlineReadBackRisk risk = blockTextRisk(block);
    const bool bracketsMayResolve = labels.namedIn(block.text().text());
    risk.characters = risk.characters || bracketsMayResolve;
    if (!risk.any() && !edgeSoftBreaks)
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
    if (!edgeSoftBreaks)
        forms += inlineFormArrangements();
    for (const InlineForm &form : std::as_const(forms)) {
        if (auto written = trial.formIfReadsBack(form))
            return *std::move(written);
    }
    // Raw HTML at the start of a line that would start a block there stays
    // raw HTML on an indented line. Not in a list item, whose lines the list
    // pass moves to its content column.
    const bool paragraph = block.kind() == BlockKind::Text
                           || (block.kind() == BlockKind::Paragraph
                               && static_cast<const ParagraphBlock &>(block).blockType() == BlockTypes::paragraph);
    if (paragraph && rawAtLineStart(block.text())) {
        for (const InlineWriteOptions &options : {InlineWriteOptions(), InlineWriteOptions(InlineForms::full)}) {
            QString markdown = withIndentedContinuationLines(textBlockMarkdown(block, options, place));
            if (blockReadsBack(markdown, block))
                return markdown;
        }
    }
    if (!edgeSoftBreaks)
        qCDebug(markdownLog).noquote() << "Markdown writer: no form reads back (tried" << forms.size()
                                       << "forms, the last" << forms.last().name << "); dropping styles";
    return std::nullopt;
}

} // namespace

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
    // The code holds its lines without the line ending before the closing
    // fence; an empty code block has no line, and an empty line written for
    // it would read back as one.
    out += text;
    if (!text.isEmpty())
        out += u'\n';
    out += fence;
    return out;
}

QString soundTextBlockMarkdown(const TextBlock &givenBlock, ItemPlace place, const LinkLabels &labels)
{
    BlockPtr writable;
    if (hasUnwritableSoftBreak(givenBlock.text())) {
        // A soft break at an end of the text still stands between markers
        // when a link starts or ends there: it is kept where a form brings
        // it back.
        if (auto kept = formThatReadsBack(givenBlock, place, labels, true))
            return *std::move(kept);
        writable = givenBlock.withText(withWritableSoftBreaks(givenBlock.text()));
    }
    const TextBlock &block = writable ? static_cast<const TextBlock &>(*writable) : givenBlock;
    if (auto written = formThatReadsBack(block, place, labels, false))
        return *std::move(written);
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

QString soundTableMarkdown(const MdTableNode &table, const LinkLabels &labels)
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
            if (cell && labels.namedIn(cell->text().text())) {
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

} // namespace nobrel::editor
