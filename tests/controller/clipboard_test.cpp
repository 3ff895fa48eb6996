// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Copy, cut and paste through the system clipboard with the formats other
// programs put there: an IDE's code, a browser's HTML, plain text.
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "markdown/markdown_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

NodePosition at(int offset) { return NodePosition::text(offset); }

class ClipboardTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        controller->dispose();
        waitIdle(*controller);
    }

    void load(const QByteArray &markdown, bool readOnly = false)
    {
        const QString file = m_dir.filePath(QStringLiteral("note%1.md").arg(++m_files));
        writeFile(file, markdown);
        run(controller->openFile(file, readOnly));
    }

    QString idAt(int index) const { return controller->document().blockAt(index)->id(); }
    void select(int block, int from, int to)
    {
        controller->editor().submit(makeRequest(SetSelectionRequest(
            DocSelection{{idAt(block), at(from)}, {idAt(block), at(to)}}, SelectionChangeKind::selectionExpansion,
            SelectionReasons::userInteraction)));
    }
    void caretAt(int block, int offset) { select(block, offset, offset); }

    /// Puts an entry with the given formats on the clipboard, as another
    /// program would; empty texts are left out.
    static void offer(const QString &plain, const QString &html = {}, const QString &markdown = {})
    {
        auto *data = new QMimeData;
        if (!plain.isEmpty())
            data->setText(plain);
        if (!html.isEmpty())
            data->setHtml(html);
        if (!markdown.isEmpty())
            data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static const QMimeData *clipboard() { return QGuiApplication::clipboard()->mimeData(); }

    QString codeText(int index) const { return textOf(*controller->document().blockAt(index))->text(); }

    QTemporaryDir m_dir;
    int m_files = 0;
    std::shared_ptr<EditorController> controller = createEditorController();
};

const QString kPython = QStringLiteral("def greet(name):\n"
                                       "    if name:\n"
                                       "\t\treturn f\"hi {name}\"\n"
                                       "\n"
                                       "    # ``` is no fence here\n"
                                       "    return None");

TEST_F(ClipboardTest, CodePastedIntoACodeBlockArrivesAsItIsInOneBlockAndOneUndoStep)
{
    load("```python\n```\n\nafter");
    caretAt(0, 0);
    // IDEs offer coloured HTML beside the text; the text is what code takes.
    QString windows = kPython;
    windows.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    offer(windows, QStringLiteral("<pre><b>def</b> greet</pre>"));
    controller->paste();
    ASSERT_EQ(controller->document().blockCount(), 2);
    EXPECT_TRUE(isCodeBlock(*controller->document().blockAt(0)));
    EXPECT_EQ(codeText(0), kPython);
    EXPECT_EQ(controller->selection()->extent, (DocPosition{idAt(0), at(kPython.size())}));

    // The file holds the code between fences it cannot close, and reads
    // back as the same one block.
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("````python\n") + kPython + QStringLiteral("\n````\n\nafter"));
    const EditorDocument reread = markdownToDocument(markdownOf(*controller));
    ASSERT_EQ(reread.blockCount(), 2);
    EXPECT_TRUE(textOf(*reread.blockAt(0))->text().startsWith(kPython));

    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("```python\n```\n\nafter"));
}

TEST_F(ClipboardTest, APasteIntoCodeNeverAddsALineAndReplacesTheSelectedCode)
{
    load("```rust\nlet a = 1;\nlet b = 2;\n```");
    // What a copy out of a code block puts there: the code, and its
    // Markdown beside it, which must not bring its fences along.
    select(0, 4, 5);
    controller->copy();
    caretAt(0, 10);
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("let a = 1;a\nlet b = 2;\n"));

    select(0, 0, 3);
    offer(QStringLiteral("const"), {}, QStringLiteral("```\nconst\n```"));
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("const a = 1;a\nlet b = 2;\n"));
    EXPECT_EQ(controller->document().blockCount(), 1);

    // Only HTML on offer: its text is what the code gets.
    caretAt(0, 0);
    offer({}, QStringLiteral("<span>x</span>"));
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("xconst a = 1;a\nlet b = 2;\n"));
}

TEST_F(ClipboardTest, ReadOnlyNotesTakeNoPasteOfAnyKind)
{
    load("```\ncode\n```\n\ntext", true);
    for (const int block : {0, 1}) {
        caretAt(block, 1);
        offer(QStringLiteral("x\n\ny"), QStringLiteral("<h1>x</h1>"));
        controller->paste();
        controller->pastePlainText();
    }
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("```\ncode\n```\n\ntext"));
}

TEST_F(ClipboardTest, CopyAndCutInsideACodeBlockGiveTheCodeAlone)
{
    load("```rust\nfn greet() {}\nlet x = 1;\n```\n\nafter");
    // A word, as a double click selects it.
    select(0, 3, 8);
    controller->copy();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("greet"));
    // Pasted into prose it is code there too.
    EXPECT_EQ(QString::fromUtf8(clipboard()->data(QStringLiteral("text/markdown"))), QStringLiteral("`greet`"));

    // Several lines keep their line breaks and stay a code block as Markdown.
    select(0, 3, 19);
    controller->copy();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("greet() {}\nlet x"));
    EXPECT_EQ(QString::fromUtf8(clipboard()->data(QStringLiteral("text/markdown"))),
              QStringLiteral("```rust\ngreet() {}\nlet x\n```"));

    select(0, 14, 24);
    controller->cut();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("let x = 1;"));
    EXPECT_EQ(codeText(0), QStringLiteral("fn greet() {}\n\n"));

    // Across blocks the Markdown stays the plain text.
    controller->editor().submit(makeRequest(SetSelectionRequest(
        DocSelection{{idAt(0), at(0)}, {idAt(1), at(5)}}, SelectionChangeKind::selectionExpansion,
        SelectionReasons::userInteraction)));
    controller->copy();
    EXPECT_TRUE(clipboard()->text().startsWith(QStringLiteral("```rust\n"))) << clipboard()->text().toStdString();
}

} // namespace
