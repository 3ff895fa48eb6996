// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once
// What the tree converter reads off the parser's nodes, and the styled text
// it builds from them. Shared by the converter's parts only.

#include "framework/model/styled_text.h"

#include <QString>
#include <QVector>

#include <algorithm>
#include <vector>

struct cmark_node;

namespace nobrel::editor::tree_nodes {

/// A parser string (null for none) as a QString.
QString fromParser(const char *text);
/// Appends UTF-8 text to `out`, straight from the parser's buffer.
void appendUtf8(QString &out, const unsigned char *data, int length);
/// Appends the literal text of `node` to `out`.
void appendLiteral(QString &out, cmark_node *node);
/// The literal text of `node`.
QString literalOf(cmark_node *node);
/// The link or image address of `node`.
QString urlOf(cmark_node *node);

/// The node kinds that extensions add, told apart by their type names.
enum class ExtensionKind {
    Unknown,
    Table,
    TableRow,
    TableCell,
    Strikethrough
};
ExtensionKind extensionKindOf(cmark_node *node);

/// The last source line of a block.
int endLineOf(cmark_node *node);
/// An image's alternative text: the plain text of its content.
QString plainTextOf(cmark_node *node);
/// The first word of a code fence's info string.
QString firstWord(const QString &info);

// Styled text under construction: the text so far, the closed spans and the
// styles still open.
class TextBuilder
{
public:
    void reset()
    {
        // Keeps the buffer: the next block's text grows in place instead
        // of being reallocated step by step.
        m_text.resize(0);
        // The spans went to the text just taken (shared, not copied);
        // clearing a shared list would copy it first.
        m_spans = QVector<framework::AttributionSpan>();
        m_open.clear();
    }
    int length() const { return int(m_text.size()); }
    void append(const QString &text) { m_text += text; }
    void appendLiteral(cmark_node *node) { tree_nodes::appendLiteral(m_text, node); }
    void appendLiteralStyled(cmark_node *node, const framework::Attribution &attribution)
    {
        const int start = length();
        appendLiteral(node);
        addSpan(attribution, start);
    }
    void append(QChar c) { m_text += c; }
    void appendStyled(const QString &text, const framework::Attribution &attribution)
    {
        const int start = length();
        m_text += text;
        addSpan(attribution, start);
    }
    void open(const framework::Attribution &attribution) { m_open.push_back({attribution, length()}); }
    /// Closes the innermost open style; returns its start offset.
    int close()
    {
        if (m_open.empty())
            return length();
        const OpenStyle style = m_open.back();
        m_open.pop_back();
        addSpan(style.attribution, style.start);
        return style.start;
    }
    /// Closes the innermost open style (a link) without adding its span.
    int closeUnstyled()
    {
        if (m_open.empty())
            return length();
        const int start = m_open.back().start;
        m_open.pop_back();
        return start;
    }
    QString textFrom(int start) const { return m_text.mid(start); }
    /// Drops the text from `start` on and the spans inside it.
    void truncate(int start)
    {
        m_text.truncate(start);
        m_spans.erase(std::remove_if(m_spans.begin(), m_spans.end(),
                                     [start](const framework::AttributionSpan &span) { return span.start >= start; }),
                      m_spans.end());
    }
    framework::StyledText take()
    {
        while (!m_open.empty())
            close();
        // An exact copy for the block; the builder's buffer stays its own.
        framework::StyledText text(QString(m_text.constData(), m_text.size()), m_spans);
        reset();
        return text;
    }

    /// Adds `attribution` from `start` to the end of the text so far.
    void addSpanFrom(const framework::Attribution &attribution, int start) { addSpan(attribution, start); }

private:
    void addSpan(const framework::Attribution &attribution, int start)
    {
        if (length() > start)
            m_spans.append({attribution, start, length() - 1});
    }

    struct OpenStyle
    {
        framework::Attribution attribution;
        int start;
    };
    QString m_text;
    QVector<framework::AttributionSpan> m_spans;
    std::vector<OpenStyle> m_open;
};

} // namespace nobrel::editor::tree_nodes
