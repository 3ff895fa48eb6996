// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spelling_words.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"

namespace nobrel::spelling {

using namespace framework;

namespace {

// Picks the words of a text or block that are worth looking up, each with its offset and length.
// The block form turns away raw Markdown and code blocks, then hands the block's text, or each
// table cell's text in turn, to the text form. That one cuts the text at white space, drops
// address-like tokens whole and splits the rest into words. A word is kept only if a dictionary
// could know it and none of its characters lies in a skipped style. Nothing is remembered between
// calls, so the offsets hold only for the text as it was passed in.
bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

bool isWordCharacter(QChar c)
{
    // Marks count so that a letter followed by a combining accent stays in one word.
    return c.isLetterOrNumber() || c.isMark();
}

/// An address or mail address typed as text: its words are not words.
bool looksLikeAddress(QStringView token)
{
    // One slash or backslash anywhere is enough, so a path is dropped whole, and so is "and/or".
    return token.contains(QLatin1String("://")) || token.contains(u'@') || token.startsWith(QLatin1String("www."))
           || token.contains(u'/') || token.contains(u'\\');
}

/// Whether characters [start, end) of `text` carry a style that is not
/// prose: inline code, raw HTML, or a link whose text is its address.
QVector<bool> skippedCharacters(const StyledText &text)
{
    QVector<bool> skipped(text.length(), false);
    const Attribution code = Attribution::code();
    const Attribution raw = Attribution::named(editor::MarkdownKeys::rawMarkdown);
    for (const AttributionSpan &span : text.spans()) {
        bool skip = span.attribution == code || span.attribution == raw;
        if (!skip && span.attribution.isLink()) {
            // An autolink shows its address; a link's own words are prose.
            const QString shown = text.text().mid(span.start, span.end - span.start + 1).trimmed();
            const QString target = span.attribution.linkTarget();
            // The first test catches a link shown exactly as its target; the second catches an
            // address shown in another form, such as without its scheme.
            skip = shown == target || looksLikeAddress(shown);
        }
        if (!skip)
            continue;
        // A span's end is inclusive, hence <=. The bounds keep a span that reaches outside the
        // text from writing outside the vector.
        for (int i = std::max(0, span.start); i <= span.end && i < skipped.size(); ++i)
            skipped[i] = true;
    }
    return skipped;
}

bool dictionaryCanKnow(QStringView word)
{
    for (int i = 0; i < word.size(); ++i) {
        if (word[i].isDigit())
            return false;
        // A capital is accepted only at index 0: "Paris" passes, "eBook" fails at index 1. An
        // apostrophe does not start afresh, so "L'Eau" fails too.
        if (i > 0 && word[i].isUpper())
            return false;
    }
    return true;
}

} // namespace

QVector<SpellingWord> wordsToCheck(const StyledText &styled)
{
    QVector<SpellingWord> words;
    const QString &text = styled.text();
    const QVector<bool> skipped = skippedCharacters(styled);
    const int length = int(text.size());
    int tokenStart = 0;
    // Tokens run between white space; words between other punctuation.
    while (tokenStart < length) {
        while (tokenStart < length && text[tokenStart].isSpace())
            ++tokenStart;
        int tokenEnd = tokenStart;
        while (tokenEnd < length && !text[tokenEnd].isSpace())
            ++tokenEnd;
        const QStringView token = QStringView(text).mid(tokenStart, tokenEnd - tokenStart);
        // The token is empty when the text ends in white space.
        if (!token.isEmpty() && !looksLikeAddress(token)) {
            int i = tokenStart;
            while (i < tokenEnd) {
                if (!isWordCharacter(text[i])) {
                    ++i;
                    continue;
                }
                // Starts on a word character, so the word has at least one character and the outer
                // loop moves on. In the token 'don't' with its quotes, the opening quote is
                // skipped, i is 1 and end stops at 6 before the closing quote, giving start 1 and
                // length 5.
                int end = i;
                // An apostrophe between letters belongs to the word (don't, l’eau).
                while (end < tokenEnd
                       && (isWordCharacter(text[end])
                           || (isApostrophe(text[end]) && end + 1 < tokenEnd && isWordCharacter(text[end + 1]))))
                    ++end;
                const QStringView word = QStringView(text).mid(i, end - i);
                bool plain = dictionaryCanKnow(word);
                // A single skipped character drops the whole word, for example when only half of
                // it is inline code.
                for (int k = i; plain && k < end; ++k)
                    plain = !skipped[k];
                if (plain)
                    words.append({i, end - i, word.toString()});
                i = end;
            }
        }
        tokenStart = tokenEnd;
    }
    return words;
}

QVector<SpellingWord> wordsToCheck(const Block &block)
{
    if (block.metadata().contains(editor::MarkdownKeys::rawMarkdown))
        return {};
    if (const auto *table = block.as<editor::MdTableNode>()) {
        QVector<SpellingWord> words;
        for (int row = 0; row < table->rowCount(); ++row) {
            // The column count is taken from each row, so rows may differ in length.
            for (int column = 0; column < table->rows()[row].size(); ++column) {
                const editor::MdTableCell cell = table->cellAt(row, column);
                if (!cell)
                    continue;
                // The offsets count from the start of the cell's own text, so row and column are
                // needed to place the word. Each word is copied so that they can be filled in.
                for (SpellingWord word : wordsToCheck(cell->text())) {
                    word.row = row;
                    word.column = column;
                    words.append(std::move(word));
                }
            }
        }
        return words;
    }
    const auto *paragraph = block.as<ParagraphBlock>();
    // The cast gives null for other block types, which go on to textOf(); a block without text
    // then yields an empty list.
    if (paragraph && paragraph->isCodeBlock())
        return {};
    const StyledText *text = textOf(block);
    return text ? wordsToCheck(*text) : QVector<SpellingWord>();
}

} // namespace nobrel::spelling
