// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "random_block_edits.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nobrel::framework;
using nobrel::framework::testkit::RandomEditor;

namespace {

BlockPtr para(const QString &id)
{
    return ParagraphBlock::make(id, StyledText(id));
}

QStringList idsOf(const BlockList &blocks)
{
    QStringList ids;
    for (const BlockPtr &block : blocks)
        ids << block->id();
    return ids;
}

} // namespace

// A snapshot shares the document's tree; every later edit must copy what it
// changes, so old snapshots keep their blocks while the document's own ids,
// indexes and order stay right.
TEST(BlockSnapshotTest, SnapshotsKeepTheirBlocksWhileTheDocumentChanges)
{
    EditorDocument doc;
    QStringList model;
    RandomEditor editor{std::mt19937(11), doc, model};
    std::vector<std::pair<BlockSnapshot, QStringList>> snapshots;
    for (int step = 0; step < 3000; ++step) {
        editor.step();
        if (step % 97 == 0)
            snapshots.emplace_back(doc.snapshot(), model);
        if (step % 401 == 0 && !snapshots.empty())
            snapshots.erase(snapshots.begin() + int(editor.rng() % snapshots.size()));
        if (step % 50 == 0) {
            for (int index = 0; index < model.size(); ++index)
                ASSERT_EQ(doc.indexOf(model[index]), index) << "step " << step;
        }
    }
    EXPECT_EQ(idsOf(doc.blocks()), model);
    for (const auto &[snapshot, ids] : snapshots) {
        EXPECT_EQ(snapshot.size(), ids.size());
        EXPECT_EQ(idsOf(snapshot.toList()), ids);
    }
}

TEST(BlockSnapshotTest, BlocksAreFreedOnceTheDocumentAndItsSnapshotsAreGone)
{
    std::vector<std::weak_ptr<const Block>> watched;
    {
        EditorDocument doc;
        for (int index = 0; index < 200; ++index) {
            BlockPtr block = para(QString::number(index));
            watched.push_back(block);
            doc.insertBlock(index, block);
        }
        BlockSnapshot kept = doc.snapshot();
        doc.removeBlock("5");
        doc.replaceBlock("7", para("seven"));
        doc.clear();
        EXPECT_FALSE(watched[5].expired()) << "the snapshot still holds it";
        EXPECT_EQ(kept.size(), 200);
    }
    for (const auto &block : watched)
        EXPECT_TRUE(block.expired());
}

// The background save reads and releases its snapshot on a pool thread while
// typing goes on; run both at once so that a sanitizer build can see races.
TEST(BlockSnapshotTest, ASnapshotCanBeReadOnAnotherThreadDuringEdits)
{
    EditorDocument doc;
    QStringList model;
    RandomEditor editor{std::mt19937(3), doc, model};
    for (int step = 0; step < 2000; ++step)
        editor.step();
    for (int round = 0; round < 20; ++round) {
        BlockSnapshot snapshot = doc.snapshot();
        const QStringList expected = model;
        QStringList seen;
        std::thread reader([&seen, snapshot = std::move(snapshot)]() mutable {
            seen = idsOf(snapshot.toList());
            snapshot = BlockSnapshot();
        });
        for (int step = 0; step < 200; ++step)
            editor.step();
        reader.join();
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(idsOf(doc.blocks()), model);
}

// Reading a file builds the sequence from a list in one pass; the tree it
// builds must answer like one built block by block, and take edits after.
TEST(BlockSnapshotTest, ASequenceBuiltFromAListAnswersAndEditsLikeOneBuiltByInserts)
{
    BlockList blocks;
    QStringList model;
    for (int index = 0; index < 5000; ++index) {
        blocks.append(para(QString::number(index)));
        model << QString::number(index);
    }
    EditorDocument doc(blocks);
    ASSERT_EQ(doc.blockCount(), 5000);
    for (int index = 0; index < model.size(); index += 7) {
        ASSERT_EQ(doc.indexOf(model[index]), index);
        ASSERT_EQ(doc.blockAt(index)->id(), model[index]);
    }
    RandomEditor editor{std::mt19937(5), doc, model};
    editor.next = 5000;
    for (int step = 0; step < 2000; ++step)
        editor.step();
    EXPECT_EQ(idsOf(doc.blocks()), model);
    for (int index = 0; index < model.size(); ++index)
        ASSERT_EQ(doc.indexOf(model[index]), index);
    EXPECT_EQ(EditorDocument(BlockList()).blockCount(), 0);
}

// Reading a file carves its blocks, and the document its nodes, from shared
// regions. Blocks must outlive the arena that made them, edits must work on
// such a document, and whoever lets go last (here a snapshot on another
// thread) frees everything.
TEST(BlockSnapshotTest, BlocksFromAnArenaOutliveItAndAreFreedByTheirLastHolder)
{
    std::vector<std::weak_ptr<const Block>> watched;
    BlockSnapshot kept;
    {
        BlockList blocks;
        {
            BlockArena arena;
            for (int index = 0; index < 3000; ++index) {
                const QString id = QString::number(index);
                blocks.append(index % 2 ? ParagraphBlock::make(arena, id, StyledText(id))
                                        : BlockPtr(arena.make<TaskBlock>(id, index % 4 == 0, 0, StyledText(id))));
                watched.push_back(blocks.last());
            }
        }
        EditorDocument doc(blocks);
        blocks.clear();
        kept = doc.snapshot();
        doc.removeBlock("10");
        doc.replaceBlock("11", para("eleven"));
        doc.insertBlock(5, para("new"));
        EXPECT_EQ(doc.indexOf("eleven"), 11);
        EXPECT_EQ(doc.blockAt(2999)->id(), "2999");
        EXPECT_EQ(doc.blockById("12")->as<TaskBlock>()->checked(), true);
    }
    EXPECT_FALSE(watched[10].expired()) << "the snapshot still holds it";
    std::thread([kept = std::move(kept)]() mutable { kept = BlockSnapshot(); }).join();
    for (const auto &block : watched)
        EXPECT_TRUE(block.expired());
}
