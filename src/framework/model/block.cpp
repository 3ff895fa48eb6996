// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block.h"

namespace nobrel::framework {

namespace BlockTypes {
QString header(int level)
{
    return QStringLiteral("header%1").arg(std::clamp(level, 1, 6));
}

int headerLevel(const QString &blockType)
{
    if (blockType.size() == 7 && blockType.startsWith(QLatin1String("header"))) {
        const int level = blockType.at(6).digitValue();
        if (level >= 1 && level <= 6)
            return level;
    }
    return 0;
}
} // namespace BlockTypes

BlockPtr Block::withId(const QString &id) const
{
    auto copy = clone();
    copy->m_id = id;
    return copy;
}

BlockPtr Block::withMetadata(const Metadata &metadata) const
{
    auto copy = clone();
    copy->m_metadata = metadata;
    return copy;
}

BlockPtr Block::withMetadataValue(const QString &key, const QVariant &value) const
{
    auto copy = clone();
    copy->m_metadata.insert(key, value);
    return copy;
}

bool Block::equals(const Block &other) const
{
    return kind() == other.kind() && m_id == other.m_id && m_metadata == other.m_metadata && sameContentAs(other);
}

BlockPtr TextBlock::withText(const StyledText &text) const
{
    auto copy = std::static_pointer_cast<TextBlock>(clone());
    copy->m_text = text;
    return copy;
}

bool TextBlock::sameContentAs(const Block &other) const
{
    if (other.kind() != kind())
        return false;
    return static_cast<const TextBlock &>(other).m_text == m_text;
}

QString TextBlock::toDebugString() const
{
    return QStringLiteral("TextBlock(%1)").arg(m_text.toDebugString());
}

namespace {
// The metadata of a plain block of each well-known type, built once and
// shared: copying a map only counts a reference, and reading a large file
// makes thousands of such blocks.
const Metadata &sharedTypeMetadata(const QString &blockType)
{
    static const auto maps = [] {
        QVector<std::pair<QString, Metadata>> built;
        for (const QString &type : {BlockTypes::paragraph, BlockTypes::header1, BlockTypes::header2,
                                    BlockTypes::header3, BlockTypes::header4, BlockTypes::header5,
                                    BlockTypes::header6, BlockTypes::blockquote, BlockTypes::code})
            built.append({type, Metadata{{MetadataKeys::blockType, type}}});
        return built;
    }();
    static const Metadata none;
    for (const auto &[type, map] : maps) {
        if (type == blockType)
            return map;
    }
    return none;
}
} // namespace

std::shared_ptr<const ParagraphBlock> ParagraphBlock::make(const QString &id, const StyledText &text,
                                                           const QString &blockType)
{
    const Metadata &shared = sharedTypeMetadata(blockType);
    if (!shared.isEmpty())
        return std::make_shared<ParagraphBlock>(id, text, shared);
    return std::make_shared<ParagraphBlock>(id, text, Metadata{{MetadataKeys::blockType, blockType}});
}

QString ParagraphBlock::blockType() const
{
    const QVariant value = m_metadata.value(MetadataKeys::blockType);
    return value.isValid() ? value.toString() : BlockTypes::paragraph;
}

QString ParagraphBlock::toDebugString() const
{
    QString out = QStringLiteral("Paragraph[%1](%2)").arg(blockType(), m_text.toDebugString());
    const QVariant language = m_metadata.value(QStringLiteral("codeLanguage"));
    if (language.isValid())
        out += QStringLiteral(" lang=%1").arg(language.toString());
    return out;
}

BlockPtr ListItemBlock::withIndent(int indent) const
{
    auto copy = std::static_pointer_cast<ListItemBlock>(clone());
    copy->m_indent = indent;
    return copy;
}

BlockPtr ListItemBlock::withType(ListItemType type) const
{
    auto copy = std::static_pointer_cast<ListItemBlock>(clone());
    copy->m_type = type;
    return copy;
}

bool ListItemBlock::sameContentAs(const Block &other) const
{
    if (other.kind() != BlockKind::ListItem)
        return false;
    const auto &item = static_cast<const ListItemBlock &>(other);
    return item.m_type == m_type && item.m_indent == m_indent && item.m_text == m_text;
}

QString ListItemBlock::toDebugString() const
{
    return QStringLiteral("ListItem[%1,%2](%3)")
        .arg(isOrdered() ? QStringLiteral("ordered") : QStringLiteral("unordered"))
        .arg(m_indent)
        .arg(m_text.toDebugString());
}

TaskBlock::TaskBlock(QString id, bool checked, int indent, StyledText text, Metadata metadata)
    : TextBlock(std::move(id), std::move(text), std::move(metadata)), m_checked(checked), m_indent(indent)
{
    m_metadata.insert(MetadataKeys::blockType, BlockTypes::task);
}

BlockPtr TaskBlock::withChecked(bool checked) const
{
    auto copy = std::static_pointer_cast<TaskBlock>(clone());
    copy->m_checked = checked;
    return copy;
}

BlockPtr TaskBlock::withIndent(int indent) const
{
    auto copy = std::static_pointer_cast<TaskBlock>(clone());
    copy->m_indent = indent;
    return copy;
}

bool TaskBlock::sameContentAs(const Block &other) const
{
    if (other.kind() != BlockKind::Task)
        return false;
    const auto &task = static_cast<const TaskBlock &>(other);
    return task.m_checked == m_checked && task.m_indent == m_indent && task.m_text == m_text;
}

QString TaskBlock::toDebugString() const
{
    return QStringLiteral("Task[%1,%2](%3)")
        .arg(m_checked ? QStringLiteral("x") : QStringLiteral(" "))
        .arg(m_indent)
        .arg(m_text.toDebugString());
}

BlockPtr ImageBlock::withUrl(const QString &url) const
{
    auto copy = std::static_pointer_cast<ImageBlock>(clone());
    copy->m_url = url;
    return copy;
}

BlockPtr ImageBlock::withAltText(const QString &altText) const
{
    auto copy = std::static_pointer_cast<ImageBlock>(clone());
    copy->m_altText = altText;
    return copy;
}

bool ImageBlock::sameContentAs(const Block &other) const
{
    if (other.kind() != BlockKind::Image)
        return false;
    const auto &image = static_cast<const ImageBlock &>(other);
    return image.m_url == m_url && image.m_altText == m_altText && image.m_expectedSize == m_expectedSize;
}

QString ImageBlock::toDebugString() const
{
    return QStringLiteral("Image(%1, alt=%2)").arg(m_url, m_altText);
}

QString HorizontalRuleBlock::toDebugString() const
{
    return QStringLiteral("HorizontalRule");
}

const StyledText *textOf(const Block &block)
{
    switch (block.kind()) {
    case BlockKind::Text:
    case BlockKind::Paragraph:
    case BlockKind::ListItem:
    case BlockKind::Task:
        return &static_cast<const TextBlock &>(block).text();
    default:
        return nullptr;
    }
}

bool isCodeBlock(const Block &block)
{
    return block.kind() == BlockKind::Paragraph && static_cast<const ParagraphBlock &>(block).isCodeBlock();
}

} // namespace nobrel::framework
