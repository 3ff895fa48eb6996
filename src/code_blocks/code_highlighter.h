// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"
#include "theme/syntax_colors.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace nobrel::editor {

/// One node of the classed tree the syntax highlighter produces for a piece of
/// code: a text leaf or a list of children, either of which may carry a class
/// name ("keyword", "string", …; empty for none). Concatenating the leaves in
/// order gives the code exactly.
struct HighlightNode
{
    QString className;
    bool isLeaf = false;
    QString text; ///< leaves only
    QVector<HighlightNode> children; ///< lists only

    static HighlightNode leaf(const QString &text, const QString &className = {});
    static HighlightNode list(QVector<HighlightNode> children, const QString &className = {});
};

/// Tokenises `code` as `language` (matched as `CodeLanguageRegistry` does).
/// The root is an unclassed list holding one unclassed list per line, with an
/// unclassed "\n" leaf between lines; a line's leaves carry the class of their
/// token. A language that is empty or unknown gives one unclassed leaf.
HighlightNode highlightTree(const QString &code, const QString &language);

/// Colour spans for the leaves of `tree` laid end to end from `offset`: each
/// leaf takes the class of its nearest classed ancestor unless it has its own.
QVector<framework::AttributionSpan> highlightSpans(const HighlightNode &tree, int offset = 0);

/// The code as styled text carrying exactly the colours of its syntax, and no
/// other style. A pure function of its arguments: an empty language leaves the
/// code unstyled, and so does a language nobody knows (never an error).
framework::StyledText highlightCode(const QString &code, const QString &language);

/// The per-line highlighting of one code block, kept between edits so that a
/// keystroke re-highlights only the lines it can affect.
///
/// This is view (controller) state, not document state: the document holds
/// only the resulting colour spans, and a cache can be dropped at any time at
/// the cost of one full highlight. Keep one per code block id.
///
/// For each line the cache holds its colour spans and the highlighter's state
/// at its end. After an edit, lines before the first changed one are reused;
/// highlighting restarts there and stops as soon as it reaches an unchanged
/// line whose entering state equals the one it had before, after which the old
/// results are reused (shifted). The result always equals `highlightCode`.
///
/// One instance is used by one thread at a time; instances may live on
/// different threads (the shared definitions are locked while in use).
class CodeBlockHighlightState
{
public:
    CodeBlockHighlightState();
    ~CodeBlockHighlightState();
    CodeBlockHighlightState(const CodeBlockHighlightState &other);
    CodeBlockHighlightState &operator=(const CodeBlockHighlightState &other);
    CodeBlockHighlightState(CodeBlockHighlightState &&other) noexcept;
    CodeBlockHighlightState &operator=(CodeBlockHighlightState &&other) noexcept;

    /// `highlightCode(code, language)`, reusing what the previous call
    /// computed. A change of language starts afresh.
    framework::StyledText update(const QString &code, const QString &language);

    /// `highlightCode(current.text(), language)` when it differs from
    /// `current`, else nothing. Besides the re-highlighted lines this costs a
    /// comparison of `current` with the previous result, which it shifts
    /// rather than rebuilds; a result is built only when the colours change.
    std::optional<framework::StyledText> recolor(const framework::StyledText &current, const QString &language);

    /// Forgets everything; the next update highlights every line.
    void clear();

    /// How many lines the last update ran through the highlighter.
    int lastHighlightedLineCount() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace nobrel::editor
