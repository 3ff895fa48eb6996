// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/clipboard_content.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace nobrel::editor {
namespace {

// A mail or office program reads the copy's HTML: it reads the Markdown as
// the editor does, the application's own underline included.
TEST(ClipboardHtml, KeepsWhatTheEditorReadsInTheMarkdown)
{
    // Pairs a snippet with one fragment its HTML must contain. The rest is not compared, which is
    // why the table stands there twice: once for its centred header cell, once for its struck body
    // cell.
    struct Case
    {
        const char *markdown;
        const char *html;
    };
    const Case cases[] = {
        {"¬under¬ and *it*", "<u>under</u> and <em>it</em>"},
        {"¬¬twice¬¬ ¬**both**¬", "<u>twice</u> <u><strong>both</strong></u>"},
        {"~~gone~~", "<del>gone</del>"},
        {"- [x] done\n- [ ] open", "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>"},
        {"| A | ¬b¬ |\n|---|:-:|\n| ~~c~~ | d |", "<th align=\"center\"><u>b</u></th>"},
        {"| A | ¬b¬ |\n|---|:-:|\n| ~~c~~ | d |", "<td><del>c</del></td>"},
        {"see <https://example.com/a>", "<a href=\"https://example.com/a\">https://example.com/a</a>"},
        {"a[^1]\n\n[^1]: the note", "<sup class=\"footnote-ref\">"},
    };
    for (const Case &c : cases) {
        // No clipboard takes this object over, so the unique_ptr has to free it after each case.
        const std::unique_ptr<QMimeData> data(mimeDataForMarkdown(QString::fromUtf8(c.markdown)));
        EXPECT_TRUE(data->html().contains(QString::fromUtf8(c.html))) << c.markdown << "\n"
                                                                      << data->html().toStdString();
        // The plain text stays the source: ¬under¬ leaves with its signs although the HTML has a u
        // element.
        EXPECT_EQ(data->text(), QString::fromUtf8(c.markdown));
    }
}

TEST(ClipboardHtml, LeavesRawHtmlAndScriptAddressesOut)
{
    const std::unique_ptr<QMimeData> data(
        mimeDataForMarkdown(QStringLiteral("<script>alert(1)</script>\n\n[x](javascript:alert(1)) <b>bold</b>")));
    // Searches for the tag without its closing bracket, so a script element with attributes would
    // be found as well. The word between the b tags may stay; the tags may not.
    EXPECT_FALSE(data->html().contains(QStringLiteral("<script")));
    EXPECT_FALSE(data->html().contains(QStringLiteral("javascript:")));
    EXPECT_FALSE(data->html().contains(QStringLiteral("<b>")));
}

} // namespace
} // namespace nobrel::editor
