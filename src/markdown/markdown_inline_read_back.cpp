// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The cheap checks that tell whether the written form of an inline text may
// read back as something else, so that only those texts pay for a trial read.
#include "markdown/markdown_inline_runs.h"
#include "markdown/markdown_inline_writer.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_characters.h"

#include <algorithm>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;
using namespace inline_runs;

InlineReadBackRisk inlineReadBackRisk(const StyledText &text)
{
    InlineReadBackRisk risk;
    const QStringView view(text.text());
    const int length = int(view.size());
    if (length == 0)
        return risk;
    const QVector<Run> runs = splitRuns(text);
    // Brackets make a link only with a target, a label or a definition
    // after them, or inside a link's own text; "[[wiki]]" and "[^1]" in
    // prose stay text.
    bool hasLink = false;
    for (const Run &run : runs)
        hasLink = hasLink || hasRank(run.keys, LinkRank);
    // Looked up only for a text that holds a bracket, which few do.
    int bracketsMatterKnown = -1;
    const auto bracketsMatter = [&] {
        if (bracketsMatterKnown < 0)
            bracketsMatterKnown = hasLink || view.front() == u'[' || view.contains(QLatin1String("]("))
                                  || view.contains(QLatin1String("][")) || view.contains(QLatin1String("]:"));
        return bracketsMatterKnown == 1;
    };
    KeySet stack;
    for (int r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        if (run.raw) {
            risk.boundaries = true;
            return risk;
        }
        const bool code = hasRank(run.keys, CodeRank);
        int links = 0;
        for (const StyleKey &key : run.keys)
            links += key.rank == LinkRank;
        if (links > 1)
            risk.boundaries = true;
        if (!code && !risk.characters) {
            for (int i = run.start; i < run.end && !risk.characters; ++i) {
                const QChar c = view[i];
                switch (c.unicode()) {
                case u'\\':
                case u'*':
                case u'`':
                case u'~':
                case u'\r':
                case 0x00AC: risk.characters = true; break;
                case u'[':
                case u']': risk.characters = bracketsMatter(); break;
                case u'<':
                    risk.characters = i + 1 == length
                                      || !(view[i + 1] == u' ' || view[i + 1].isDigit() || view[i + 1] == u'='
                                           || view[i + 1] == u'<');
                    break;
                case u'&': risk.characters = startsEntity(view, i); break;
                case u'_':
                    if (i == run.start || i + 1 == run.end || !view[i - 1].isLetterOrNumber()
                        || !view[i + 1].isLetterOrNumber())
                        risk.characters = true;
                    break;
                case u'\n':
                    if (i == 0 || i + 1 == length || isAsciiWhitespace(view[i - 1]) || isAsciiWhitespace(view[i + 1]))
                        risk.characters = true;
                    break;
                default:
                    // Other characters take on meaning only at the start
                    // of a line, which most of them are not.
                    if (i > 0 && view[i - 1] != u'\n')
                        continue;
                    break;
                }
                if (i == 0 || view[i - 1] == u'\n') {
                    if (isAsciiWhitespace(c) || (c != u'\n' && QStringLiteral("#>-+=|:!").contains(c))
                        || orderedMarkerEnd(view, i) >= 0)
                        risk.characters = true;
                }
            }
        }
        if (risk.boundaries)
            continue;
        // A style boundary reads back safely when markers only open before a
        // word character after space or punctuation, or only close after a
        // word character before space or punctuation. The stack is followed
        // as the writer moves it, so a style closed and re-opened counts.
        int closeFrom = -1;
        for (int i = 0; i < stack.size(); ++i) {
            if (!run.keys.contains(stack[i])) {
                closeFrom = i;
                break;
            }
        }
        const bool closes = closeFrom >= 0;
        if (closes)
            stack.resize(closeFrom);
        bool opens = false;
        bool opensLink = false;
        for (const StyleKey &key : run.keys) {
            if (key.rank != CodeRank && !stack.contains(key)) {
                stack.append(key);
                opens = true;
                opensLink = opensLink || key.rank == LinkRank;
            }
        }
        if (r == 0 || (!opens && !closes))
            continue;
        if (opens && closes) {
            risk.boundaries = true;
            continue;
        }
        const Run &prevRun = runs[r - 1];
        const bool prevCode = hasRank(prevRun.keys, CodeRank);
        const QChar before = prevCode ? QChar(u'`') : view[run.start - 1];
        const QChar after = code ? QChar(u'`') : view[run.start];
        // The side away from the text must be space or punctuation to the
        // parser, which takes a symbol (a "©", a replacement character) for a letter.
        if (opens && !(isWordChar(after) && !readsAsLetter(before)))
            risk.boundaries = true;
        // A "!" right before a link's "[" makes it an image.
        if (opensLink && before == u'!')
            risk.boundaries = true;
        if (closes && !(isWordChar(before) && !readsAsLetter(after)))
            risk.boundaries = true;
    }
    const Run &lastRun = runs.last();
    const QChar lastChar = view[length - 1];
    if (!lastRun.keys.isEmpty() && !hasRank(lastRun.keys, CodeRank) && !isWordChar(lastChar))
        risk.boundaries = true;
    if (!runs.first().keys.isEmpty() && !hasRank(runs.first().keys, CodeRank) && !isWordChar(view[0]))
        risk.boundaries = true;
    if (isAsciiWhitespace(lastChar) || isAsciiWhitespace(view[0]))
        risk.characters = true;
    return risk;
}

bool plainFormCertainlyMisreads(const StyledText &text)
{
    const QStringView view(text.text());
    // Code spans, tags, links and escapes could each swallow the pair below.
    for (QChar c : view) {
        if (c == u'`' || c == u'<' || c == u'[' || c == u']' || c == u'\\')
            return false;
    }
    for (const Run &run : splitRuns(text)) {
        if (run.raw || !run.keys.isEmpty())
            continue;
        // "*word*" with space or the run's start before it and space or
        // punctuation after it, nothing but ordinary characters inside:
        // written as it is, it is emphasis.
        int opener = -1;
        for (int i = run.start; i < run.end; ++i) {
            const QChar c = view[i];
            if (c == u'*') {
                const bool before =
                    i == run.start ? (i == 0 || isAsciiWhitespace(view[i - 1])) : isAsciiWhitespace(view[i - 1]);
                const bool afterWord = i + 1 < run.end && view[i + 1].isLetterOrNumber();
                if (opener >= 0 && i > opener + 1 && view[i - 1].isLetterOrNumber()
                    && (i + 1 == run.end || isAsciiWhitespace(view[i + 1])
                        || (isAsciiPunctuation(view[i + 1]) && view[i + 1] != u'*')))
                    return true;
                opener = (before && afterWord && (i == 0 || view[i - 1] != u'*')) ? i : -1;
            } else if (c == u'_' || c == u'~' || c == u'\n' || c == QChar(0x00AC)) {
                opener = -1;
            }
        }
    }
    return false;
}

bool inlineTextMayNotReadBack(const StyledText &text)
{
    return inlineReadBackRisk(text).any();
}

} // namespace nobrel::editor
