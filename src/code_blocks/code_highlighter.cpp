// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_highlighter.h"

#include "code_blocks/code_language_registry.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;
using KSyntaxHighlighting::Theme;

namespace {

const QString kKeyword = QStringLiteral("keyword");
const QString kString = QStringLiteral("string");
const QString kComment = QStringLiteral("comment");
const QString kNumber = QStringLiteral("number");
const QString kLiteral = QStringLiteral("literal");
const QString kTitle = QStringLiteral("title");
const QString kBuiltIn = QStringLiteral("built_in");

/// The class name of a KSyntaxHighlighting text style. Every style a
/// definition may use for a token gets one of the colour table's classes,
/// since definitions differ in which they pick for the same kind of word
/// (Python's "import" is an Import, its "True" a Variable). Plain text,
/// operators and the highlighter's error marks keep the text colour.
QString classForStyle(Theme::TextStyle style)
{
    switch (style) {
    case Theme::Keyword:
    case Theme::ControlFlow:
    case Theme::Import:
    case Theme::Preprocessor:
    case Theme::Attribute: return kKeyword;
    case Theme::String:
    case Theme::Char:
    case Theme::VerbatimString:
    case Theme::SpecialString:
    case Theme::SpecialChar: return kString;
    case Theme::Comment:
    case Theme::Documentation:
    case Theme::Annotation:
    case Theme::CommentVar:
    case Theme::RegionMarker:
    case Theme::Information:
    case Theme::Warning:
    case Theme::Alert: return kComment;
    case Theme::DecVal:
    case Theme::BaseN:
    case Theme::Float: return kNumber;
    case Theme::Constant:
    case Theme::Variable: return kLiteral;
    case Theme::Function: return kTitle;
    case Theme::BuiltIn:
    case Theme::DataType:
    case Theme::Extension: return kBuiltIn;
    case Theme::Normal:
    case Theme::Operator:
    case Theme::Error:
    case Theme::Others: return {};
    }
    return {};
}

/// Highlights one line at a time and records the formats it reports.
class LineHighlighter : public KSyntaxHighlighting::AbstractHighlighter
{
public:
    struct Run
    {
        int offset;
        int length;
        Theme::TextStyle style;
    };

    explicit LineHighlighter(const KSyntaxHighlighting::Definition &definition) { setDefinition(definition); }

    /// The line's tokens as leaves covering it exactly, and the state at its end.
    KSyntaxHighlighting::State highlight(QStringView line, const KSyntaxHighlighting::State &state,
                                         QVector<HighlightNode> &leaves)
    {
        m_runs.clear();
        const KSyntaxHighlighting::State end = highlightLine(line, state);
        leaves.clear();
        // The highlighter reports formats in order; clip anything that would
        // overlap or overrun, and fill gaps, so the leaves always spell the line.
        const int size = int(line.size());
        int cursor = 0;
        for (const Run &run : std::as_const(m_runs)) {
            const int start = std::clamp(run.offset, cursor, size);
            const int stop = std::clamp(run.offset + run.length, start, size);
            if (start > cursor)
                leaves.append(HighlightNode::leaf(line.mid(cursor, start - cursor).toString()));
            if (stop > start)
                leaves.append(HighlightNode::leaf(line.mid(start, stop - start).toString(), classForStyle(run.style)));
            cursor = std::max(cursor, stop);
        }
        if (cursor < size)
            leaves.append(HighlightNode::leaf(line.mid(cursor).toString()));
        return end;
    }

    /// The line's colour spans appended to `spans` at `offset` (joined with a
    /// touching span of the same colour, as the leaves of `highlight` would
    /// give them), and the state at its end.
    KSyntaxHighlighting::State highlightSpans(QStringView line, const KSyntaxHighlighting::State &state, int offset,
                                              QVector<AttributionSpan> &spans)
    {
        m_runs.clear();
        const KSyntaxHighlighting::State end = highlightLine(line, state);
        const int size = int(line.size());
        int cursor = 0;
        for (const Run &run : std::as_const(m_runs)) {
            const int start = std::clamp(run.offset, cursor, size);
            const int stop = std::clamp(run.offset + run.length, start, size);
            if (stop > start) {
                if (const auto color = highlightClassColor(classForStyle(run.style))) {
                    const Attribution attribution = Attribution::color(*color);
                    if (!spans.isEmpty() && spans.last().end + 1 == offset + start
                        && spans.last().attribution == attribution)
                        spans.last().end = offset + stop - 1;
                    else
                        spans.append({attribution, offset + start, offset + stop - 1});
                }
            }
            cursor = std::max(cursor, stop);
        }
        return end;
    }

protected:
    void applyFormat(int offset, int length, const KSyntaxHighlighting::Format &format) override
    {
        m_runs.append({offset, length, format.textStyle()});
    }

private:
    QVector<Run> m_runs;
};

struct LineRange
{
    int start;
    int length;
};

/// The lines of `code` split at "\n" (a trailing "\n" ends with an empty line).
std::vector<LineRange> splitLines(const QString &code)
{
    std::vector<LineRange> lines;
    int start = 0;
    for (;;) {
        const int newline = int(code.indexOf(QLatin1Char('\n'), start));
        if (newline < 0) {
            lines.push_back({start, int(code.size()) - start});
            return lines;
        }
        lines.push_back({start, newline - start});
        start = newline + 1;
    }
}

void collectSpans(const HighlightNode &node, const QString &inherited, int &offset, QVector<AttributionSpan> &spans)
{
    const QString &effective = node.className.isEmpty() ? inherited : node.className;
    if (!node.isLeaf) {
        for (const HighlightNode &child : node.children)
            collectSpans(child, effective, offset, spans);
        return;
    }
    const int length = int(node.text.size());
    if (length == 0)
        return;
    if (const auto color = highlightClassColor(effective))
        spans.append({Attribution::color(*color), offset, offset + length - 1});
    offset += length;
}

/// The tree of `code`; the caller holds the registry lock.
HighlightNode buildTree(const QString &code, const KSyntaxHighlighting::Definition &definition)
{
    if (!definition.isValid())
        return HighlightNode::leaf(code);
    LineHighlighter highlighter(definition);
    KSyntaxHighlighting::State state;
    QVector<HighlightNode> lines;
    const std::vector<LineRange> ranges = splitLines(code);
    lines.reserve(int(ranges.size()) * 2);
    QVector<HighlightNode> leaves;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0)
            lines.append(HighlightNode::leaf(QStringLiteral("\n")));
        state = highlighter.highlight(QStringView(code).mid(ranges[i].start, ranges[i].length), state, leaves);
        lines.append(HighlightNode::list(leaves));
    }
    return HighlightNode::list(std::move(lines));
}

} // namespace

HighlightNode HighlightNode::leaf(const QString &text, const QString &className)
{
    HighlightNode node;
    node.className = className;
    node.isLeaf = true;
    node.text = text;
    return node;
}

HighlightNode HighlightNode::list(QVector<HighlightNode> children, const QString &className)
{
    HighlightNode node;
    node.className = className;
    node.children = std::move(children);
    return node;
}

QVector<AttributionSpan> highlightSpans(const HighlightNode &tree, int offset)
{
    QVector<AttributionSpan> spans;
    collectSpans(tree, QString(), offset, spans);
    return spans;
}

HighlightNode highlightTree(const QString &code, const QString &language)
{
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    std::lock_guard lock(registry.mutex());
    return buildTree(code, registry.definitionFor(language));
}

StyledText highlightCode(const QString &code, const QString &language)
{
    if (language.isEmpty())
        return StyledText(code);
    return StyledText(code, highlightSpans(highlightTree(code, language)));
}

// ---------------------------------------------------------------------------

struct CodeBlockHighlightState::Data
{
    QString language;
    KSyntaxHighlighting::Definition definition;
    /// Whether `result`, `lineStarts` and `endStates` describe `result.text()`.
    bool highlighted = false;
    /// The code last seen with exactly its syntax colours. Its spans never
    /// reach over a line break (the break itself is unclassed).
    StyledText result;
    std::vector<int> lineStarts;
    std::vector<KSyntaxHighlighting::State> endStates;
    int lastHighlightedLineCount = 0;
};

CodeBlockHighlightState::CodeBlockHighlightState() : d(std::make_unique<Data>()) {}

CodeBlockHighlightState::~CodeBlockHighlightState() = default;

CodeBlockHighlightState::CodeBlockHighlightState(const CodeBlockHighlightState &other)
    : d(std::make_unique<Data>(*other.d))
{}

CodeBlockHighlightState &CodeBlockHighlightState::operator=(const CodeBlockHighlightState &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

CodeBlockHighlightState::CodeBlockHighlightState(CodeBlockHighlightState &&other) noexcept : d(std::make_unique<Data>())
{
    std::swap(d, other.d);
}

CodeBlockHighlightState &CodeBlockHighlightState::operator=(CodeBlockHighlightState &&other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

void CodeBlockHighlightState::clear()
{
    *d = Data();
}

int CodeBlockHighlightState::lastHighlightedLineCount() const
{
    return d->lastHighlightedLineCount;
}

StyledText CodeBlockHighlightState::update(const QString &code, const QString &language)
{
    const StyledText plain(code);
    std::optional<StyledText> colored = recolor(plain, language);
    return colored ? *std::move(colored) : plain;
}

std::optional<StyledText> CodeBlockHighlightState::recolor(const StyledText &current, const QString &language)
{
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    std::lock_guard lock(registry.mutex());

    if (language != d->language) {
        d->highlighted = false;
        d->language = language;
        d->definition = language.isEmpty() ? KSyntaxHighlighting::Definition() : registry.definitionFor(language);
    }
    d->lastHighlightedLineCount = 0;
    if (!d->definition.isValid()) {
        if (!current.hasSpans())
            return std::nullopt;
        return StyledText(current.text());
    }

    LineHighlighter highlighter(d->definition);
    if (!d->highlighted) {
        const QString &code = current.text();
        QVector<AttributionSpan> spans;
        d->lineStarts.clear();
        d->endStates.clear();
        KSyntaxHighlighting::State state;
        for (const LineRange &line : splitLines(code)) {
            state =
                highlighter.highlightSpans(QStringView(code).mid(line.start, line.length), state, line.start, spans);
            d->lineStarts.push_back(line.start);
            d->endStates.push_back(state);
        }
        d->lastHighlightedLineCount = int(d->lineStarts.size());
        d->highlighted = true;
        d->result = StyledText(code, spans);
        if (d->result == current) {
            d->result = current;
            return std::nullopt;
        }
        return d->result;
    }

    // Everything below reads only the lines around the change: a long code
    // block is kept in chunks, which two versions of it share, and joining
    // its whole text or spans for every keystroke cost as much as the block.
    const StyledText &before = d->result;
    const StyledText::Difference difference = current.differenceFrom(before);
    const int oldSize = before.length();
    const int newSize = current.length();
    const int delta = newSize - oldSize;
    if (difference.changeStart >= difference.changeEnd && delta == 0) {
        d->result = current;
        return std::nullopt;
    }
    if (delta == 0 && difference.prefix + difference.suffix >= newSize) {
        // Only styles changed (a code block keeps colour spans alone).
        return d->result;
    }

    // The lines from the one holding the first changed character (or style)
    // to the one holding the last are new; so are following lines as long
    // as the state they are entered in differs from before. Everything else
    // keeps its colours, behind the edit shifted by the change in length.
    std::vector<int> &lineStarts = d->lineStarts;
    std::vector<KSyntaxHighlighting::State> &endStates = d->endStates;
    const int lineCount = int(lineStarts.size());
    const int changeStart = difference.prefix;
    const int changeEndNew = newSize - difference.suffix;
    auto lineAt = [&](int offset) {
        return std::max(0,
                        int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin()) - 1);
    };
    const int first = lineAt(changeStart);
    const int last = std::max(first, lineAt(std::clamp(changeEndNew - delta, 0, oldSize)));
    const int windowStart = lineStarts[first];
    const int windowEnd = std::max(windowStart, (last + 1 < lineCount ? lineStarts[last + 1] - 1 : oldSize) + delta);
    const QString window = current.textIn(windowStart, windowEnd);

    std::vector<int> newStarts{windowStart};
    for (int newline = int(window.indexOf(QLatin1Char('\n'))); newline >= 0;
         newline = int(window.indexOf(QLatin1Char('\n'), newline + 1)))
        newStarts.push_back(windowStart + newline + 1);
    const int windowLines = int(newStarts.size());

    QVector<AttributionSpan> fresh;
    std::vector<KSyntaxHighlighting::State> newStates;
    newStates.reserve(newStarts.size());
    KSyntaxHighlighting::State state = first > 0 ? endStates[first - 1] : KSyntaxHighlighting::State();
    for (int i = 0; i < windowLines; ++i) {
        const int start = newStarts[i];
        const int end = i + 1 < windowLines ? newStarts[i + 1] - 1 : windowEnd;
        state =
            highlighter.highlightSpans(QStringView(window).mid(start - windowStart, end - start), state, start, fresh);
        newStates.push_back(state);
    }
    // An unchanged line entered in the state it was entered in before
    // highlights as before, and so does everything after it.
    int reused = last + 1; // the first old line whose colours stay
    for (; reused < lineCount && !(state == endStates[reused - 1]); ++reused) {
        const int start = lineStarts[reused] + delta;
        const int end = reused + 1 < lineCount ? lineStarts[reused + 1] - 1 + delta : newSize;
        state = highlighter.highlightSpans(current.textIn(start, end), state, start, fresh);
        newStarts.push_back(start);
        newStates.push_back(state);
    }
    d->lastHighlightedLineCount = int(newStarts.size());
    // The re-highlighted part of the new text: [windowStart, rangeEnd).
    const int rangeEnd = reused < lineCount ? lineStarts[reused] + delta : newSize;

    // Lines and line states follow the new text.
    const int replacedLines = reused - first;
    const int addedLines = int(newStarts.size());
    if (addedLines != replacedLines) {
        const int grow = addedLines - replacedLines;
        if (grow > 0) {
            lineStarts.insert(lineStarts.begin() + reused, size_t(grow), 0);
            endStates.insert(endStates.begin() + reused, size_t(grow), KSyntaxHighlighting::State());
        } else {
            lineStarts.erase(lineStarts.begin() + first + addedLines, lineStarts.begin() + reused);
            endStates.erase(endStates.begin() + first + addedLines, endStates.begin() + reused);
        }
    }
    std::copy(newStarts.begin(), newStarts.end(), lineStarts.begin() + first);
    std::move(newStates.begin(), newStates.end(), endStates.begin() + first);
    if (delta != 0) {
        for (auto it = lineStarts.begin() + first + addedLines; it != lineStarts.end(); ++it)
            *it += delta;
    }

    if (difference.changeStart < windowStart || difference.changeEnd > rangeEnd) {
        // Spans changed outside the lines highlighted again (a text given
        // without its colours, styles from elsewhere): the colours highlighted
        // before, shifted past the edit, around the new ones.
        QVector<AttributionSpan> colored = before.spansWithin(0, windowStart);
        colored += fresh;
        for (const AttributionSpan &span : before.spansWithin(rangeEnd - delta, oldSize))
            colored.append({span.attribution, span.start + delta, span.end + delta});
        d->result = StyledText(current.text(), colored);
        if (d->result == current) {
            d->result = current;
            return std::nullopt;
        }
        return d->result;
    }
    // The document usually holds these colours already (typing inside a
    // name or a comment changes none): compare in place rather than build.
    // Outside the range the text and its spans are those highlighted before.
    const QVector<AttributionSpan> present = current.spansWithin(windowStart, rangeEnd);
    if (present == fresh) {
        d->result = current;
        return std::nullopt;
    }
    StyledText colored = current;
    for (const AttributionSpan &span : present)
        colored.removeAttribution(span.attribution, std::max(span.start, windowStart),
                                  std::min(span.end, rangeEnd - 1));
    for (const AttributionSpan &span : std::as_const(fresh))
        colored.addAttribution(span.attribution, span.start, span.end);
    d->result = colored;
    return d->result;
}

} // namespace nobrel::editor
