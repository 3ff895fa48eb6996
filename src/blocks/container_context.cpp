// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/container_context.h"

#include "blocks/markdown_keys.h"

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {
// Items nested deeper than the alphabet take two characters' worth of
// code points each from here: loose and tight.
constexpr char16_t deepItems = 0x0100;
// Caps the indent so that the largest token, 0x0100 + 2 * 26496 + 1 = 0xD001, stays below the
// surrogates at 0xD800 and each level remains one valid character.
constexpr int deepestItem = (0xD000 - deepItems) / 2;
} // namespace

QChar containerToken(const ContainerLevel &level)
{
    if (level.kind == ContainerLevel::Kind::Quote)
        return QChar(u'>');
    // A negative indent counts as 0, and indents past the cap share one token, so those do not
    // survive the way back through `containerLevelOf`.
    const int indent = std::clamp(level.itemIndent, 0, deepestItem);
    if (indent < 26)
        return QChar(char16_t((level.tight ? u'A' : u'a') + indent));
    // An even distance from `deepItems` is loose, an odd one tight: a tight item at indent 30
    // becomes 0x0100 + 61 = 0x013D. `containerLevelOf` reads the two facts back by division and
    // remainder, so both sides must change together.
    return QChar(char16_t(deepItems + 2 * indent + (level.tight ? 1 : 0)));
}

ContainerLevel containerLevelOf(QChar token)
{
    ContainerLevel level;
    const char16_t c = token.unicode();
    if (c == u'>')
        return level;
    // Whatever is not ">" is an item; a character in none of the ranges below reads as a loose
    // item at indent 0.
    level.kind = ContainerLevel::Kind::Item;
    if (c >= u'a' && c <= u'z') {
        level.itemIndent = c - u'a';
    } else if (c >= u'A' && c <= u'Z') {
        level.itemIndent = c - u'A';
        level.tight = true;
    } else if (c >= deepItems) {
        level.itemIndent = (c - deepItems) / 2;
        level.tight = (c - deepItems) % 2 == 1;
    }
    return level;
}

QString containerString(const QVector<ContainerLevel> &levels)
{
    QString out;
    out.reserve(levels.size());
    for (const ContainerLevel &level : levels)
        out += containerToken(level);
    return out;
}

QVector<ContainerLevel> containerLevels(const QString &context)
{
    QVector<ContainerLevel> levels;
    levels.reserve(context.size());
    for (QChar token : context)
        levels.append(containerLevelOf(token));
    return levels;
}

QString containerOf(const Block &block)
{
    if (block.metadata().isEmpty())
        return QString();
    return block.metadataValue(MarkdownKeys::container).toString();
}

int quoteDepthOf(const Block &block)
{
    // Item tokens are letters or lie from `deepItems` up, so none can be mistaken for a quote
    // here.
    int depth = int(containerOf(block).count(u'>'));
    if (const auto *paragraph = block.as<ParagraphBlock>();
        paragraph && paragraph->blockType() == BlockTypes::blockquote)
        ++depth;
    return depth;
}

bool continuesListItem(const Block &block)
{
    const QString context = containerOf(block);
    // An item counts at any level, so ">a>" gives true, although `continuedItemIndentOf` answers
    // -1 for it.
    return std::any_of(context.begin(), context.end(), [](QChar token) { return token != u'>'; });
}

int continuedItemIndentOf(const Block &block)
{
    const QString context = containerOf(block);
    if (context.isEmpty() || context.back() == u'>')
        return -1;
    return containerLevelOf(context.back()).itemIndent;
}

} // namespace nobrel::editor
