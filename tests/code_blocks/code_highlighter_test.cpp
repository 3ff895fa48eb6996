// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_highlighter.h"
#include "code_blocks/code_language_registry.h"

#include <KSyntaxHighlighting/Definition>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// Checks that code is coloured by language, both in one go and incrementally. The one-shot
// functions turn code into a tree of classed leaves and then into colour spans, and their output
// is the reference for CodeBlockHighlightState, which keeps results between edits and redoes only
// the lines that need it. Spans count UTF-16 units and include their end offset. Language words
// are resolved through a shared registry that is read under its mutex, and the last test
// highlights from several threads at once.
constexpr quint32 kKeywordColor = 0xFF9B2393;
constexpr quint32 kStringColor = 0xFF1C6C00;
constexpr quint32 kCommentColor = 0xFF707070;
constexpr quint32 kNumberColor = 0xFF1C00CF;

// Both ends are inclusive: "var" at the start of the code is 0 to 2, and a single character has
// equal start and end.
AttributionSpan colorSpan(quint32 argb, int start, int end)
{
    return {Attribution::color(argb), start, end};
}

// Joins the leaf texts depth first, left to right. Comparing the result with the source shows that
// the tree neither drops, repeats nor reorders a character. A list without children gives an empty
// string.
QString concatenatedLeaves(const HighlightNode &node)
{
    if (node.isLeaf)
        return node.text;
    QString text;
    for (const HighlightNode &child : node.children)
        text += concatenatedLeaves(child);
    return text;
}

QString definitionNameFor(const QString &word)
{
    CodeLanguageRegistry &registry = CodeLanguageRegistry::shared();
    // The lock is held until the function returns, so the name is also read from the definition
    // under it; the returned string is built before the guard is released.
    std::lock_guard lock(registry.mutex());
    const KSyntaxHighlighting::Definition definition = registry.definitionFor(word);
    return definition.isValid() ? definition.name() : QString();
}

/// The colour of every UTF-16 unit of `text`, 0 for none: a form in which a
/// failing comparison shows where the colours differ.
QVector<quint32> colorsByOffset(const StyledText &text)
{
    // Sized by UTF-16 units, the same measure spans use, so a character outside the basic plane
    // takes two slots.
    QVector<quint32> colors(text.length(), 0);
    for (const AttributionSpan &span : text.spans()) {
        // The end is inclusive, so a span from 0 to 2 fills three slots. Each span is read as a
        // colour, so pass only text that comes from the highlighter; a span with another style has
        // no place here.
        for (int i = span.start; i <= span.end; ++i)
            colors[i] = span.attribution.argb();
    }
    return colors;
}

} // namespace

TEST(CodeHighlighterTest, JavaScriptKeywordAndNumberGetTheirColours)
{
    const StyledText result = highlightCode(QStringLiteral("var x = 1;"), QStringLiteral("js"));
    EXPECT_EQ(result.text(), QStringLiteral("var x = 1;"));
    // The list must match exactly: the keyword covers 0 to 2 and the digit sits at 8, while the
    // name, the operator and the semicolon get no span at all.
    EXPECT_EQ(result.spans(), (QVector<AttributionSpan>{colorSpan(kKeywordColor, 0, 2), colorSpan(kNumberColor, 8, 8)}))
        << qPrintable(result.toDebugString());
}

TEST(CodeHighlighterTest, EveryKindOfWordADefinitionColoursGetsAColour)
{
    // Python's definition gives "import" and "from" the Import style and
    // "True" a Variable one; both used to stay the text colour.
    const QString code = QStringLiteral("from os import path\nflag = True\n");
    const QVector<quint32> colors = colorsByOffset(highlightCode(code, QStringLiteral("python")));
    for (const QString &word : {QStringLiteral("from"), QStringLiteral("import"), QStringLiteral("True")}) {
        // The first occurrence is the one meant: "from" starts at 0, "import" at 8 and "True" at
        // 27, on the second line.
        const int at = int(code.indexOf(word));
        for (int i = at; i < at + word.size(); ++i)
            EXPECT_NE(colors[i], 0u) << qPrintable(word);
    }
    EXPECT_EQ(colors[int(code.indexOf(QStringLiteral("import")))], kKeywordColor);
}

TEST(CodeHighlighterTest, EmptyOrUnknownLanguageLeavesCodeUnstyled)
{
    const QString code = QStringLiteral("var x = 1; // \"quoted\"\nint main() { return 0; }");
    // Covers a null word, an empty one, an unknown one, blanks, a file name pattern and non-ASCII
    // letters. None of them may select a definition, and the pattern must not be taken for
    // JavaScript.
    for (const QString &language : {QString(), QStringLiteral(""), QStringLiteral("no-such-language"),
                                    QStringLiteral("   "), QStringLiteral("*.js"), QStringLiteral("\u00e9\u00e9")}) {
        const StyledText result = highlightCode(code, language);
        EXPECT_EQ(result, StyledText(code)) << qPrintable(language);
        // A fresh state per word, so the result can't come from lines kept for the word before.
        CodeBlockHighlightState state;
        EXPECT_EQ(state.update(code, language), StyledText(code)) << qPrintable(language);
    }
    // Without a definition the tree must still carry the whole code, or text would be lost on the
    // way.
    EXPECT_EQ(concatenatedLeaves(highlightTree(code, QStringLiteral("no-such-language"))), code);
}

TEST(CodeHighlighterTest, LanguageWordsResolveRegardlessOfCase)
{
    // The right side is the definition's own name, which may differ from the word: "ini" gives
    // "INI Files". Note that "sh" resolves to Bash while "zsh" has a definition of its own.
    const std::pair<const char *, const char *> cases[] = {
        {"js", "JavaScript"},
        {"JavaScript", "JavaScript"},
        {"JS", "JavaScript"},
        {"ts", "TypeScript"},
        {"py", "Python"},
        {"PYTHON", "Python"},
        {"sh", "Bash"},
        {"bash", "Bash"},
        {"zsh", "Zsh"},
        {"yml", "YAML"},
        {"yaml", "YAML"},
        {"c++", "C++"},
        {"cpp", "C++"},
        {"CPP", "C++"},
        {"cs", "C#"},
        {"rb", "Ruby"},
        {"rs", "Rust"},
        {"kt", "Kotlin"},
        {"md", "Markdown"},
        {"json", "JSON"},
        {"html", "HTML"},
        {"xml", "XML"},
        {"sql", "SQL"},
        {"go", "Go"},
        {"swift", "Swift"},
        {"java", "Java"},
        {"diff", "Diff"},
        {"dockerfile", "Dockerfile"},
        {"Dockerfile", "Dockerfile"},
        {"toml", "TOML"},
        {"ini", "INI Files"},
        {"c", "C"},
        {"hpp", "C++"},
        {"markdown", "Markdown"},
        {"jsx", "JavaScript React (JSX)"},
    };
    for (const auto &[word, name] : cases)
        EXPECT_EQ(definitionNameFor(QString::fromUtf8(word)), QString::fromUtf8(name)) << word;
    EXPECT_EQ(definitionNameFor(QStringLiteral("no-such-language")), QString());

    const StyledText python = highlightCode(QStringLiteral("return 1"), QStringLiteral("PY"));
    // Offsets 0 to 5 are the six letters of "return"; the upper-case "PY" has to reach the
    // highlighter as well as the registry.
    EXPECT_TRUE(python.hasAttributionThroughout(Attribution::color(kKeywordColor), 0, 5))
        << qPrintable(python.toDebugString());
}

TEST(CodeHighlighterTest, ColoursFollowClassesInheritedThroughTheTree)
{
    // A leaf takes its own class, else its nearest classed ancestor's; empty
    // leaves get no span; unclassed and unknown classes get no colour but
    // still advance the offset.
    const HighlightNode tree = HighlightNode::list(
        {HighlightNode::leaf(QStringLiteral("ab")),
         HighlightNode::list({HighlightNode::leaf(QStringLiteral("cd")), HighlightNode::leaf(QString()),
                              HighlightNode::leaf(QStringLiteral("e"), QStringLiteral("string")),
                              HighlightNode::list({HighlightNode::leaf(QStringLiteral("f"))}, QStringLiteral("meta"))},
                             QStringLiteral("comment")),
         HighlightNode::leaf(QStringLiteral("g"), QStringLiteral("number"))});
    // The second argument is the offset of the first leaf. From 10, "ab" takes 10 and 11, "cd" 12
    // and 13, "e" 14, "f" 15 and "g" 16. "f" gets no colour because its nearest class is "meta",
    // even though a "comment" list lies further out.
    EXPECT_EQ(highlightSpans(tree, 10),
              (QVector<AttributionSpan>{colorSpan(kCommentColor, 12, 13), colorSpan(kStringColor, 14, 14),
                                        colorSpan(kNumberColor, 16, 16)}));
}

TEST(CodeHighlighterTest, TreeSpellsTheCodeAndSpansStayInsideIt)
{
    // The sources aim at places where text gets lost or offsets slip: constructs that span lines,
    // an unterminated string, a carriage return before a line feed, trailing empty lines, an emoji
    // that takes two UTF-16 units, and code that is empty or just a line break.
    const std::pair<const char *, const char *> cases[] = {
        {"cpp", "#include <x>\n/* open comment\nstill */ int main() {\n\treturn 0x1F + 1.5; // done\n}\n"},
        {"py", "def f(a):\n    '''doc\n    string'''\n    return None  # c\n"},
        {"js", "const s = `template ${x}\nline`; let re = /a+b/g;\r\nfoo(\"unterminated"},
        {"json", "{\"a\": [1, 2.5, true, null], \"b\": \"\\u00e9\"}"},
        {"html", "<p class=\"x\">hi</p><script>var a = 1;</script>\n<!-- c -->"},
        {"sql", "SELECT * FROM t WHERE name = 'x' -- c\n"},
        {"md", "# Title\n\n* item with `code`\n"},
        {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new"},
        {"rust", "fn main() { let s = \"\xF0\x9F\x98\x80 emoji\"; }\n\n\n"},
        {"bash", "echo \"$HOME\" <<EOF\nheredoc\nEOF\n"},
        {"cpp", ""},
        {"cpp", "\n"},
    };
    for (const auto &[language, source] : cases) {
        const QString code = QString::fromUtf8(source);
        EXPECT_EQ(concatenatedLeaves(highlightTree(code, QString::fromUtf8(language))), code) << language;
        const StyledText result = highlightCode(code, QString::fromUtf8(language));
        EXPECT_EQ(result.text(), code) << language;
        for (const AttributionSpan &span : result.spans()) {
            EXPECT_TRUE(span.attribution.isColor()) << language;
            EXPECT_GE(span.start, 0) << language;
            EXPECT_LE(span.start, span.end) << language;
            // Strictly less, because the end is inclusive and the last valid offset is size - 1.
            // For empty code no span can pass these checks, so there must be none.
            EXPECT_LT(span.end, code.size()) << language;
        }
    }
}

TEST(CodeHighlighterTest, BlockCommentColoursFollowingLines)
{
    const QString code = QStringLiteral("/* a\nb */ int x;");
    const StyledText result = highlightCode(code, QStringLiteral("c++"));
    EXPECT_TRUE(result.hasAttributionThroughout(Attribution::color(kCommentColor), 0, 3));
    EXPECT_TRUE(result.hasAttributionThroughout(Attribution::color(kCommentColor), 5, 8));
    EXPECT_FALSE(result.hasAttributionAt(Attribution::color(kCommentColor), 4)) << "the line break";
    EXPECT_FALSE(result.hasAttributionWithin(Attribution::color(kCommentColor), 9, code.size() - 1));
}

TEST(CodeBlockHighlightStateTest, KeystrokeInLongBlockHighlightsOnlyItsLine)
{
    QStringList lines;
    // The lines are joined without a final line break, so the block has exactly 1000 lines and the
    // counts below are exact.
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("int value%1 = %1; // line").arg(i);
    QString code = lines.join(QLatin1Char('\n'));
    CodeBlockHighlightState state;
    state.update(code, QStringLiteral("cpp"));
    EXPECT_EQ(state.lastHighlightedLineCount(), 1000);

    const int middle = int(code.indexOf(QStringLiteral("value500"))) + 5;
    code.insert(middle, QLatin1Char('x'));
    EXPECT_EQ(state.update(code, QStringLiteral("cpp")), highlightCode(code, QStringLiteral("cpp")));
    // One line is enough because the state at its end is unchanged, so the lines after it keep
    // their results.
    EXPECT_EQ(state.lastHighlightedLineCount(), 1);

    // Opening a block comment changes the state at every following line end.
    code.insert(middle, QStringLiteral("/*"));
    EXPECT_EQ(state.update(code, QStringLiteral("cpp")), highlightCode(code, QStringLiteral("cpp")));
    EXPECT_EQ(state.lastHighlightedLineCount(), 500);

    // Unchanged code needs no highlighting; a new language starts afresh.
    state.update(code, QStringLiteral("cpp"));
    EXPECT_EQ(state.lastHighlightedLineCount(), 0);
    EXPECT_EQ(state.update(code, QStringLiteral("python")), highlightCode(code, QStringLiteral("python")));
    EXPECT_EQ(state.lastHighlightedLineCount(), 1000);
    // Dropping the language must also drop the colours kept from the Python pass.
    EXPECT_EQ(state.update(code, QString()), StyledText(code));
}

TEST(CodeBlockHighlightStateTest, RandomEditsMatchFullHighlighting)
{
    // Fragments chosen to open and close multi-line constructs (comments,
    // strings, here-documents, raw strings) so that edits move the states.
    const QStringList fragments = {
        QStringLiteral("\n"),      QStringLiteral("/*"),      QStringLiteral("*/"),     QStringLiteral("\""),
        QStringLiteral("'''"),     QStringLiteral("`"),       QStringLiteral("//"),     QStringLiteral("#"),
        QStringLiteral("{"),       QStringLiteral("}"),       QStringLiteral("x"),      QStringLiteral(" "),
        QStringLiteral("return"),  QStringLiteral("42"),      QStringLiteral("R\"("),   QStringLiteral(")\""),
        QStringLiteral("<<EOF\n"), QStringLiteral("\nEOF\n"), QStringLiteral("\\"),     QStringLiteral("<!--"),
        QStringLiteral("-->"),     QStringLiteral("\t"),      QStringLiteral("\u00e9"),
    };
    const char *languages[] = {"cpp", "python", "js", "bash", "html", "markdown", "rust"};

    // The fixed seed repeats the same edits on every run, so a reported edit number can be
    // reproduced. The generator is shared by all languages, so changing the list or an earlier
    // draw changes the edits of the languages that follow.
    std::mt19937 random(20260501);
    for (const char *languageName : languages) {
        const QString language = QString::fromUtf8(languageName);
        QString code = QStringLiteral("int main() {\n  /* a */ return \"s\";\n}\n\ndef f():\n  '''doc'''\n  pass\n");
        CodeBlockHighlightState state;
        // A second state recolours the block as the editor does: the text
        // carries its colours through each edit, shifted and cut by it, and
        // now and then a style the colouring must drop.
        CodeBlockHighlightState editorState;
        StyledText document(code);
        for (int edit = 0; edit < 400; ++edit) {
            // The + 1 lets an edit land at the very end, and keeps the divisor above zero when the
            // code has become empty.
            const int position = int(random() % (code.size() + 1));
            switch (random() % 4) {
            // Two of the four outcomes insert, so the code tends to grow and doesn't stay empty
            // for long.
            case 0:
            case 1: {
                const QString &fragment = fragments[int(random() % fragments.size())];
                code.insert(position, fragment);
                document.insertText(position, fragment);
                break;
            }
            case 2: {
                // The length, 0 to 11, may reach past the end. QString then removes what is there,
                // and the document must do likewise or the text comparison below fails. Unlike a
                // span, the range given to removeRange excludes its end.
                const int length = int(random() % 12);
                code.remove(position, length);
                document.removeRange(position, position + length);
                break;
            }
            default: {
                // Splitting a surrogate pair is possible here and must not matter.
                const int length = int(random() % 6);
                const QString &fragment = fragments[int(random() % fragments.size())];
                code.replace(position, length, fragment);
                // The document has no single replace step here, so it removes first and then
                // inserts at the same position, which gives the text that replace() gives.
                document.removeRange(position, position + length);
                document.insertText(position, fragment);
                break;
            }
            }
            // Keeps the cost of highlighting the full code after every edit bounded. Both copies
            // are cut at the same unit so that they stay equal; the cut is itself one more edit
            // for the states to follow.
            if (code.size() > 4000) {
                code.truncate(2000);
                document = document.copyText(0, 2000);
            }
            // The range can start below zero or end past the text when the position is near an
            // edge. Bold that lands in the text makes the document differ from the highlighter's
            // output, so recolor has to return a replacement.
            if (random() % 10 == 0)
                document.addAttribution(Attribution::bold(), position - 3, position + 3);
            const StyledText incremental = state.update(code, language);
            const StyledText full = highlightCode(code, language);
            ASSERT_EQ(incremental.text(), full.text());
            // Compared by offset first because a failure then shows where the colours part. The
            // full comparison after it also catches what offsets hide, such as one span split into
            // two neighbours of the same colour.
            ASSERT_EQ(colorsByOffset(incremental), colorsByOffset(full))
                << languageName << " after edit " << edit << ":\n"
                << qPrintable(code);
            ASSERT_EQ(incremental, full) << languageName << " after edit " << edit;

            ASSERT_EQ(document.text(), code);
            const std::optional<StyledText> recolored = editorState.recolor(document, language);
            // No value means that the document already has the right colours. Both directions are
            // checked: a needless replacement fails just as a missing one does.
            if (document == full) {
                ASSERT_FALSE(recolored.has_value()) << languageName << " after edit " << edit;
            } else {
                ASSERT_TRUE(recolored.has_value()) << languageName << " after edit " << edit;
                ASSERT_EQ(colorsByOffset(*recolored), colorsByOffset(full))
                    << languageName << " after edit " << edit << ":\n"
                    << qPrintable(code);
                ASSERT_EQ(*recolored, full) << languageName << " after edit " << edit;
                // The next edit starts from the recoloured text, so it shifts and cuts real
                // colours, as the comment on the second state describes.
                document = *recolored;
            }
        }
    }
}

TEST(CodeHighlighterTest, WorkerThreadsHighlightAlongsideEachOther)
{
    // Definitions load their rules lazily into shared data on first use, so
    // use languages no other test touches and start them all at once.
    const std::pair<const char *, const char *> cases[] = {
        {"kotlin", "fun main() { val x = 1 /* c */ }"},
        {"swift", "let s = \"x\" // c"},
        {"go", "func f() int { return 0x1F }"},
        {"toml", "[a]\nb = \"c\" # d"},
    };
    // Sized before any thread starts: each thread writes just its own element, and the vector
    // never reallocates under them. With 4 cases there are 12 threads, three for each language, so
    // first use of the same definition can collide.
    std::vector<StyledText> results(std::size(cases) * 3);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            const auto &[language, code] = cases[i % std::size(cases)];
            results[i] = highlightCode(QString::fromUtf8(code), QString::fromUtf8(language));
        });
    }
    // All threads must be joined before the results are read, and before the vector of threads is
    // destroyed, since destroying a joinable thread ends the program.
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < results.size(); ++i) {
        const auto &[language, code] = cases[i % std::size(cases)];
        EXPECT_EQ(results[i], highlightCode(QString::fromUtf8(code), QString::fromUtf8(language))) << language;
        // Without this, two equally uncoloured results would pass the comparison.
        EXPECT_TRUE(results[i].hasSpans()) << language;
    }
}
