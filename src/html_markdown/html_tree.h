// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The parsed page the converter walks, and what it asks of its nodes.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <gumbo.h>

#include <memory>

namespace nobrel::html_markdown {

struct HtmlArena;

/// A page parsed as a browser parses it. The tree lives as long as this
/// object, and all of it goes in one sweep with it.
class ParsedHtml
{
public:
    explicit ParsedHtml(const QString &html);
    ~ParsedHtml();
    ParsedHtml(const ParsedHtml &) = delete;
    ParsedHtml &operator=(const ParsedHtml &) = delete;

    /// The document node; none when the parser gave up.
    const GumboNode *root() const { return m_root; }

private:
    QByteArray m_utf8;
    std::unique_ptr<HtmlArena> m_arena;
    const GumboNode *m_root = nullptr;
};

bool isElement(const GumboNode *node);
GumboTag tagOf(const GumboNode *node);
const GumboVector &childrenOf(const GumboNode *node);
/// The attribute's value; empty when it is missing.
QString attribute(const GumboNode *node, const char *name);
/// The value of one property of the element's inline style.
QString styleValue(const GumboNode *node, QStringView property);
/// Scripts, styles, forms and other elements whose content is no text.
bool isDropped(GumboTag tag);
bool isHeading(GumboTag tag);
bool isBlock(GumboTag tag);
/// A `<pre>`, or a box whose style keeps white space as code editors do.
bool isPreformatted(const GumboNode *node);
/// The text under `node`; with `lines`, blocks end their lines.
QString textOf(const GumboNode *node, bool lines);

} // namespace nobrel::html_markdown
