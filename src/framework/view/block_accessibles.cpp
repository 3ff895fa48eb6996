// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/block_accessibles.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/editable_block.h"
#include "framework/view/document_view.h"

#include <QScrollBar>

#include <algorithm>

namespace nobrel::framework {

namespace {

/// Blocks without text stand in the text as one object replacement character.
const QChar kObjectCharacter(0xFFFC);

// Works out what assistive technology is told about the content of one block: its text, the
// formatting around a character, its links and its table cells. The free functions compute each
// answer from the block they are given. The accessible objects keep no text; on each query they go
// through `block()` to the current document, then through `link()` or `cellText()` to their part
// of it. Text handed out passes through `readableAccessibleText`, which relies on this range test.
bool isPrivateUse(QChar c)
{
    return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
}

} // namespace

QString readableAccessibleText(QString text)
{
    // Each UTF-16 unit is replaced by exactly one other, so a three-unit text stays three units
    // long and offsets computed on the styled text remain valid. Surrogates lie below 0xE000, so
    // characters stored as pairs are left intact.
    for (QChar &c : text) {
        if (isPrivateUse(c))
            c = kObjectCharacter;
    }
    return text;
}

QString accessibleTextOf(const Block &block)
{
    if (const StyledText *text = textOf(block))
        return readableAccessibleText(text->text());
    if (const EditableBlock *editable = editableBlockOf(block))
        return readableAccessibleText(editable->accessibleText());
    // One character rather than an empty string gives such a block a length of 1 in
    // `accessibleAttributesOf`.
    return QString(kObjectCharacter);
}

QString accessibleAttributesOf(const Block &block, int offset, int *start, int *end)
{
    const StyledText *text = textOf(block);
    // Both outputs are written before any early return, so `start` and `end` must not be null. A
    // block without styled text, or an offset outside the text, gets empty attributes and the
    // whole range [0, length).
    const int length = text ? text->length() : int(accessibleTextOf(block).size());
    *start = 0;
    *end = length;
    QString attributes;
    if (!text || offset < 0 || offset >= length)
        return attributes;
    // The run is bounded by the nearest span edges around the offset.
    for (const AttributionSpan &span : text->spans()) {
        // `span.end` is the last character inside the span, while `*end` is exclusive, hence the +
        // 1. With length 10 and one span from 2 to 4, offset 0 gives [0, 2), offset 3 gives [2, 5)
        // and offset 6 gives [5, 10). Every span narrows the run, even one whose attribution adds
        // nothing to the string, so neighbouring runs can carry equal attributes.
        if (span.start > offset)
            *end = std::min(*end, span.start);
        else if (span.end < offset)
            *start = std::max(*start, span.end + 1);
        else {
            *start = std::max(*start, span.start);
            *end = std::min(*end, span.end + 1);
        }
    }
    bool bold = false, italic = false, underline = false, strikethrough = false, code = false, link = false;
    for (const Attribution &attribution : text->attributionsAt(offset)) {
        bold |= attribution == Attribution::bold();
        italic |= attribution == Attribution::italics();
        underline |= attribution == Attribution::underline();
        strikethrough |= attribution == Attribution::strikethrough();
        code |= attribution == Attribution::code();
        link |= attribution.isLink();
    }
    if (bold)
        attributes += QStringLiteral("font-weight:bold;");
    if (italic)
        attributes += QStringLiteral("font-style:italic;");
    // One test for both keeps an underlined link from listing the same attribute twice.
    if (underline || link)
        attributes += QStringLiteral("text-underline-type:single;");
    if (strikethrough)
        attributes += QStringLiteral("text-line-through-type:single;");
    if (code)
        attributes += QStringLiteral("font-family:monospace;");
    return attributes;
}

QVector<AccessibleLink> accessibleLinksOf(const Block &block)
{
    QVector<AccessibleLink> links;
    const StyledText *text = textOf(block);
    if (!text)
        return links;
    for (const AttributionSpan &span : text->spans()) {
        if (!span.attribution.isLink())
            continue;
        // Turns the inclusive span end into an exclusive one, held to the text length: a link over
        // characters 3 to 7 becomes [3, 8).
        const int end = std::min(span.end + 1, text->length());
        links.append(
            {span.start, end, readableAccessibleText(text->textIn(span.start, end)), span.attribution.linkTarget()});
    }
    // `LinkAccessible` picks its link by position in this list, so the order decides which link an
    // index means.
    std::sort(links.begin(), links.end(),
              [](const AccessibleLink &a, const AccessibleLink &b) { return a.start < b.start; });
    return links;
}

// --- BlockPartAccessible -------------------------------------------------------

BlockPartAccessible::BlockPartAccessible(DocumentView *view, QString blockId, int index)
    : m_view(view), m_blockId(std::move(blockId)), m_index(index)
{}

QWindow *BlockPartAccessible::window() const
{
    // `m_view` is a QPointer and turns null once the view is destroyed, which is why the methods
    // here test it before use.
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *BlockPartAccessible::parent() const
{
    QAccessibleInterface *surface = m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    if (!surface)
        return nullptr;
    // The index is looked up by id at each call because edits before the block shift it. The
    // view's accessible children are taken to follow the document's block order.
    const int index = m_view->editor().document().indexOf(m_blockId);
    return index >= 0 ? surface->child(index) : nullptr;
}

QRect BlockPartAccessible::rect() const
{
    // The part lies inside its block; the block's rectangle is where to look.
    const QAccessibleInterface *block = parent();
    return block ? block->rect() : QRect();
}

QAccessible::State BlockPartAccessible::state() const
{
    QAccessible::State state;
    // `isValid()` is answered by the subclass with a fresh lookup, so an object whose link or cell
    // has gone reports itself invalid.
    state.invalid = !isValid();
    return state;
}

BlockPtr BlockPartAccessible::block() const
{
    return m_view ? m_view->editor().document().blockById(m_blockId) : nullptr;
}

// --- LinkAccessible ------------------------------------------------------------

std::optional<AccessibleLink> LinkAccessible::link() const
{
    const BlockPtr held = block();
    const QVector<AccessibleLink> links = held ? accessibleLinksOf(*held) : QVector<AccessibleLink>();
    // The index is checked against the links as they are now. It names a position, not a
    // particular link: with links A, B and C, index 1 is B, and once A is removed it is C.
    if (m_index < 0 || m_index >= links.size())
        return std::nullopt;
    return links[m_index];
}

QString LinkAccessible::text(QAccessible::Text type) const
{
    const std::optional<AccessibleLink> found = link();
    if (!found)
        return {};
    if (type == QAccessible::Name)
        return found->text;
    if (type == QAccessible::Description || type == QAccessible::Value)
        return found->address;
    return {};
}

void *LinkAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to `void *`: the action interface is a second base
    // class, and its address can differ from that of the object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

void LinkAccessible::doAction(const QString &actionName)
{
    // The activator is optional, so it is tested before the call. The link is looked up at the
    // moment of the press, so the address is the current one, and a vanished link does nothing.
    if (actionName != pressAction() || !m_view || !m_view->linkActivator())
        return;
    if (const std::optional<AccessibleLink> found = link())
        m_view->linkActivator()(found->address);
}

// --- CellAccessible ------------------------------------------------------------

CellAccessible::CellAccessible(DocumentView *view, QString blockId, int row, int column, int index)
    : BlockPartAccessible(view, std::move(blockId), index), m_row(row), m_column(column)
{}

std::optional<QString> CellAccessible::cellText() const
{
    const BlockPtr held = block();
    const EditableBlock *editable = held ? editableBlockOf(*held) : nullptr;
    if (!editable)
        return std::nullopt;
    const QVector<QStringList> cells = editable->accessibleCells();
    // The row is checked before `cells[m_row]` is read, and the column against that row's own
    // size, so rows of different lengths are handled.
    if (m_row < 0 || m_row >= cells.size() || m_column < 0 || m_column >= cells[m_row].size())
        return std::nullopt;
    return readableAccessibleText(cells[m_row][m_column]);
}

QString CellAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name && type != QAccessible::Value)
        return {};
    // A cell that no longer exists reads as empty text; `isValid()` tells it apart from a cell
    // that is really empty.
    return cellText().value_or(QString());
}

void *CellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
}

QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const
{
    // The first row of a table is its header.
    QAccessibleInterface *grid = parent();
    QAccessibleTableInterface *table = grid ? grid->tableInterface() : nullptr;
    // A cell of row 0 is itself a header and so names none.
    if (!table || m_row == 0)
        return {};
    // The null test keeps a null pointer out of the returned list.
    QAccessibleInterface *header = table->cellAt(0, m_column);
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>();
}

} // namespace nobrel::framework
