// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spell_checker.h"

#include "../support/await_task.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::spelling;
using nobrel::testing::awaitTask;

namespace {

/// A checker in American English; tests that need a dictionary skip
/// without one (the package list installs it).
std::unique_ptr<SpellChecker> englishChecker()
{
    auto checker = std::make_unique<SpellChecker>(QStringLiteral("en_US"));
    // Checked right after construction, while the search for dictionaries must still be going on.
    // The wait below then keeps the event loop turning so that its result can arrive.
    EXPECT_FALSE(checker->isIdle()) << "the dictionaries are looked for off the UI thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return checker->isReady(); }, 10000));
    // Ready does not mean that this language was found. The null result tells the caller to skip
    // its test.
    if (checker->language() != QLatin1String("en_US"))
        return nullptr;
    return checker;
}

// Gives false when lookups are still open after five seconds. Callers assert on it, as the
// verdicts they read next would be missing.
bool settle(SpellChecker &checker)
{
    return QTest::qWaitFor([&] { return checker.isIdle(); }, 5000);
}

} // namespace

TEST(SpellCheckerTest, VerdictsArriveFromTheWorkerAndAreKept)
{
    const auto checker = englishChecker();
    if (!checker)
        GTEST_SKIP() << "no en_US dictionary";
    EXPECT_TRUE(checker->hasDictionary());
    const QStringList words{"Teh", "wrold", "recieve", "mesages", "the", "world", "receive", "messages"};
    // The result is an optional, so this tests that it is empty and not that the word is spelt
    // correctly.
    for (const QString &word : words)
        EXPECT_FALSE(checker->isMisspelt(word)) << "no verdict before the lookup";
    // Set up before the request, so that no signal can be missed.
    QSignalSpy changed(checker.get(), &SpellChecker::verdictsChanged);
    checker->request(words);
    checker->request(words); // asked twice while waiting: looked up once
    ASSERT_TRUE(settle(*checker));
    EXPECT_EQ(changed.count(), 1);
    // The first four words are the wrong ones: index 3, "mesages", must give true and index 4,
    // "the", false. Comparing with a filled optional also fails a word that has no verdict.
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(checker->isMisspelt(words[i]), std::optional<bool>(i < 4)) << words[i].toStdString();

    // Asking again for known words looks nothing up.
    checker->request(words);
    // Read without waiting: a lookup started by the request would leave the checker busy here.
    EXPECT_TRUE(checker->isIdle());
}

TEST(SpellCheckerTest, SuggestionsIgnoreAndAnotherLanguage)
{
    const auto checker = englishChecker();
    if (!checker)
        GTEST_SKIP() << "no en_US dictionary";
    const QStringList found = awaitTask(checker->suggestions(QStringLiteral("wrold")));
    EXPECT_LE(found.size(), 5);
    EXPECT_TRUE(found.contains(QStringLiteral("world"))) << found.join(u',').toStdString();

    // The word needs a verdict of misspelt first, or the test could not show that ignoring it
    // overturns one.
    checker->request({QStringLiteral("Nobrelish")});
    ASSERT_TRUE(settle(*checker));
    EXPECT_EQ(checker->isMisspelt(QStringLiteral("Nobrelish")), std::optional<bool>(true));
    checker->ignore(QStringLiteral("Nobrelish"));
    // No wait in between: ignoring changes the verdict at once, without the worker.
    EXPECT_EQ(checker->isMisspelt(QStringLiteral("Nobrelish")), std::optional<bool>(false));

    // Switched off, nothing is looked up; a missing language is refused.
    checker->setEnabled(false);
    checker->request({QStringLiteral("zzqx")});
    EXPECT_TRUE(checker->isIdle());
    // Again an empty optional, meaning no verdict.
    EXPECT_FALSE(checker->isMisspelt(QStringLiteral("zzqx")));
    checker->setLanguage(QStringLiteral("xx_NOPE"));
    EXPECT_EQ(checker->language(), QStringLiteral("en_US"));
}
