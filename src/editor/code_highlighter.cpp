// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/code_highlighter.h"

#include "editor/code_language_registry.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

#include <QStringView>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;
using KSyntaxHighlighting::Theme;

namespace {

// These names link classForStyle, which assigns them, to highlightClassColor, which turns them
// into colours. A name known to only one of the two yields no coloured span.
const QString kKeyword = QStringLiteral("keyword");
const QString kString = QStringLiteral("string");
const QString kComment = QStringLiteral("comment");
const QString kNumber = QStringLiteral("number");
const QString kLiteral = QStringLiteral("literal");
const QString kTitle = QStringLiteral("title");
const QString kBuiltIn = QStringLiteral("built_in");

/// The class name of a KSyntaxHighlighting text style; empty when the style
/// has no colour of its own in the editor (operators, variables, …).
QString classForStyle(Theme::TextStyle style)
{
    switch (style) {
    case Theme::Keyword:
    case Theme::ControlFlow:
        return kKeyword;
    case Theme::String:
    case Theme::Char:
    case Theme::VerbatimString:
    case Theme::SpecialString:
        return kString;
    case Theme::Comment:
    case Theme::Documentation:
        return kComment;
    case Theme::DecVal:
    case Theme::BaseN:
    case Theme::Float:
        return kNumber;
    case Theme::Constant:
        return kLiteral;
    case Theme::Function:
        return kTitle;
    case Theme::BuiltIn:
    case Theme::DataType:
        return kBuiltIn;
    default:
        return {};
    }
}

/// Highlights one line at a time and records the formats it reports.
class LineHighlighter : public KSyntaxHighlighting::AbstractHighlighter
{
public:
    // A format as the library reported it, relative to the line start and not yet clipped to the
    // line.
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
        // highlightLine fills this list through applyFormat, so runs left from the previous line
        // would otherwise be applied to this one.
        m_runs.clear();
        const KSyntaxHighlighting::State end = highlightLine(line, state);
        leaves.clear();
        // The highlighter reports formats in order; clip anything that would
        // overlap or overrun, and fill gaps, so the leaves always spell the line.
        const int size = int(line.size());
        int cursor = 0;
        for (const Run &run : std::as_const(m_runs)) {
            // Clamping to the cursor drops the part of a run that is already covered. With cursor
            // 4 and size 10, a run at 2 of length 5 becomes 4 to 7. The cursor never passes size,
            // so the clamp bounds stay in order.
            const int start = std::clamp(run.offset, cursor, size);
            const int stop = std::clamp(run.offset + run.length, start, size);
            // A gap before the run becomes a leaf without a class: with cursor 0 and a run
            // starting at 3, characters 0 to 2 are added as plain text.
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

protected:
    // Called back by highlightLine. Only the text style is kept, so colours come from
    // highlightClassColor and not from a library theme.
    void applyFormat(int offset, int length, const KSyntaxHighlighting::Format &format) override
    {
        m_runs.append({offset, length, format.textStyle()});
    }

private:
    QVector<Run> m_runs;
};

// A line's place in the whole code, without its newline.
struct LineRange
{
    int start;
    int length;
};

/// The lines of `code` split at "\n" (a trailing "\n" ends with an empty line).
std::vector<LineRange> splitLines(const QString &code)
{
    // The result is never empty: empty code gives one line {0, 0}, and "ab\n" gives {0, 2} and {3,
    // 0}.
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

// Walks the tree depth first. The offset is shared by reference and moves on by each leaf's
// length, so positions are right only if the leaves spell the code without gaps. A node's own
// class wins over the one inherited from its parents.
void collectSpans(const HighlightNode &node, const QString &inherited, int &offset, QVector<AttributionSpan> &spans)
{
    const QString &effective = node.className.isEmpty() ? inherited : node.className;
    if (!node.isLeaf) {
        for (const HighlightNode &child : node.children)
            collectSpans(child, effective, offset, spans);
        return;
    }
    const int length = int(node.text.size());
    // Span ends are inclusive, so an empty leaf would give an end before its start. Three
    // characters at offset 4 give the span 4 to 6.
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
    // Room for one list per line plus the newline leaves between them.
    lines.reserve(int(ranges.size()) * 2);
    QVector<HighlightNode> leaves;
    for (size_t i = 0; i < ranges.size(); ++i) {
        // splitLines leaves the newlines out. Putting them back as leaves keeps the offsets
        // counted in collectSpans in step with the code.
        if (i > 0)
            lines.append(HighlightNode::leaf(QStringLiteral("\n")));
        // Each line starts in the state the previous one ended in, which carries constructs such
        // as a block comment across lines.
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

// Number and literal share a colour, as do title and built-in, so neighbouring tokens of such a
// pair can end up in one span in update. An empty or unknown class has no colour, and its text
// gets no span.
std::optional<quint32> highlightClassColor(const QString &className)
{
    if (className.isEmpty())
        return std::nullopt;
    if (className == kKeyword)
        return 0xFF9B2393;
    if (className == kString)
        return 0xFF1C6C00;
    if (className == kComment)
        return 0xFF707070;
    if (className == kNumber || className == kLiteral)
        return 0xFF1C00CF;
    if (className == kTitle || className == kBuiltIn)
        return 0xFF0E5FA3;
    return std::nullopt;
}

// The offset is where the tree's text begins in the target text; it shifts every span.
QVector<AttributionSpan> highlightSpans(const HighlightNode &tree, int offset)
{
    QVector<AttributionSpan> spans;
    collectSpans(tree, QString(), offset, spans);
    return spans;
}

HighlightNode highlightTree(const QString &code, const QString &language)
{
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    // Held until the tree is built, since buildTree relies on its caller for the lock.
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

namespace {

// The state a line was entered in is not stored: it is the end state of the line before, or a
// default state for the first. Because spans are relative to the line, a line that moved can be
// reused by changing its range alone.
struct CachedLine
{
    LineRange range;
    QVector<AttributionSpan> spans; ///< offsets relative to the line start
    KSyntaxHighlighting::State endState;
};

} // namespace

// The ranges in lines index into code, so the two must be replaced together; the next update reads
// the old lines' text through them.
struct CodeBlockHighlightState::Data
{
    QString language;
    KSyntaxHighlighting::Definition definition;
    QString code;
    std::vector<CachedLine> lines;
    int lastHighlightedLineCount = 0;
};

CodeBlockHighlightState::CodeBlockHighlightState()
    : d(std::make_unique<Data>())
{
}

CodeBlockHighlightState::~CodeBlockHighlightState() = default;

// Copies the data itself, so the two states can be updated independently afterwards.
CodeBlockHighlightState::CodeBlockHighlightState(const CodeBlockHighlightState &other)
    : d(std::make_unique<Data>(*other.d))
{
}

CodeBlockHighlightState &CodeBlockHighlightState::operator=(const CodeBlockHighlightState &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

// The moved-from object receives the fresh data, so d is not null there and its methods still
// work.
CodeBlockHighlightState::CodeBlockHighlightState(CodeBlockHighlightState &&other) noexcept
    : d(std::make_unique<Data>())
{
    std::swap(d, other.d);
}

// Swapping leaves the other object with this one's former data, still usable.
CodeBlockHighlightState &CodeBlockHighlightState::operator=(CodeBlockHighlightState &&other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

void CodeBlockHighlightState::clear()
{
    *d = Data();
}

// Counts the lines the last update ran through the highlighter, not those taken from the cache. It
// is 0 when the language has no valid definition.
int CodeBlockHighlightState::lastHighlightedLineCount() const
{
    return d->lastHighlightedLineCount;
}

// Highlights only what an edit can have affected. Unchanged lines at the front are kept,
// highlighting resumes after them, and it stops once an unchanged line at the end is reached in
// its former state. The remaining lines are copied from the cache, and the spans of all lines are
// then shifted to their places in the code.
StyledText CodeBlockHighlightState::update(const QString &code, const QString &language)
{
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    std::lock_guard lock(registry.mutex());

    // Cached spans and states belong to the old definition. With no lines left, prefix and suffix
    // are both 0 and the whole code is highlighted anew.
    if (language != d->language) {
        d->lines.clear();
        d->language = language;
        d->definition = language.isEmpty() ? KSyntaxHighlighting::Definition() : registry.definitionFor(language);
    }
    d->lastHighlightedLineCount = 0;
    if (!d->definition.isValid()) {
        d->code = code;
        return StyledText(code);
    }

    const std::vector<LineRange> ranges = splitLines(code);
    // This reference and the view below look into the stored data, so d->lines and d->code must
    // stay untouched until the new lines are complete.
    const std::vector<CachedLine> &old = d->lines;
    const QStringView oldCode(d->code);
    const QStringView newCode(code);
    auto sameLine = [&](size_t oldIndex, size_t newIndex) {
        const LineRange &a = old[oldIndex].range;
        const LineRange &b = ranges[newIndex];
        return a.length == b.length && oldCode.mid(a.start, a.length) == newCode.mid(b.start, b.length);
    };

    const size_t oldCount = old.size();
    const size_t newCount = ranges.size();
    const size_t common = std::min(oldCount, newCount);
    size_t prefix = 0;
    while (prefix < common && sameLine(prefix, prefix))
        ++prefix;
    size_t suffix = 0;
    // The limit keeps a line from counting in both prefix and suffix. Going from "a\na" to
    // "a\na\na", the prefix takes both old lines, the suffix stays 0 and only the third line is
    // highlighted.
    while (suffix < common - prefix && sameLine(oldCount - 1 - suffix, newCount - 1 - suffix))
        ++suffix;

    std::vector<CachedLine> lines;
    lines.reserve(newCount);
    lines.insert(lines.end(), old.begin(), old.begin() + std::ptrdiff_t(prefix));

    LineHighlighter highlighter(d->definition);
    // The kept prefix was entered in the same states as before, so its last end state is the right
    // place to resume.
    KSyntaxHighlighting::State state = prefix > 0 ? old[prefix - 1].endState : KSyntaxHighlighting::State();
    QVector<HighlightNode> leaves;
    size_t i = prefix;
    for (; i < newCount; ++i) {
        if (i >= newCount - suffix) {
            // An unchanged line entered in the state it was entered in before
            // highlights as before, and so does everything after it.
            const size_t oldIndex = i + oldCount - newCount;
            const KSyntaxHighlighting::State before =
                oldIndex > 0 ? old[oldIndex - 1].endState : KSyntaxHighlighting::State();
            // If the edit opened a block comment, for example, the states differ and highlighting
            // runs on into the unchanged lines until they agree or the code ends.
            if (state == before)
                break;
        }
        CachedLine line;
        line.range = ranges[i];
        line.endState = highlighter.highlight(newCode.mid(ranges[i].start, ranges[i].length), state, leaves);
        line.spans = highlightSpans(HighlightNode::list(leaves));
        state = line.endState;
        lines.push_back(std::move(line));
        ++d->lastHighlightedLineCount;
    }
    // Does nothing when the loop above reached the last line.
    for (; i < newCount; ++i) {
        CachedLine line = old[i + oldCount - newCount];
        line.range = ranges[i];
        lines.push_back(std::move(line));
    }

    qsizetype spanCount = 0;
    for (const CachedLine &line : lines)
        spanCount += line.spans.size();
    QVector<AttributionSpan> spans;
    spans.reserve(spanCount);
    // Lines and their leaves are disjoint and in order, so joining touching
    // spans of one colour here already gives the canonical span list.
    for (const CachedLine &line : lines) {
        for (const AttributionSpan &span : line.spans) {
            // A span 0 to 2 in a line starting at 10 becomes 10 to 12.
            const int start = span.start + line.range.start;
            const int end = span.end + line.range.start;
            // Ends are inclusive, so spans touch when one ends at 4 and the next starts at 5.
            // Spans of different lines do not join, as the newline between them is in neither.
            if (!spans.isEmpty() && spans.last().end + 1 == start && spans.last().attribution == span.attribution)
                spans.last().end = end;
            else
                spans.append({span.attribution, start, end});
        }
    }
    d->lines = std::move(lines);
    d->code = code;
    return StyledText(code, spans);
}

} // namespace nobrel::editor
