// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include "../support/test_data.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nobrel::editor;

namespace {

// The HTML that cmark-gfm, with the GitHub extensions the reader uses, gives
// for `markdown`: what a reader of the file on GitHub sees.
QString renderHtml(const QString &markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
    cmark_parser *parser = cmark_parser_new(options);
    for (const char *name : {"table", "strikethrough", "tasklist"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    const QByteArray input = markdown.toUtf8();
    cmark_parser_feed(parser, input.constData(), size_t(input.size()));
    cmark_node *document = cmark_parser_finish(parser);
    char *html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    const QString out = QString::fromUtf8(html);
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return out;
}

// What the normal form may change and a reader does not see as a change:
// every ordered list starts at 1, and a list may turn loose or tight.
QString withoutListForm(QString html)
{
    static const QRegularExpression start(QStringLiteral("<ol start=\"\\d+\">"));
    html.replace(start, QStringLiteral("<ol>"));
    html.replace(QLatin1String("<li>\n<p>"), QLatin1String("<li>"));
    // A task of a loose list puts its text in a paragraph after the box.
    static const QRegularExpression looseTask(QStringLiteral("(<li><input type=\"checkbox\"[^>]*/> )\n<p>"));
    html.replace(looseTask, QStringLiteral("\\1"));
    html.replace(QLatin1String("</p>\n</li>"), QLatin1String("</li>"));
    html.replace(QLatin1String("</p>\n<ul>"), QLatin1String("\n<ul>"));
    html.replace(QLatin1String("</p>\n<ol>"), QLatin1String("\n<ol>"));
    return html;
}

QString dataDirectory()
{
    return nobrel::test::testDataDirectory();
}

QStringList markdownFiles(const QStringList &roots)
{
    return nobrel::test::markdownFilesUnder(roots);
}

// The first line where two renderings differ, for the failure message.
QString firstDifference(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split(u'\n');
    const QStringList b = actual.split(u'\n');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString left = a.value(i);
        const QString right = b.value(i);
        if (left != right)
            return QStringLiteral("line %1:\n  was: %2\n  now: %3").arg(i + 1).arg(left.left(200), right.left(200));
    }
    return QString();
}

struct FidelityCount
{
    int same = 0;
    int total = 0;
    QStringList changed;
    double share() const { return total ? double(same) / double(total) : 1.0; }
};

// Opens and saves each file unchanged, and compares the HTML that cmark-gfm
// gives before and after, soft and hard line breaks told apart.
FidelityCount saveAndCompare(const QStringList &files, const char *label)
{
    FidelityCount count;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << qPrintable(path);
            continue;
        }
        const QString original = QString::fromUtf8(file.readAll());
        const QString saved = documentToMarkdown(safeMarkdownToDocumentWithParser(original));
        const QString before = withoutListForm(renderHtml(original));
        const QString after = withoutListForm(renderHtml(saved));
        ++count.total;
        if (before == after)
            ++count.same;
        else
            count.changed.append(path + QStringLiteral(": ") + firstDifference(before, after));
    }
    std::printf("[ fidelity ] %s: %d of %d files render the same after a save (%.1f%%)\n", label, count.same,
                count.total, 100.0 * count.share());
    if (qEnvironmentVariableIsSet("NOBREL_FIDELITY_LIST"))
        std::printf("%s\n", qPrintable(count.changed.join(u'\n')));
    return count;
}

} // namespace

// The notes of the corpus and the fixtures of the shapes that saving once
// changed render as before after a save, but for the shapes the note has no
// way to hold, each listed with why.
TEST(MarkdownRenderFidelity, SavingKeepsHowTheCorpusRenders)
{
    const QStringList files =
        markdownFiles({dataDirectory() + QStringLiteral("/corpus"), dataDirectory() + QStringLiteral("/fidelity")});
    ASSERT_FALSE(files.isEmpty());
    // Emphasis inside emphasis of its own kind (‹*a _b_ c*›) is one italic
    // style in the note; it renders the same but its HTML nests no more.
    const QStringList known = {QStringLiteral("setext-and-mixed.md")};
    const FidelityCount count = saveAndCompare(files, "corpus");
    QStringList unexpected;
    for (const QString &change : count.changed) {
        if (!known.contains(QFileInfo(change.section(QStringLiteral(": "), 0, 0)).fileName()))
            unexpected.append(change);
    }
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join(u'\n'));
    EXPECT_EQ(count.changed.size() - unexpected.size(), known.size()) << "a known change is gone: shorten the list";
}

// Real notes from outside the repository, read only when NOBREL_TEST_DATA
// names them (the installed documentation, say), because they vary from
// machine to machine: the aim is 99 files in 100, and the test holds a share
// close to it, so that one odd file does not fail the run.
TEST(MarkdownRenderFidelity, SavingKeepsHowFurtherRealNotesRender)
{
    const QStringList files = markdownFiles(nobrel::test::extraNoteFolders());
    if (files.size() < 20)
        GTEST_SKIP() << "no folders of further notes named in NOBREL_TEST_DATA";
    const FidelityCount count = saveAndCompare(files, "further notes");
    EXPECT_GE(count.share(), 0.97) << qPrintable(count.changed.join(u'\n'));
}
