// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_fence_tracker.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;

TEST(SplitMarkdownLinesTest, SplitsAtEveryLineEndingKind)
{
    EXPECT_EQ(splitMarkdownLines("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(splitMarkdownLines("a\n"), QStringList({"a", ""}));
    EXPECT_EQ(splitMarkdownLines("\r\n\r\n"), QStringList({"", "", ""}));
    EXPECT_EQ(splitMarkdownLines("\n\r"), QStringList({"", "", ""}));
    EXPECT_EQ(splitMarkdownLines(""), QStringList({""}));
    const QString text = "x\r\ny";
    const auto views = splitMarkdownLineViews(text);
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views[1], QStringLiteral("y"));
}

namespace {
// Feeds the lines and returns, per line, '<' for a fence line, 'c' for a line
// inside a fence and '.' for any other line.
std::string trace(const QStringList &lines, FenceTracker &tracker)
{
    std::string out;
    for (const QString &line : lines) {
        const bool inside = tracker.isOpen();
        out += tracker.step(line) ? '<' : (inside ? 'c' : '.');
    }
    return out;
}
} // namespace

TEST(FenceTrackerTest, OpensAndClosesFences)
{
    struct Case
    {
        QStringList lines;
        std::string expected;
    };
    const Case cases[] = {
        {{"```js title", "x", "```"}, "<c<"},
        {{"```", "x", "````"}, "<c<"}, // a longer run closes
        {{"````", "x", "```", "````"}, "<cc<"}, // a shorter one does not
        {{"~~~", "```", "~~~"}, "<c<"}, // the other character is code
        {{"```", "``` not closing", "```"}, "<c<"}, // a closing fence has no info
        {{"``` a`b", "x"}, ".."}, // backtick in a backtick info string
        {{"~~~ a`b", "x", "~~~"}, "<c<"}, // allowed for tildes
        {{"   ```", "x", "   ```  "}, "<c<"}, // three spaces of indent
        {{"    ```", "x"}, ".."}, // four is indented code
        {{"``", "x"}, ".."},
        {{"\t```"}, "."},
    };
    for (const Case &c : cases) {
        FenceTracker tracker;
        EXPECT_EQ(trace(c.lines, tracker), c.expected) << c.lines.join("|").toStdString();
    }
}

TEST(FenceTrackerTest, RemembersTheOpenFence)
{
    FenceTracker tracker;
    EXPECT_FALSE(tracker.isOpen());
    tracker.step(u"  ~~~~  python  extra ");
    EXPECT_TRUE(tracker.isOpen());
    EXPECT_EQ(tracker.fenceChar(), QChar(u'~'));
    EXPECT_EQ(tracker.fenceLength(), 4);
    EXPECT_EQ(tracker.infoString(), QStringLiteral("python  extra"));
    tracker.step(u"~~~~~");
    EXPECT_FALSE(tracker.isOpen());
    EXPECT_EQ(tracker.infoString(), QString());
    EXPECT_EQ(tracker.fenceLength(), 0);
}
