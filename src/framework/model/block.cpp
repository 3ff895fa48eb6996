// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace nobrel::framework {

namespace detail {

// Supplies the document's blocks with memory and with their copy, comparison and debug operations.
// An arena hands out pieces of large chunks from a region that counts what it gave out, and the
// chunks are freed together when the region is destroyed. The `with...` methods leave the block
// they are called on unchanged: they clone it, alter one field of the clone and return that.
// Comparison starts in `Block::equals`, which checks kind, id and metadata and leaves the
// remaining fields to the `sameContentAs` of the concrete type.
void *ArenaRegion::allocate(size_t bytes, size_t alignment)
{
    // Rounds the cursor up to the next multiple of `alignment`, which must be a power of two for
    // the mask to work: address 0x1003 with alignment 8 gives 0x100A & ~7 = 0x1008.
    auto aligned = [&] {
        const auto at = reinterpret_cast<quintptr>(m_cursor);
        return reinterpret_cast<char *>((at + alignment - 1) & ~quintptr(alignment - 1));
    };
    char *start = m_cursor ? aligned() : nullptr;
    // A request that does not fit starts a new chunk; the tail of the old one stays unused, since
    // only the newest chunk has a cursor.
    if (!start || start + bytes > m_end) {
        // Chunks double up to a megabyte: a short text read for a paste or
        // a trial costs one small chunk, a book a few hundred large ones.
        const size_t size = std::max(m_nextChunk, bytes + alignment);
        // Adding `alignment` leaves room for the padding wherever the chunk starts. With
        // `m_nextChunk` at 256, a request for 300 bytes aligned to 16 gets a chunk of 316, and the
        // next size becomes 512.
        m_nextChunk = std::min<size_t>(std::max<size_t>(m_nextChunk * 2, 256), 1 << 20);
        void *chunk = std::malloc(size);
        if (!chunk)
            throw std::bad_alloc();
        m_chunks.push_back(chunk);
        m_cursor = static_cast<char *>(chunk);
        m_end = m_cursor + size;
        start = aligned();
    }
    m_cursor = start + bytes;
    // Counted only once the memory is secured, so a thrown `bad_alloc` leaves no hold behind.
    m_holds.fetch_add(1, std::memory_order_relaxed);
    return start;
}

// Returns raw memory only and runs no destructors, so objects placed in the chunks must have been
// destroyed before this.
ArenaRegion::~ArenaRegion()
{
    for (void *chunk : m_chunks)
        std::free(chunk);
}

} // namespace detail

BlockArena::BlockArena(size_t sizeHint) : m_region(new detail::ArenaRegion(std::clamp<size_t>(sizeHint, 256, 1 << 20)))
{}

BlockArena::~BlockArena()
{
    // Released rather than deleted, because blocks made in the arena have their own holds on the
    // region and may still be in use.
    m_region->release();
}

namespace BlockTypes {
QString header(int level)
{
    // The shared names: reading a file asks for one per heading.
    switch (std::clamp(level, 1, 6)) {
    // Out-of-range levels are clamped, not refused: 0 gives `header1` and 9 gives `header6`.
    case 1: return header1;
    case 2: return header2;
    case 3: return header3;
    case 4: return header4;
    case 5: return header5;
    default: return header6;
    }
}

int headerLevel(const QString &blockType)
{
    // The size check makes `at(6)` valid and rejects longer names: "header3" gives 3, while
    // "header0", "header7" and "header12" give 0. A last character that is no digit has the value
    // -1 and also gives 0.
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
    // The whole map is replaced, so a key missing from `metadata` is lost; a paragraph that loses
    // its block type reads as a plain paragraph.
    auto copy = clone();
    copy->m_metadata = metadata;
    return copy;
}

BlockPtr Block::withMetadataValue(const QString &key, const QVariant &value) const
{
    auto copy = clone();
    // Overwrites an existing value for `key`. The map detaches on this write, so blocks sharing it
    // keep their old entries.
    copy->m_metadata.insert(key, value);
    return copy;
}

bool Block::equals(const Block &other) const
{
    // The id counts, so two blocks with the same text under different ids are not equal.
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
    // Compares with this block's own kind rather than a fixed one, so the check also holds for a
    // subclass that inherits this method. Metadata is not looked at here.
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
        for (const QString &type :
             {BlockTypes::paragraph, BlockTypes::header1, BlockTypes::header2, BlockTypes::header3, BlockTypes::header4,
              BlockTypes::header5, BlockTypes::header6, BlockTypes::blockquote, BlockTypes::code})
            built.append({type, Metadata{{MetadataKeys::blockType, type}}});
        return built;
    }();
    // Stands for "no shared map". The built maps each hold one entry, so callers can recognise
    // this answer with `isEmpty()`.
    static const Metadata none;
    // Bound by reference because `map` is returned by reference: it must refer to the static
    // element, not to a copy local to the loop.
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
    // A type outside the shared list gets a map of its own, still with its type recorded.
    return std::make_shared<ParagraphBlock>(id, text, Metadata{{MetadataKeys::blockType, blockType}});
}

std::shared_ptr<const ParagraphBlock> ParagraphBlock::make(BlockArena &arena, QString id, StyledText text,
                                                           const QString &blockType)
{
    const Metadata &shared = sharedTypeMetadata(blockType);
    return arena.make<ParagraphBlock>(std::move(id), std::move(text),
                                      shared.isEmpty() ? Metadata{{MetadataKeys::blockType, blockType}} : shared);
}

QString ParagraphBlock::blockType() const
{
    // Only a missing entry falls back to paragraph; an entry holding an empty string is returned
    // as it is.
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
    // Stored as given, with no range check here.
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
    // The kind must be checked before the cast below, which does no check of its own.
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
    // Most tasks carry nothing else: they share one map, as paragraphs do.
    static const Metadata taskOnly{{MetadataKeys::blockType, BlockTypes::task}};
    // Tests the member, since the parameter has been moved from. Either way the block type ends up
    // as task, replacing a different one passed by the caller.
    if (m_metadata.isEmpty())
        m_metadata = taskOnly;
    else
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
    // Ticking a task or changing its indent counts as a content change, even when the text stays
    // the same.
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
    // The expected size is left out, so two images that print alike can still differ in
    // `sameContentAs`.
    return QStringLiteral("Image(%1, alt=%2)").arg(m_url, m_altText);
}

QString HorizontalRuleBlock::toDebugString() const
{
    return QStringLiteral("HorizontalRule");
}

const StyledText *textOf(const Block &block)
{
    // The cast relies on the listed kinds deriving from `TextBlock`. A new kind with text has to
    // be added here, or callers get nullptr as they do for images and rules. The pointer refers
    // into the block and must not outlive it.
    switch (block.kind()) {
    case BlockKind::Text:
    case BlockKind::Paragraph:
    case BlockKind::ListItem:
    case BlockKind::Task: return &static_cast<const TextBlock &>(block).text();
    default: return nullptr;
    }
}

bool isCodeBlock(const Block &block)
{
    return block.kind() == BlockKind::Paragraph && static_cast<const ParagraphBlock &>(block).isCodeBlock();
}

} // namespace nobrel::framework
