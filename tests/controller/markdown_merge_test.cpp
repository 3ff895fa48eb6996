// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The three-way merge of outside changes, against generated edit pairs: a
// merge never loses a unit either side changed, and an overlap always asks.
#include "controller/markdown_merge.h"

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;

namespace {

// Seeded random edits are turned into three texts, a base note and one edited copy per side, and
// handed to mergeMarkdownUnits(). apply() serves twice: with one side's operations it makes that
// side's text, with both it makes the units the merge is expected to give. The first test lets at
// most one side touch a unit and expects a result; the second makes both sides touch a shared unit
// and expects none. The seeds are fixed, so a round number in a failure names the same case on
// each run.
enum class Op {
    keep,
    change,
    remove,
    insertAfter
};

/// A base note of headings and paragraphs, every unit unique.
QStringList baseUnits(std::mt19937 &random, int count)
{
    QStringList units;
    for (int i = 0; i < count; ++i) {
        if (random() % 5 == 0)
            units.append(QStringLiteral("## Heading %1").arg(i));
        else
            units.append(QStringLiteral("Paragraph %1 with *some* words.").arg(i));
    }
    return units;
}

/// Applies each side's operation per base unit; `tag` makes its new text unique.
QStringList apply(const QStringList &base, const QVector<Op> &mine, const QVector<Op> &theirs)
{
    QStringList result;
    for (int i = 0; i < base.size(); ++i) {
        // `mine` wins if both lists name an operation, so callers keep the lists disjoint: for
        // each index at least one side must be `keep`, or the other side's edit would vanish from
        // the expected result.
        const Op op = mine[i] != Op::keep ? mine[i] : theirs[i];
        const QString tag = mine[i] != Op::keep ? QStringLiteral("mine") : QStringLiteral("theirs");
        switch (op) {
        case Op::keep: result.append(base[i]); break;
        case Op::change: result.append(base[i] + QStringLiteral(" Edited by ") + tag + QLatin1Char('.')); break;
        case Op::remove: break;
        case Op::insertAfter:
            result.append(base[i]);
            // `i` counts base units, not result units. The new text is therefore the same whether
            // or not the other side removed units before it, and the merged result can be compared
            // literally.
            result.append(QStringLiteral("New paragraph after %1 by %2.").arg(i).arg(tag));
            break;
        }
    }
    return result;
}

QString join(const QStringList &units)
{
    return units.join(QStringLiteral("\n\n"));
}

} // namespace

TEST(MarkdownMergeTest, GeneratedEditPairsOnDifferentUnitsMergeLosingNothing)
{
    std::mt19937 random(20270105);
    const Op ops[] = {Op::change, Op::remove, Op::insertAfter};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const QStringList base = baseUnits(random, 3 + int(random() % 25));
        QVector<Op> mine(base.size(), Op::keep);
        QVector<Op> theirs(base.size(), Op::keep);
        for (int i = 0; i < base.size(); ++i) {
            // Rolls 2 to 5 leave the unit alone. The two branches exclude each other, which gives
            // the disjoint lists apply() needs, though neighbouring units may still be edited by
            // different sides.
            const int roll = int(random() % 6);
            if (roll == 0)
                mine[i] = ops[random() % 3];
            else if (roll == 1)
                theirs[i] = ops[random() % 3];
        }
        const QString mineText = join(apply(base, mine, QVector<Op>(base.size(), Op::keep)));
        const QString theirText = join(apply(base, QVector<Op>(base.size(), Op::keep), theirs));
        const std::optional<QString> merged = mergeMarkdownUnits(join(base), mineText, theirText);
        ASSERT_TRUE(merged) << "disjoint edits asked\nmine:\n"
                            << mineText.toStdString() << "\ntheirs:\n"
                            << theirText.toStdString();
        EXPECT_EQ(markdownUnits(*merged), apply(base, mine, theirs));
    }
}

TEST(MarkdownMergeTest, GeneratedEditPairsOnTheSameUnitAlwaysAsk)
{
    std::mt19937 random(20270106);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const QStringList base = baseUnits(random, 2 + int(random() % 20));
        const int shared = int(random() % base.size());
        QStringList mine = base;
        QStringList theirs = base;
        mine[shared] += QStringLiteral(" Mine.");
        // The other side changes it otherwise, or removes it.
        if (random() % 2)
            theirs[shared] += QStringLiteral(" Theirs.");
        else
            theirs.removeAt(shared);
        // Edits elsewhere change nothing about it.
        const int other = int(random() % base.size());
        // Once the shared unit is removed, later units sit one place lower in `theirs`. With five
        // units, shared 1 and other 3, base unit 3 is at index 2 after a removal and at 3
        // otherwise.
        if (other != shared && random() % 2)
            theirs[other > shared && theirs.size() < base.size() ? other - 1 : other] += QStringLiteral(" Also.");
        EXPECT_FALSE(mergeMarkdownUnits(join(base), join(mine), join(theirs)));
    }
}

TEST(MarkdownMergeTest, TheSameChangeOnBothSidesIsTakenOnceAndInsertsAtOnePlaceAsk)
{
    const QString base = QStringLiteral("One\n\nTwo\n\nThree");
    EXPECT_EQ(mergeMarkdownUnits(QStringLiteral("One\n\nTwo\n\nThree\n\nFour"),
                                 QStringLiteral("One\n\nTwo!\n\nThree\n\nFour"),
                                 QStringLiteral("One\n\nTwo!\n\nThree\n\nFour 4")),
              QStringLiteral("One\n\nTwo!\n\nThree\n\nFour 4"));
    // Neither side changes a base unit here, but both insert different text in the gap between One
    // and Two, which counts as an overlap.
    EXPECT_FALSE(mergeMarkdownUnits(base, QStringLiteral("One\n\nMine\n\nTwo\n\nThree"),
                                    QStringLiteral("One\n\nTheirs\n\nTwo\n\nThree")));
    // With one side equal to the base, the other is taken whole, even when it replaces every unit.
    EXPECT_EQ(mergeMarkdownUnits(base, base, QStringLiteral("Theirs")), QStringLiteral("Theirs"));
}
