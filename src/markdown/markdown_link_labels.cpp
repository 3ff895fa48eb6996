// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_link_labels.h"

#include "blocks/markdown_keys.h"

#include <QRegularExpression>

namespace nobrel::editor {

using namespace framework;

namespace {

// A label as the parser compares labels: case-folded, its runs of
// whitespace one space, trimmed.
QString normalisedLabel(const QString &label)
{
    return label.simplified().toCaseFolded();
}

} // namespace

LinkLabels LinkLabels::of(const BlockList &blocks)
{
    LinkLabels labels;
    for (const BlockPtr &block : blocks) {
        if (!block || block->kind() != BlockKind::Paragraph
            || !block->metadataValue(MarkdownKeys::rawMarkdown).toBool())
            continue;
        const QString &text = static_cast<const ParagraphBlock &>(*block).text().text();
        if (text.contains(QLatin1String("]:")))
            labels.addFrom(text);
    }
    return labels;
}

void LinkLabels::add(const LinkLabels &other)
{
    m_labels.unite(other.m_labels);
    m_unknown = m_unknown || other.m_unknown;
}

void LinkLabels::addFrom(const QString &definitions)
{
    // A definition starts a line: up to three spaces, the bracketed label
    // (no unescaped bracket inside), a colon. A line that only looks like
    // one (a title's second line) adds a label too many, which costs no
    // more than an escape.
    static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[((?:[^\\[\\]\\\\]|\\\\.)+)\\]:"),
                                               QRegularExpression::MultilineOption);
    bool found = false;
    for (auto it = definition.globalMatch(definitions); it.hasNext();) {
        const QString label = it.next().captured(1);
        found = true;
        if (!label.startsWith(u'^'))
            m_labels.insert(normalisedLabel(label));
    }
    // A label over several lines, or one in a container's raw text: which
    // brackets name it is not known.
    if (!found)
        m_unknown = true;
}

bool LinkLabels::namedIn(const QString &text) const
{
    if (isEmpty())
        return false;
    for (int at = int(text.indexOf(u'[')); at >= 0; at = int(text.indexOf(u'[', at + 1))) {
        if (at + 1 < text.size() && text[at + 1] == u'^')
            continue;
        if (m_unknown)
            return true;
        // The innermost brackets from here: a label holds no bracket.
        int end = at + 1;
        while (end < text.size() && text[end] != u']' && text[end] != u'[') {
            if (text[end] == u'\\')
                ++end;
            ++end;
        }
        if (end < text.size() && text[end] == u']'
            && m_labels.contains(normalisedLabel(text.mid(at + 1, end - at - 1))))
            return true;
    }
    return false;
}

} // namespace nobrel::editor
