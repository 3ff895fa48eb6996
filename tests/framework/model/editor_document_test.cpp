// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_id.h"
#include "framework/model/editor_document.h"
#include "random_block_edits.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::framework;

namespace {

// Checks EditorDocument and its blocks: lookup by index and by id, replacement, copies that keep
// their id, and change listeners. Small cases use a few blocks, many of them made by this helper;
// one test runs thousands of random edits on a document and a plain list side by side, then
// compares order, indexes and the ids that remain.
BlockPtr para(const QString &id, const QString &text = {})
{
    return ParagraphBlock::make(id, StyledText(text));
}

} // namespace

TEST(EditorDocumentTest, NewIdsAreVersion4Uuids)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant.
    static const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = newBlockId();
    EXPECT_TRUE(uuid4.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, newBlockId());
}

TEST(EditorDocumentTest, ReplaceKeepsIndexAndSameTextDifferentIdsDiffer)
{
    EditorDocument doc({para("a", "x"), para("b", "x"), para("c")});
    // equals compares the id as well; sameContentAs leaves it out.
    EXPECT_FALSE(doc.blockAt(0)->equals(*doc.blockAt(1)));
    EXPECT_TRUE(doc.blockAt(0)->sameContentAs(*doc.blockAt(1)));
    // A replacement may bring a new id: it takes over the index, and the old id stops resolving.
    EXPECT_TRUE(doc.replaceBlock("b", para("b2", "y")));
    EXPECT_EQ(doc.indexOf("b2"), 1);
    EXPECT_EQ(doc.indexOf("b"), -1);
    EXPECT_EQ(doc.blockById("b"), nullptr);
    EXPECT_FALSE(doc.replaceBlock("missing", para("z")));
}

TEST(EditorDocumentTest, CopiesKeepTheIdAndCopyTheMetadata)
{
    const auto block = ParagraphBlock::make("p", StyledText("t"), BlockTypes::code);
    const BlockPtr other = block->withMetadataValue("codeLanguage", "js");
    EXPECT_EQ(other->id(), "p");
    EXPECT_FALSE(block->metadata().contains("codeLanguage"));
    EXPECT_TRUE(isCodeBlock(*other));
    const auto task = std::make_shared<TaskBlock>("t", false, 0, StyledText("x"));
    EXPECT_EQ(task->metadataValue(MetadataKeys::blockType).toString(), "task");
    EXPECT_EQ(task->withChecked(true)->id(), "t");
}

// The order-statistics tree must agree with a plain list under any mix of
// inserts, removals and replacements.
TEST(EditorDocumentTest, RandomEditsAgreeWithAPlainList)
{
    EditorDocument doc;
    QStringList model;
    testkit::RandomEditor editor{std::mt19937(7), doc, model};
    // A reference, so the probes draw from the editor's own generator and one seed fixes the whole
    // run.
    std::mt19937 &rng = editor.rng;
    for (int step = 0; step < 4000; ++step) {
        editor.step();
        ASSERT_EQ(doc.blockCount(), model.size());
        // An empty model has nothing to probe, and rng() % 0 would be undefined.
        if (!model.isEmpty()) {
            const int probe = int(rng() % model.size());
            ASSERT_EQ(doc.indexOf(model[probe]), probe);
            ASSERT_EQ(doc.blockAt(probe)->id(), model[probe]);
        }
    }
    QStringList ids;
    for (const BlockPtr &block : doc.blocks())
        ids << block->id();
    EXPECT_EQ(ids, model);
    // Removed and replaced ids are gone from the id index, and only they.
    const QSet<QString> present(model.begin(), model.end());
    // The edits take their ids from a running number, so the loop also meets ids whose blocks are
    // gone.
    for (int n = 0; n < editor.next; ++n) {
        const QString id = QString::number(n);
        ASSERT_EQ(doc.contains(id), present.contains(id)) << id.toStdString();
        ASSERT_EQ(doc.blockById(id) != nullptr, present.contains(id)) << id.toStdString();
    }
}

TEST(EditorDocumentTest, ListenersAreCalledUntilRemoved)
{
    EditorDocument doc;
    int calls = 0;
    // Adds up the log lengths, so a second call after the removal would make the sum 2.
    const auto id = doc.addChangeListener([&](const DocumentChangeLog &log) { calls += int(log.size()); });
    doc.notifyChangeListeners({{DocumentEdit::Kind::BlockInserted, "a"}});
    doc.removeChangeListener(id);
    doc.notifyChangeListeners({{DocumentEdit::Kind::BlockInserted, "a"}});
    EXPECT_EQ(calls, 1);
}
