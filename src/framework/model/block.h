// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace nobrel::framework {

namespace detail {
/// The memory of a `BlockArena`: chunks handed out front to back and
/// returned all at once. It counts one hold per live allocation plus one for
/// the arena that fills it, and frees itself when the count reaches zero,
/// on whichever thread drops the last hold.
class ArenaRegion
{
public:
    explicit ArenaRegion(size_t firstChunk) : m_nextChunk(firstChunk) {}
    ArenaRegion(const ArenaRegion &) = delete;
    ArenaRegion &operator=(const ArenaRegion &) = delete;

    /// Memory for one object; takes a hold. Only the filling thread calls it.
    void *allocate(size_t bytes, size_t alignment);
    /// Drops one hold.
    void release()
    {
        if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    ~ArenaRegion();

    std::atomic<qint64> m_holds{1};
    std::vector<void *> m_chunks;
    char *m_cursor = nullptr;
    char *m_end = nullptr;
    size_t m_nextChunk;
};

/// Hands `std::allocate_shared` memory from a region; freeing gives a hold back.
template<typename T>
struct ArenaAllocator
{
    using value_type = T;
    explicit ArenaAllocator(ArenaRegion *region) : region(region) {}
    template<typename U>
    ArenaAllocator(const ArenaAllocator<U> &other) : region(other.region)
    {} // NOLINT: rebinding
    T *allocate(size_t count) { return static_cast<T *>(region->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T *, size_t) { region->release(); }
    template<typename U>
    bool operator==(const ArenaAllocator<U> &other) const
    {
        return region == other.region;
    }
    template<typename U>
    bool operator!=(const ArenaAllocator<U> &other) const
    {
        return region != other.region;
    }

    ArenaRegion *region;
};
} // namespace detail

/// Shared memory for the many blocks that are made together, as when a file
/// is read. Each block is still owned through its own `BlockPtr` and may
/// outlive the arena object; the memory goes back to the system in a few
/// large pieces once the last block carved from it is gone, instead of a
/// small allocation and free per block. A block dropped early (replaced by an
/// edit) keeps its bytes until then.
///
/// Filled from one thread; its blocks may be released on any thread.
class BlockArena
{
public:
    /// `sizeHint`: about how many bytes the blocks will take.
    explicit BlockArena(size_t sizeHint = 0);
    ~BlockArena();
    BlockArena(const BlockArena &) = delete;
    BlockArena &operator=(const BlockArena &) = delete;

    template<typename T, typename... Args>
    std::shared_ptr<T> make(Args &&...args)
    {
        return std::allocate_shared<T>(detail::ArenaAllocator<T>(m_region), std::forward<Args>(args)...);
    }

    /// The region itself, for containers that carve their own nodes from it.
    detail::ArenaRegion *region() const { return m_region; }

private:
    detail::ArenaRegion *m_region;
};

class Block;
/// Blocks are immutable and shared: a document, a snapshot and an undo entry
/// may all hold the same block.
using BlockPtr = std::shared_ptr<const Block>;
using BlockList = QVector<BlockPtr>;

/// Block metadata: string keys to strings, booleans, string lists, time stamps
/// or block-type names (stored as strings).
using Metadata = QVariantMap;

/// The exact kind of a block. Code asks for the exact kind rather than only
/// whether a block has text: a plain `TextBlock` is a table cell, never a
/// document block. `Custom` blocks are the application's own (they implement
/// the editable-block contract of the editing layer) and tell their type by name.
enum class BlockKind {
    Text,
    Paragraph,
    ListItem,
    Task,
    Image,
    HorizontalRule,
    Custom
};

/// Well-known metadata keys and block-type names.
namespace MetadataKeys {
inline const QString blockType = QStringLiteral("blockType");
inline const QString createdAt = QStringLiteral("createdAt");
} // namespace MetadataKeys

namespace BlockTypes {
inline const QString paragraph = QStringLiteral("paragraph");
inline const QString header1 = QStringLiteral("header1");
inline const QString header2 = QStringLiteral("header2");
inline const QString header3 = QStringLiteral("header3");
inline const QString header4 = QStringLiteral("header4");
inline const QString header5 = QStringLiteral("header5");
inline const QString header6 = QStringLiteral("header6");
inline const QString blockquote = QStringLiteral("blockquote");
inline const QString code = QStringLiteral("code");
inline const QString task = QStringLiteral("task");
/// "header1".."header6" for levels 1 to 6.
QString header(int level);
/// The heading level of a block type, or 0 when it is not a heading.
int headerLevel(const QString &blockType);
} // namespace BlockTypes

/// One block of a document: an id unique within the document, metadata, and
/// the fields of its kind. Immutable: every `with…` helper returns a new block
/// that keeps the id unless it is asked to change it.
class Block
{
public:
    virtual ~Block() = default;

    virtual BlockKind kind() const = 0;
    const QString &id() const { return m_id; }
    const Metadata &metadata() const { return m_metadata; }
    QVariant metadataValue(const QString &key) const { return m_metadata.value(key); }

    BlockPtr withId(const QString &id) const;
    BlockPtr withMetadata(const Metadata &metadata) const;
    BlockPtr withMetadataValue(const QString &key, const QVariant &value) const;

    /// Same kind, id, metadata and fields.
    virtual bool equals(const Block &other) const;
    /// Same kind and fields, ignoring id and metadata.
    virtual bool sameContentAs(const Block &other) const = 0;
    /// A readable one-line form for logs and test output.
    virtual QString toDebugString() const = 0;

    template<typename T>
    const T *as() const
    {
        return dynamic_cast<const T *>(this);
    }

protected:
    Block(QString id, Metadata metadata) : m_id(std::move(id)), m_metadata(std::move(metadata)) {}
    Block(const Block &) = default;
    virtual std::shared_ptr<Block> clone() const = 0;

    QString m_id;
    Metadata m_metadata;
};

/// A block with styled text. Used on its own only as a table cell.
class TextBlock : public Block
{
public:
    TextBlock(QString id, StyledText text, Metadata metadata = {})
        : Block(std::move(id), std::move(metadata)), m_text(std::move(text))
    {}

    BlockKind kind() const override { return BlockKind::Text; }
    const StyledText &text() const { return m_text; }
    /// A copy of the same kind, id and metadata with other text.
    BlockPtr withText(const StyledText &text) const;

    bool sameContentAs(const Block &other) const override;
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<TextBlock>(*this); }
    StyledText m_text;
};

/// Paragraphs, headings, block quotes and code blocks, told apart by the
/// "blockType" metadata. A code block's language is its "codeLanguage".
class ParagraphBlock : public TextBlock
{
public:
    ParagraphBlock(QString id, StyledText text, Metadata metadata = {})
        : TextBlock(std::move(id), std::move(text), std::move(metadata))
    {}
    /// A paragraph of the given block type.
    static std::shared_ptr<const ParagraphBlock> make(const QString &id, const StyledText &text,
                                                      const QString &blockType = BlockTypes::paragraph);
    /// The same, carved from `arena`.
    static std::shared_ptr<const ParagraphBlock> make(BlockArena &arena, QString id, StyledText text,
                                                      const QString &blockType = BlockTypes::paragraph);

    BlockKind kind() const override { return BlockKind::Paragraph; }
    /// The "blockType" metadata; "paragraph" when absent.
    QString blockType() const;
    bool isCodeBlock() const { return blockType() == BlockTypes::code; }
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<ParagraphBlock>(*this); }
};

enum class ListItemType {
    Unordered,
    Ordered
};

/// One list item with its nesting depth (0 = top level).
class ListItemBlock : public TextBlock
{
public:
    ListItemBlock(QString id, ListItemType type, int indent, StyledText text, Metadata metadata = {})
        : TextBlock(std::move(id), std::move(text), std::move(metadata)), m_type(type), m_indent(indent)
    {}

    BlockKind kind() const override { return BlockKind::ListItem; }
    ListItemType type() const { return m_type; }
    bool isOrdered() const { return m_type == ListItemType::Ordered; }
    int indent() const { return m_indent; }
    BlockPtr withIndent(int indent) const;
    BlockPtr withType(ListItemType type) const;

    bool sameContentAs(const Block &other) const override;
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<ListItemBlock>(*this); }

private:
    ListItemType m_type;
    int m_indent;
};

/// A checkbox item. Its "blockType" metadata is always "task".
class TaskBlock : public TextBlock
{
public:
    TaskBlock(QString id, bool checked, int indent, StyledText text, Metadata metadata = {});

    BlockKind kind() const override { return BlockKind::Task; }
    bool checked() const { return m_checked; }
    int indent() const { return m_indent; }
    BlockPtr withChecked(bool checked) const;
    BlockPtr withIndent(int indent) const;

    bool sameContentAs(const Block &other) const override;
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<TaskBlock>(*this); }

private:
    bool m_checked;
    int m_indent;
};

/// A block image: its address as written, its alternative text and, when
/// known, the pixel size it is expected to have.
class ImageBlock : public Block
{
public:
    ImageBlock(QString id, QString url, QString altText = {}, std::optional<QSize> expectedSize = {},
               Metadata metadata = {})
        : Block(std::move(id), std::move(metadata)), m_url(std::move(url)), m_altText(std::move(altText)),
          m_expectedSize(expectedSize)
    {}

    BlockKind kind() const override { return BlockKind::Image; }
    const QString &url() const { return m_url; }
    const QString &altText() const { return m_altText; }
    const std::optional<QSize> &expectedSize() const { return m_expectedSize; }
    BlockPtr withUrl(const QString &url) const;
    BlockPtr withAltText(const QString &altText) const;

    bool sameContentAs(const Block &other) const override;
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<ImageBlock>(*this); }

private:
    QString m_url;
    QString m_altText;
    std::optional<QSize> m_expectedSize;
};

/// A thematic break.
class HorizontalRuleBlock : public Block
{
public:
    explicit HorizontalRuleBlock(QString id, Metadata metadata = {}) : Block(std::move(id), std::move(metadata)) {}

    BlockKind kind() const override { return BlockKind::HorizontalRule; }
    bool sameContentAs(const Block &other) const override { return other.kind() == BlockKind::HorizontalRule; }
    QString toDebugString() const override;

protected:
    std::shared_ptr<Block> clone() const override { return std::make_shared<HorizontalRuleBlock>(*this); }
};

/// The text of a block that has text (`TextBlock` and its kinds), else nullptr.
const StyledText *textOf(const Block &block);
/// Whether the block is a `ParagraphBlock` whose "blockType" is "code".
bool isCodeBlock(const Block &block);

} // namespace nobrel::framework
