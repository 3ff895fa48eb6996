// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "html_markdown/html_tree.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace nobrel::html_markdown {

namespace {

// --- the parser's memory -----------------------------------------------------------------

/// Every block gumbo asks for, linked so that all of them go in one sweep:
/// gumbo's own teardown recurses once per element, which a page nested
/// a hundred thousand levels deep would not survive.
struct Allocation
{
    Allocation *previous;
    Allocation *next;
};

} // namespace

struct HtmlArena
{
    Allocation head{&head, &head};

    ~HtmlArena()
    {
        for (Allocation *block = head.next; block != &head;) {
            Allocation *next = block->next;
            std::free(block);
            block = next;
        }
    }
};

namespace {

// Blocks keep the alignment malloc gives: the header is as large as that.
constexpr size_t kHeader = std::max(sizeof(Allocation), alignof(std::max_align_t));

void *arenaAllocate(void *userdata, size_t size)
{
    auto *arena = static_cast<HtmlArena *>(userdata);
    auto *block = static_cast<Allocation *>(std::malloc(kHeader + size));
    if (!block)
        return nullptr;
    block->previous = &arena->head;
    block->next = arena->head.next;
    arena->head.next->previous = block;
    arena->head.next = block;
    return reinterpret_cast<char *>(block) + kHeader;
}

void arenaFree(void *, void *pointer)
{
    if (!pointer)
        return;
    auto *block = reinterpret_cast<Allocation *>(static_cast<char *>(pointer) - kHeader);
    block->previous->next = block->next;
    block->next->previous = block->previous;
    std::free(block);
}

} // namespace

ParsedHtml::ParsedHtml(const QString &html) : m_utf8(html.toUtf8()), m_arena(std::make_unique<HtmlArena>())
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAllocate;
    options.deallocator = arenaFree;
    options.userdata = m_arena.get();
    // The parse errors of a page are of no use here, and a broken page
    // would gather millions of them.
    options.max_errors = 0;
    const GumboOutput *output = gumbo_parse_with_options(&options, m_utf8.constData(), size_t(m_utf8.size()));
    m_root = output ? output->root : nullptr;
}

// The arena frees the tree: see `HtmlArena`.
ParsedHtml::~ParsedHtml() = default;

// --- the tree ------------------------------------------------------------------------------

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

GumboTag tagOf(const GumboNode *node)
{
    return isElement(node) ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

const GumboVector &childrenOf(const GumboNode *node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

QString attribute(const GumboNode *node, const char *name)
{
    if (!isElement(node))
        return QString();
    const GumboAttribute *found = gumbo_get_attribute(&node->v.element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

/// The value of one declaration of an inline style ("font-weight" of
/// "font-weight: 700; color: red"), lower case and trimmed.
QString styleValue(const GumboNode *node, QStringView property)
{
    const QString style = attribute(node, "style");
    if (style.isEmpty())
        return QString();
    for (const QStringView declaration : QStringView(style).split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon > 0 && declaration.left(colon).trimmed().compare(property, Qt::CaseInsensitive) == 0)
            return declaration.mid(colon + 1).trimmed().toString().toLower();
    }
    return QString();
}

/// What is never part of what the user meant to paste: code, styling,
/// metadata, form controls and embedded players. Dropped with their content.
bool isDropped(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_MAP:
    case GUMBO_TAG_AREA: return true;
    default: return false;
    }
}

bool isHeading(GumboTag tag)
{
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

/// Elements that stand as blocks of their own: what comes before and after
/// them is another paragraph.
bool isBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT: return true;
    default: return isHeading(tag);
    }
}

/// A container laid out as preformatted text: an IDE's coloured code comes
/// as lines of spans in a "white-space: pre" box rather than in <pre>.
bool isPreformatted(const GumboNode *node)
{
    const GumboTag tag = tagOf(node);
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_PLAINTEXT)
        return true;
    if (!isBlock(tag))
        return false;
    const QString whiteSpace = styleValue(node, u"white-space");
    return whiteSpace == QLatin1String("pre") || whiteSpace == QLatin1String("pre-wrap");
}

/// The text of `node` and everything in it, without recursion. Block
/// children and <br> start new lines when `lines` is set (for code);
/// otherwise they are separated by a space.
QString textOf(const GumboNode *node, bool lines)
{
    QString out;
    struct Frame
    {
        const GumboNode *node;
        unsigned next;
    };
    std::vector<Frame> stack{{node, 0}};
    const auto newline = [&] {
        if (lines) {
            if (!out.isEmpty() && !out.endsWith(u'\n'))
                out += u'\n';
        } else if (!out.isEmpty() && !out.endsWith(u' ')) {
            out += u' ';
        }
    };
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const GumboNode *current = frame.node;
        if (current->type == GUMBO_NODE_TEXT || current->type == GUMBO_NODE_WHITESPACE
            || current->type == GUMBO_NODE_CDATA) {
            out += QString::fromUtf8(current->v.text.text);
            stack.pop_back();
            continue;
        }
        if (!isElement(current) && current->type != GUMBO_NODE_DOCUMENT) {
            stack.pop_back();
            continue;
        }
        const GumboVector &children = childrenOf(current);
        if (frame.next == 0 && current != node) {
            const GumboTag tag = tagOf(current);
            if (isDropped(tag)) {
                stack.pop_back();
                continue;
            }
            if (tag == GUMBO_TAG_BR) {
                out += lines ? QStringLiteral("\n") : QStringLiteral(" ");
                stack.pop_back();
                continue;
            }
            if (isBlock(tag))
                newline();
        }
        if (frame.next >= children.length) {
            stack.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(children.data[frame.next++]);
        stack.push_back({child, 0});
    }
    return out;
}

} // namespace nobrel::html_markdown
