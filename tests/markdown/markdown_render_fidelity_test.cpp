// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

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
    html.replace(QLatin1String("</p>\n</li>"), QLatin1String("</li>"));
    html.replace(QLatin1String("</p>\n<ul>"), QLatin1String("\n<ul>"));
    html.replace(QLatin1String("</p>\n<ol>"), QLatin1String("\n<ol>"));
    return html;
}

QString dataDirectory()
{
    const QByteArray data = qgetenv("NOBREL_TEST_DATA");
    if (!data.isEmpty())
        return QString::fromLocal8Bit(data);
    // Run by hand, outside CTest: the data sits beside this test's folder.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../data");
}

// Real Markdown: the documentation installed on this machine, the corpus of
// notes and the fixtures of the shapes that saving once changed.
QStringList corpusFiles()
{
    QStringList files;
    for (const QString &root : {dataDirectory() + QStringLiteral("/corpus"), dataDirectory() + QStringLiteral("/fidelity"),
                                QStringLiteral("/usr/share/doc")}) {
        QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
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

} // namespace

// Opening a file and saving it unchanged keeps how it renders: the same HTML
// from cmark-gfm before and after, soft and hard line breaks told apart. The
// files that change are listed. The aim is 99 files in 100; the test holds
// the share reached so far.
TEST(MarkdownRenderFidelity, SavingKeepsHowFilesRender)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    int same = 0;
    QStringList changed;
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString original = QString::fromUtf8(file.readAll());
        const QString saved = documentToMarkdown(safeMarkdownToDocumentWithParser(original));
        const QString before = withoutListForm(renderHtml(original));
        const QString after = withoutListForm(renderHtml(saved));
        if (before == after)
            ++same;
        else
            changed.append(path + QStringLiteral(": ") + firstDifference(before, after));
    }
    const double share = double(same) / double(files.size());
    std::printf("[ fidelity ] %d of %lld files render the same after a save (%.1f%%)\n", same,
                static_cast<long long>(files.size()), 100.0 * share);
    if (qEnvironmentVariableIsSet("NOBREL_FIDELITY_LIST"))
        std::printf("%s\n", qPrintable(changed.join(u'\n')));
    constexpr double reached = 0.985;
    EXPECT_GE(share, reached) << qPrintable(changed.join(u'\n'));
}
