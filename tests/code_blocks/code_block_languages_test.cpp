// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_component.h"
#include "code_blocks/code_block_languages.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace nobrel::editor;

// Checks the short table of common languages, the longer menu list built around it and the popup
// menu that offers that list. The lists hold name and code pairs, and a fence's own word is
// matched to an entry by language, not by spelling. The last test drives a real menu from tick to
// filter to pick, and reads the result from a property on the menu.
TEST(CodeBlockLanguagesTest, NamesComeFromTheMenuTableElseTheCodeItself)
{
    ASSERT_EQ(codeBlockLanguages().size(), 21);
    EXPECT_EQ(codeBlockLanguages().first().name, QStringLiteral("Plain text"));
    EXPECT_EQ(codeBlockLanguages().last().code, QStringLiteral("markdown"));
    EXPECT_EQ(codeBlockLanguageName(QString()), QStringLiteral("Plain text"));
    EXPECT_EQ(codeBlockLanguageName(QStringLiteral("cs")), QStringLiteral("C#"));
    // The word comes back in lower case although the full menu below has an entry named "Lua", so
    // the name lookup covers only the 21 entries of the short table.
    EXPECT_EQ(codeBlockLanguageName(QStringLiteral("lua")), QStringLiteral("lua"));
}

TEST(CodeBlockLanguagesTest, TheMenuOffersEveryLanguageCommonOnesFirstAndTicksAFencesUsualName)
{
    const QVector<CodeBlockLanguage> &menu = codeBlockMenuLanguages();
    // This has to be an ASSERT: the next loop indexes the menu by position, and a short list would
    // be read past its end.
    ASSERT_GT(menu.size(), 200);
    for (int i = 0; i < commonCodeBlockLanguageCount(); ++i)
        EXPECT_EQ(menu[i].code, codeBlockLanguages()[i].code);
    QStringList names;
    for (const CodeBlockLanguage &language : menu)
        names << language.name;
    for (const char *name : {"C", "Diff", "TOML", "XML", "Dockerfile", "Lua"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(names.count(QStringLiteral("Python")), 1) << "a common language is not listed twice";
    // Every word the menu writes after a fence is one word.
    for (const CodeBlockLanguage &language : menu)
        EXPECT_FALSE(language.code.contains(QLatin1Char(' '))) << qPrintable(language.name);

    // Each pair is a word as typed in a fence and the code an entry carries. "JS" shows that case
    // is ignored.
    const QVector<std::pair<const char *, const char *>> sameLanguage = {
        {"js", "javascript"}, {"ts", "typescript"}, {"sh", "bash"},       {"py", "python"},
        {"c++", "cpp"},       {"yml", "yaml"},      {"JS", "javascript"},
    };
    for (const auto &[fence, entry] : sameLanguage)
        EXPECT_TRUE(isSameCodeLanguage(QString::fromLatin1(fence), QString::fromLatin1(entry))) << fence;
    EXPECT_FALSE(isSameCodeLanguage(QStringLiteral("js"), QStringLiteral("typescript")));
    EXPECT_FALSE(isSameCodeLanguage(QString(), QStringLiteral("python")));
    const auto dockerfile = std::find_if(
        menu.begin(), menu.end(), [](const CodeBlockLanguage &l) { return l.name == QStringLiteral("Dockerfile"); });
    // Stops here if the entry is missing, since the iterator is dereferenced next.
    ASSERT_NE(dockerfile, menu.end());
    EXPECT_TRUE(isSameCodeLanguage(QStringLiteral("dockerfile"), dockerfile->code));
}

TEST(CodeBlockLanguagesTest, TheMenusFilterKeepsTheLanguagesThatMatchAndEnterPicksTheFirst)
{
    const std::unique_ptr<QMenu> menu = buildCodeLanguageMenu(QStringLiteral("js"));
    // Collecting every ticked action, not just looking for JavaScript, makes a second tick fail
    // the test too.
    QStringList ticked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            ticked << action->text();
    }
    EXPECT_EQ(ticked, QStringList{QStringLiteral("JavaScript")});
    auto *filter = menu->findChild<QLineEdit *>(QStringLiteral("code-language-filter"));
    ASSERT_TRUE(filter);
    // popup() returns at once, where exec() would block until the menu closed and the typing below
    // would never run.
    menu->popup(QPoint(0, 0));
    // NOBREL_SCREENSHOT_DIR=/some/dir keeps pictures of the menu, whole and filtered.
    const QString shots = qEnvironmentVariable("NOBREL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        menu->grab().save(shots + QStringLiteral("/code-language-menu.png"));
    QTest::keyClicks(filter, QStringLiteral("dock"));
    if (!shots.isEmpty()) {
        menu->adjustSize();
        menu->grab().save(shots + QStringLiteral("/code-language-menu-filtered.png"));
    }
    QStringList shown;
    for (QAction *action : menu->actions()) {
        // An action without data holds an invalid QVariant, so this leaves out entries that stand
        // for no language.
        if (action->isVisible() && action->data().isValid())
            shown << action->text();
    }
    EXPECT_EQ(shown, QStringList{QStringLiteral("Dockerfile")});
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(menu->property("chosenCode").toString(), QStringLiteral("dockerfile"));
}
