// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_stand_ins.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "markdown/markdown_characters.h"
#include "markdown/markdown_source_scans.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace nobrel::editor {

using namespace framework;

namespace {

// The first character of [`from`, `to`) that `accept` takes and neither the
// text nor `taken` holds, or none.
template<typename Accept>
QChar freeCharacter(const QString &text, const StandIns &taken, char16_t from, char16_t to, Accept accept)
{
    for (char16_t c = from; c < to; ++c) {
        const bool used = std::any_of(taken.pairs.begin(), taken.pairs.end(),
                                      [&](const StandIns::Pair &pair) { return pair.standIn == QChar(c); });
        if (accept(QChar(c)) && !used && !text.contains(QChar(c)))
            return QChar(c);
    }
    return QChar();
}

// A private-use character that neither the text nor `taken` holds, or none.
QChar freeStandIn(const QString &text, const StandIns &taken)
{
    return freeCharacter(text, taken, 0xE000, 0xF900, [](QChar) { return true; });
}

} // namespace

// A punctuation character that neither the text nor `taken` holds, or else
// any free stand-in. cmark-gfm reads a NUL as U+FFFD, which its emphasis
// rules take for a letter; as punctuation, a NUL next to a marker can be
// written so that the marker reads back (a letter could be written as a
// character reference there, a NUL cannot: its reference reads as U+FFFD).
QChar freePunctuationStandIn(const QString &text, const StandIns &taken)
{
    const QChar punctuation = freeCharacter(text, taken, 0x2010, 0x2060, [](QChar c) { return c.isPunct(); });
    return punctuation.isNull() ? freeStandIn(text, taken) : punctuation;
}

namespace {

// Whether an escape or a character reference that reads as "^" starts at `at`.
bool caretInDisguiseAt(const QString &text, int at)
{
    const QStringView rest = QStringView(text).mid(at);
    if (rest.startsWith(QLatin1String("\\^")) || rest.startsWith(QLatin1String("&Hat;")))
        return true;
    const std::optional<NumericReference> reference = numericReferenceAt(rest, 0);
    return reference && reference->codePoint == u'^';
}

} // namespace

// cmark-gfm reads "[^" + label + "]" as a footnote reference before it knows
// whether a definition exists, and takes the label's length from the columns
// of the two brackets. When the label runs onto another line, the columns
// belong to different lines and the label comes out cut short or empty:
// "[^a" "b]" on two lines reads as "[^]". When the caret is written as an
// escape or a character reference, the length is off by that spelling, and
// with a reference the label is read from a buffer the parser has already
// freed. A footnote label can hold no line break and no definition is
// written with an escaped caret, so none of these is a footnote: the caret
// (or, where it is disguised, the bracket) is handed to the parser as a stand-in.
// So is the caret of a reference on one line whose label no definition in the
// text has: the parser reads footnotes only in a text that may define one,
// and a reference it cannot resolve would read as its raw source there
// (‹[^*1*]›) but with its styles elsewhere; as brackets it reads the same in both.
QString guardFootnoteBrackets(const QString &text, StandIns &standIns)
{
    enum class Kind {
        Caret,
        Disguised
    };
    struct Candidate
    {
        int open;
        Kind kind;
        int lineStart; ///< where the bracket's line starts
        int close = -1; ///< the "]" that closes it on the same line
        bool definition = false;
    };
    // Each bracket that starts a footnote-like label and the "]" that
    // closes it on its line. Brackets pair within a line only, so only the
    // lines with a "[" that may start a label are looked at, each once, from
    // its start; the search jumps over the others.
    QVector<Candidate> candidates;
    QVector<int> openBrackets; // candidate index, or -1 for another bracket
    const int size = int(text.size());
    const auto mayStartLabel = [&](int at) {
        return at + 1 < size && (text[at + 1] == u'^' || text[at + 1] == u'\\' || text[at + 1] == u'&');
    };
    for (int from = 0; from < size;) {
        int bracket = int(text.indexOf(u'[', from));
        while (bracket >= 0 && !mayStartLabel(bracket))
            bracket = int(text.indexOf(u'[', bracket + 1));
        if (bracket < 0)
            break;
        int lineStart = bracket;
        while (lineStart > 0 && text[lineStart - 1] != u'\n' && text[lineStart - 1] != u'\r')
            --lineStart;
        openBrackets.clear();
        int i = lineStart;
        for (; i < size; ++i) {
            const QChar c = text[i];
            if (c == u'\n' || c == u'\r') {
                break;
            } else if (c == u'\\') {
                if (i + 1 < size && text[i + 1] != u'\n' && text[i + 1] != u'\r')
                    ++i;
            } else if (c == u'[') {
                int candidate = -1;
                if (i + 1 < size && text[i + 1] == u'^') {
                    candidate = int(candidates.size());
                    candidates.append({i, Kind::Caret, lineStart});
                } else if (i + 1 < size && (text[i + 1] == u'\\' || text[i + 1] == u'&')
                           && caretInDisguiseAt(text, i + 1)) {
                    candidate = int(candidates.size());
                    candidates.append({i, Kind::Disguised, lineStart});
                }
                openBrackets.append(candidate);
            } else if (c == u']' && !openBrackets.isEmpty()) {
                const int candidate = openBrackets.takeLast();
                if (candidate >= 0)
                    candidates[candidate].close = i;
            }
        }
        from = i + 1;
    }
    // The labels of the footnote definitions: "[^label]:" at the start of a
    // line, after the marks of the quotes and items it stands in.
    const auto labelOf = [&](const Candidate &candidate) {
        return QStringView(text).mid(candidate.open + 2, candidate.close - candidate.open - 2);
    };
    const auto isDefinition = [&](const Candidate &candidate) {
        if (candidate.kind != Kind::Caret || candidate.close < 0 || candidate.close + 1 >= size
            || text[candidate.close + 1] != u':')
            return false;
        const QStringView label = labelOf(candidate);
        for (QChar c : label) {
            if (c == u' ' || c == u'\t')
                return false;
        }
        const QStringView line = QStringView(text).mid(candidate.lineStart, candidate.close + 1 - candidate.lineStart);
        return !label.isEmpty() && withoutContainerMarks(line).data() == text.constData() + candidate.open;
    };
    QSet<QString> definedLabels;
    for (Candidate &candidate : candidates) {
        candidate.definition = isDefinition(candidate);
        if (candidate.definition)
            definedLabels.insert(labelOf(candidate).toString().toCaseFolded());
    }
    QString guarded;
    QChar caret;
    QChar bracket;
    for (const Candidate &candidate : candidates) {
        QChar *standIn = nullptr;
        int at = candidate.open;
        if (candidate.kind == Kind::Caret) {
            if (candidate.close >= 0
                && (candidate.definition || definedLabels.contains(labelOf(candidate).toString().toCaseFolded())))
                continue;
            standIn = &caret;
            at = candidate.open + 1;
        } else {
            // A link keeps its bracket: "[\^1](url)". Not one with a
            // character reference: should it be no link after all, the
            // parser would read the freed buffer.
            const int after = candidate.close + 1;
            if (candidate.close >= 0 && after < size && text[after] == u'(' && text[candidate.open + 1] == u'\\')
                continue;
            standIn = &bracket;
        }
        if (standIn->isNull()) {
            *standIn = freeStandIn(text, standIns);
            if (standIn->isNull())
                continue;
            standIns.pairs.append({*standIn, text[at]});
        }
        if (guarded.isNull())
            guarded = text;
        guarded[at] = *standIn;
    }
    return guarded.isNull() ? text : guarded;
}

namespace {

StyledText restoreStandIns(const StyledText &text, const StandIns &standIns)
{
    QVector<AttributionSpan> spans = text.spans();
    for (AttributionSpan &span : spans) {
        if (!span.attribution.isLink())
            continue;
        const QString target = span.attribution.linkTarget();
        const QString title = span.attribution.linkTitle();
        if (!standIns.occursIn(target) && !standIns.occursIn(title))
            continue;
        // Made again as the converter makes a link, title included: a
        // stand-in can stand in either.
        const QString restoredTarget = standIns.restored(target);
        span.attribution = restoredTarget.contains(u' ')
                               ? Attribution::titledLink(restoredTarget, Attribution::link(restoredTarget).linkUrl(),
                                                         standIns.restored(title))
                               : Attribution::strictLink(restoredTarget, standIns.restored(title));
    }
    // The converter escapes every bracket of an image's description in the
    // image's source, but a bracket handed to the parser as a stand-in was
    // none to it: it gets its backslash here, and what follows moves on.
    const auto bracket = std::find_if(standIns.pairs.begin(), standIns.pairs.end(),
                                      [](const StandIns::Pair &pair) { return pair.original == u'['; });
    QVector<int> escapes;
    if (bracket != standIns.pairs.end() && text.text().contains(bracket->standIn)) {
        const Attribution raw = Attribution::named(MarkdownKeys::rawMarkdown);
        const QString &source = text.text();
        for (const AttributionSpan &span : std::as_const(spans)) {
            if (span.attribution != raw)
                continue;
            for (int at = int(source.indexOf(QLatin1String("!["), span.start)); at >= 0 && at < span.end;
                 at = int(source.indexOf(QLatin1String("!["), at + 2))) {
                for (int k = at + 2; k <= span.end && source[k] != u']'; ++k) {
                    if (source[k] == u'\\')
                        ++k;
                    else if (source[k] == bracket->standIn)
                        escapes.append(k);
                }
            }
        }
    }
    if (escapes.isEmpty())
        return StyledText(standIns.restored(text.text()), spans);
    std::sort(escapes.begin(), escapes.end());
    escapes.erase(std::unique(escapes.begin(), escapes.end()), escapes.end());
    QString restored = standIns.restored(text.text());
    for (int e = int(escapes.size()) - 1; e >= 0; --e)
        restored.insert(escapes[e], u'\\');
    for (AttributionSpan &span : spans) {
        // The backslashes before a span's first character and up to its last.
        const auto upTo = [&](int offset) {
            return int(std::upper_bound(escapes.begin(), escapes.end(), offset) - escapes.begin());
        };
        const int startShift = upTo(span.start - 1);
        span.end += upTo(span.end);
        span.start += startShift;
    }
    return StyledText(restored, spans);
}

bool holdsStandIn(const StyledText &text, const StandIns &standIns)
{
    if (standIns.occursIn(text.text()))
        return true;
    for (const AttributionSpan &span : text.spans()) {
        if (span.attribution.isLink() && standIns.occursIn(span.attribution.linkTarget()))
            return true;
    }
    return false;
}

} // namespace

// The block with its stand-ins turned back; the block itself when it holds
// none, which is most blocks of a note with a stand-in somewhere.
BlockPtr restoreStandIns(const BlockPtr &block, const StandIns &standIns)
{
    // Told apart by kind (only these classes have these kinds): casting
    // every block of a note three times took longer than restoring the few
    // that need it.
    const BlockKind kind = block->kind();
    if (kind == BlockKind::HorizontalRule)
        return block;
    if (const auto *image = kind == BlockKind::Image ? static_cast<const ImageBlock *>(block.get()) : nullptr) {
        if (!standIns.occursIn(image->url()) && !standIns.occursIn(image->altText()))
            return block;
        return std::make_shared<ImageBlock>(image->id(), standIns.restored(image->url()),
                                            standIns.restored(image->altText()), image->expectedSize(),
                                            image->metadata());
    }
    if (const auto *table = kind == BlockKind::Custom ? block->as<MdTableNode>() : nullptr) {
        QVector<MdTableRow> rows = table->rows();
        bool restored = false;
        for (MdTableRow &row : rows) {
            for (MdTableCell &cell : row) {
                if (!holdsStandIn(cell->text(), standIns))
                    continue;
                cell =
                    std::static_pointer_cast<const TextBlock>(cell->withText(restoreStandIns(cell->text(), standIns)));
                restored = true;
            }
        }
        return restored ? table->withRows(rows) : block;
    }
    const bool textKind = kind == BlockKind::Text || kind == BlockKind::Paragraph || kind == BlockKind::ListItem
                          || kind == BlockKind::Task;
    if (const auto *textBlock = textKind ? static_cast<const TextBlock *>(block.get()) : nullptr) {
        const QString language = block->metadataValue(MarkdownKeys::codeLanguage).toString();
        if (!holdsStandIn(textBlock->text(), standIns) && !standIns.occursIn(language))
            return block;
        BlockPtr restored = textBlock->withText(restoreStandIns(textBlock->text(), standIns));
        if (standIns.occursIn(language))
            restored = restored->withMetadataValue(MarkdownKeys::codeLanguage, standIns.restored(language));
        return restored;
    }
    return block;
}

} // namespace nobrel::editor
