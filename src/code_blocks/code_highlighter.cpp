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
    case Theme::Attribute:
        return kKeyword;
    case Theme::String:
    case Theme::Char:
    case Theme::VerbatimString:
    case Theme::SpecialString:
    case Theme::SpecialChar:
        return kString;
    case Theme::Comment:
    case Theme::Documentation:
    case Theme::Annotation:
    case Theme::CommentVar:
    case Theme::RegionMarker:
    case Theme::Information:
    case Theme::Warning:
    case Theme::Alert:
        return kComment;
    case Theme::DecVal:
    case Theme::BaseN:
    case Theme::Float:
        return kNumber;
    case Theme::Constant:
    case Theme::Variable:
        return kLiteral;
    case Theme::Function:
        return kTitle;
    case Theme::BuiltIn:
    case Theme::DataType:
    case Theme::Extension:
        return kBuiltIn;
    case Theme::Normal:
    case Theme::Operator:
    case Theme::Error:
    case Theme::Others:
        return {};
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

namespace {

/// How many characters two strings share at their start.
int commonPrefixLength(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    constexpr qsizetype chunk = 256;
    qsizetype length = 0;
    while (length + chunk <= limit && std::memcmp(a.data() + length, b.data() + length, chunk * sizeof(QChar)) == 0)
        length += chunk;
    while (length < limit && a[length] == b[length])
        ++length;
    return int(length);
}

/// How many characters, at most `limit`, two strings share at their end.
int commonSuffixLength(QStringView a, QStringView b, int limit)
{
    constexpr int chunk = 256;
    const QChar *aEnd = a.data() + a.size();
    const QChar *bEnd = b.data() + b.size();
    int length = 0;
    while (length + chunk <= limit
           && std::memcmp(aEnd - length - chunk, bEnd - length - chunk, chunk * sizeof(QChar)) == 0)
        length += chunk;
    while (length < limit && aEnd[-length - 1] == bEnd[-length - 1])
        ++length;
    return length;
}

/// Whether two runs of `count` spans are equal. Equal bytes (the same colour
/// or the same interned name at the same offsets) are equal spans, so memcmp
/// settles the usual case at memory speed; otherwise compare span by span.
bool sameSpans(const AttributionSpan *a, const AttributionSpan *b, int count)
{
    if (count == 0 || a == b || std::memcmp(static_cast<const void *>(a), static_cast<const void *>(b),
                                            size_t(count) * sizeof(AttributionSpan)) == 0)
        return true;
    return std::equal(a, a + count, b);
}

/// Whether `now` holds `before`'s spans moved by `delta`, span for span.
/// Checked a chunk at a time without stopping at each span, which the
/// compiler turns into wide compares; a chunk whose bytes differ is settled
/// span by span (two links can be equal in different words).
bool sameSpansShifted(const AttributionSpan *now, const AttributionSpan *before, int count, int delta)
{
    constexpr int chunk = 64;
    for (int from = 0; from < count; from += chunk) {
        const int to = std::min(count, from + chunk);
        bool differs = false;
        for (int k = from; k < to; ++k) {
            quint64 a;
            quint64 b;
            std::memcpy(&a, &now[k].attribution, sizeof a);
            std::memcpy(&b, &before[k].attribution, sizeof b);
            differs |= (a != b) | (now[k].start != before[k].start + delta) | (now[k].end != before[k].end + delta);
        }
        if (differs
            && !std::equal(now + from, now + to, before + from,
                           [delta](const AttributionSpan &x, const AttributionSpan &y) {
                               return x.start == y.start + delta && x.end == y.end + delta
                                      && x.attribution == y.attribution;
                           }))
            return false;
    }
    return true;
}

/// The index of the first span starting at or after `offset`.
int firstSpanFrom(const QVector<AttributionSpan> &spans, int offset)
{
    return int(std::lower_bound(spans.begin(), spans.end(), offset,
                                [](const AttributionSpan &span, int value) { return span.start < value; })
               - spans.begin());
}

} // namespace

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

CodeBlockHighlightState::CodeBlockHighlightState()
    : d(std::make_unique<Data>())
{
}

CodeBlockHighlightState::~CodeBlockHighlightState() = default;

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

CodeBlockHighlightState::CodeBlockHighlightState(CodeBlockHighlightState &&other) noexcept
    : d(std::make_unique<Data>())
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
    const QString &code = current.text();
    if (!d->definition.isValid()) {
        if (!current.hasSpans())
            return std::nullopt;
        return StyledText(code);
    }

    LineHighlighter highlighter(d->definition);
    if (!d->highlighted) {
        QVector<AttributionSpan> spans;
        d->lineStarts.clear();
        d->endStates.clear();
        KSyntaxHighlighting::State state;
        for (const LineRange &line : splitLines(code)) {
            state = highlighter.highlightSpans(QStringView(code).mid(line.start, line.length), state, line.start, spans);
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

    const QString &old = d->result.text();
    if (code.isSharedWith(old) || code == old) {
        if (current.spans() == d->result.spans()) {
            d->result = current;
            return std::nullopt;
        }
        return d->result;
    }

    // The lines from the one holding the first changed character to the one
    // holding the last are new; so are following lines as long as the state
    // they are entered in differs from before. Everything else keeps its
    // colours, behind the edit shifted by the change in length.
    std::vector<int> &lineStarts = d->lineStarts;
    std::vector<KSyntaxHighlighting::State> &endStates = d->endStates;
    const int lineCount = int(lineStarts.size());
    const int oldSize = int(old.size());
    const int newSize = int(code.size());
    const int delta = newSize - oldSize;
    const int prefix = commonPrefixLength(old, code);
    const int suffix = commonSuffixLength(old, code, std::min(oldSize, newSize) - prefix);
    auto lineAt = [&](int offset) {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin()) - 1;
    };
    const int first = lineAt(prefix);
    const int last = lineAt(oldSize - suffix);
    const int windowStart = lineStarts[first];
    const int windowEnd = (last + 1 < lineCount ? lineStarts[last + 1] - 1 : oldSize) + delta;

    std::vector<int> newStarts{windowStart};
    for (int newline = int(code.indexOf(QLatin1Char('\n'), windowStart)); newline >= 0 && newline < windowEnd;
         newline = int(code.indexOf(QLatin1Char('\n'), newline + 1)))
        newStarts.push_back(newline + 1);
    const int windowLines = int(newStarts.size());

    QVector<AttributionSpan> fresh;
    std::vector<KSyntaxHighlighting::State> newStates;
    newStates.reserve(newStarts.size());
    KSyntaxHighlighting::State state = first > 0 ? endStates[first - 1] : KSyntaxHighlighting::State();
    for (int i = 0; i < windowLines; ++i) {
        const int start = newStarts[i];
        const int end = i + 1 < windowLines ? newStarts[i + 1] - 1 : windowEnd;
        state = highlighter.highlightSpans(QStringView(code).mid(start, end - start), state, start, fresh);
        newStates.push_back(state);
    }
    // An unchanged line entered in the state it was entered in before
    // highlights as before, and so does everything after it.
    int reused = last + 1; // the first old line whose colours stay
    for (; reused < lineCount && !(state == endStates[reused - 1]); ++reused) {
        const int start = lineStarts[reused] + delta;
        const int end = reused + 1 < lineCount ? lineStarts[reused + 1] - 1 + delta : newSize;
        state = highlighter.highlightSpans(QStringView(code).mid(start, end - start), state, start, fresh);
        newStarts.push_back(start);
        newStates.push_back(state);
    }
    d->lastHighlightedLineCount = int(newStarts.size());

    // The old colours of the re-highlighted lines are [replacedFrom, replacedTo).
    const QVector<AttributionSpan> &oldSpans = d->result.spans();
    const int replacedFrom = firstSpanFrom(oldSpans, windowStart);
    const int replacedTo = reused < lineCount ? firstSpanFrom(oldSpans, lineStarts[reused]) : int(oldSpans.size());
    const int kept = int(oldSpans.size()) - replacedTo;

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

    // The document usually holds these colours already (typing inside a
    // name or a comment changes none): compare in place rather than build.
    const QVector<AttributionSpan> &spans = current.spans();
    if (spans.size() == replacedFrom + fresh.size() + kept
        && sameSpans(spans.constData(), oldSpans.constData(), replacedFrom)
        && std::equal(fresh.begin(), fresh.end(), spans.begin() + replacedFrom)
        && sameSpansShifted(spans.constData() + replacedFrom + fresh.size(), oldSpans.constData() + replacedTo, kept,
                            delta)) {
        d->result = current;
        return std::nullopt;
    }

    QVector<AttributionSpan> colored;
    colored.reserve(replacedFrom + fresh.size() + kept);
    colored.append(QVector<AttributionSpan>(oldSpans.begin(), oldSpans.begin() + replacedFrom));
    colored.append(fresh);
    for (auto it = oldSpans.begin() + replacedTo; it != oldSpans.end(); ++it)
        colored.append({it->attribution, it->start + delta, it->end + delta});
    d->result = StyledText(code, colored);
    return d->result;
}

} // namespace nobrel::editor
