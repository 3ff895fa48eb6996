// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/controller_test_support.h"
#include "code_blocks/code_block_component.h"
#include "components/md_blockquote_component.h"
#include "components/md_heading_hairline_component.h"
#include "components/md_inline_code_component.h"
#include "components/md_list_item_bullet_component.h"
#include "controller/editor_controller.h"
#include "markdown/markdown_reader.h"
#include "setup/editor_setup.h"
#include "theme/editor_stylesheet.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

// Order matters here: build() takes the first builder that offers a view model and the first that
// makes a component from it. The editor's own builders therefore stand before the framework's
// defaults, which could otherwise claim the same blocks.
QVector<ComponentBuilderPtr> builders(const EditorPalette &palette)
{
    QVector<ComponentBuilderPtr> list;
    list << std::make_shared<CodeBlockComponentBuilder>() << std::make_shared<MdInlineCodeComponentBuilder>(palette)
         << std::make_shared<MdListItemBulletFixComponentBuilder>()
         << std::make_shared<MdBlockquoteComponentBuilder>(palette)
         << std::make_shared<MdHeadingHairlineComponentBuilder>(palette) << std::make_shared<TaskComponentBuilder>();
    return list + defaultComponentBuilders();
}

/// The component the builders make for block `index`, laid out at 700.
std::unique_ptr<BlockComponent> build(const EditorDocument &document, int index, EditPipeline *editor = nullptr)
{
    // Static, because components are given a pointer to the sheet and outlive this call. The tests
    // measure from the same 48 that is passed here; the quote bar, for example, is looked for at x
    // = 48 + 2.
    static const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48);
    const QVector<ComponentBuilderPtr> list = builders(EditorPalette::light());
    const BlockPtr block = document.blockAt(index);
    // A block's styles can depend on the block before it, so that one is passed along, or null for
    // the first block.
    const Styles styles = sheet.stylesFor(*block, index > 0 ? document.blockAt(index - 1).get() : nullptr);
    const ViewModelContext context{document, index, styles, sheet, [](int) { return 1; }};
    // Works in two steps. The first builder that returns a view model settles how the block is
    // seen, and then the whole list is asked again for a component, since the builder that makes
    // it need not be the one that made the view model.
    for (const ComponentBuilderPtr &builder : list) {
        const ViewModelPtr viewModel = builder->createViewModel(*block, context);
        if (!viewModel)
            continue;
        for (const ComponentBuilderPtr &componentBuilder : list) {
            if (auto component = componentBuilder->createComponent(*viewModel, ComponentContext{editor, &sheet})) {
                // As the view's layout cache does: blocks inside quotes and
                // list items stand in their containers.
                component = ContainedComponent::wrapIfContained(std::move(component), viewModel->styles);
                // The tests read heights, rectangles and caret positions straight away, so the
                // component is laid out before it is handed over.
                component->layout(700);
                return component;
            }
        }
        // Once a view model is chosen, later builders get no chance to offer another; if no
        // component fits it, the result is null.
        return nullptr;
    }
    return nullptr;
}

EditorDocument documentOf(const QString &markdown)
{
    return markdownToDocument(markdown);
}

} // namespace

TEST(MdBlockComponentsTest, CodeBlockShowsItsLanguageAndChangesItThroughTheEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.md"));
    writeFile(path, "```lua\nprint(1)\n```\n\n```python\nx = 1\n```");
    auto controller = createEditorController();
    run(controller->openFile(path));

    // Only this component gets the editor, because pressing its control has to change the
    // document. The Python block below is just read and is built without one.
    auto lua = build(controller->document(), 0, &controller->editor());
    auto *code = dynamic_cast<CodeBlockComponent *>(lua.get());
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->languageLabel(), QStringLiteral("lua")) << "a code outside the menu shows as written";
    // At a width of 700 the control must end by x = 700 - 48 - 8 = 644; the 0.01 allows for
    // rounding.
    EXPECT_TRUE(code->languageControlRect().right() <= code->width() - 48 - 8 + 0.01);
    EXPECT_EQ(code->cursorShapeAt(code->languageControlRect().center()), Qt::PointingHandCursor);
    EXPECT_EQ(dynamic_cast<CodeBlockComponent *>(build(controller->document(), 1).get())->languageLabel(),
              QStringLiteral("Python"));

    // The control's menu, answered here: "Plain text" removes the language.
    CodeBlockComponent::setLanguageMenu([](const QString &current) {
        EXPECT_EQ(current, QStringLiteral("lua"));
        // An optional that holds an empty string, not an empty optional: a choice was made, and it
        // is "no language". The lambda's return type is deduced from this line, so the optional is
        // spelled out.
        return std::optional<QString>(QString());
    });
    EXPECT_TRUE(code->handlePress(code->languageControlRect().center(), Qt::LeftButton, Qt::NoModifier));
    // The menu is set on the class, not on this component, so it would stay in place for later
    // tests if it were not cleared.
    CodeBlockComponent::setLanguageMenu({});
    EXPECT_TRUE(markdownOf(*controller).startsWith(QStringLiteral("```\nprint(1)\n```")))
        << markdownOf(*controller).toStdString();
    EXPECT_FALSE(code->handlePress(QPointF(60, 40), Qt::LeftButton, Qt::NoModifier)) << "the box takes no clicks";
    // Comes after the last press, as the component works on this controller's editor.
    controller->dispose();
}

TEST(MdBlockComponentsTest, InlineCodeBoxesLeaveNoRoomBeforeAFullStop)
{
    const EditorDocument document = documentOf(QStringLiteral("Run `make`.\n\nRun `make` now"));
    const auto boxesOf = [&](int index) {
        auto component = build(document, index);
        auto *paragraph = dynamic_cast<WithInlineCodeBoxes<ParagraphComponent> *>(component.get());
        // An EXPECT, because ASSERT can only be used in a function that returns nothing; hence the
        // null check on paragraph further down.
        EXPECT_NE(paragraph, nullptr);
        const auto *text = dynamic_cast<TextBlockComponent *>(component.get());
        // Offsets count the text without its backticks: in "Run make." the word "make" runs from 4
        // to 8.
        const QVector<QRectF> lines = text->textLayout().rectsForRange(4, 8);
        QVector<QRectF> boxes = paragraph ? paragraph->codeBoxes() : QVector<QRectF>();
        // The line rectangles are relative to the text, so they are moved by the text's origin
        // before they are compared with the boxes. Both are returned by value, since the component
        // goes away with this call.
        return std::make_pair(boxes, lines.value(0).translated(text->textOrigin()));
    };
    const auto [beforeStop, line] = boxesOf(0);
    ASSERT_EQ(beforeStop.size(), 1);
    EXPECT_DOUBLE_EQ(beforeStop[0].right(), line.right());
    EXPECT_DOUBLE_EQ(beforeStop[0].left(), line.left() - 1.5);
    EXPECT_DOUBLE_EQ(beforeStop[0].top(), line.top() + 1);
    const auto [elsewhere, line2] = boxesOf(1);
    ASSERT_EQ(elsewhere.size(), 1);
    EXPECT_DOUBLE_EQ(elsewhere[0].right(), line2.right() + 1.5);
}

TEST(MdBlockComponentsTest, EachBlockKindGetsItsComponent)
{
    // Gives eight blocks, 0 to 7, in the order written; the indices below count on that.
    const EditorDocument document = documentOf(QStringLiteral(
        "# Title\n\n## Part `two`\n\n> quoted\n\n> quoted `code`\n\n### Small\n\n- item\n\n1. first\n\n- [ ] task"));
    EXPECT_NE(dynamic_cast<MdHeadingHairlineComponent *>(build(document, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<WithInlineCodeBoxes<MdHeadingHairlineComponent> *>(build(document, 1).get()), nullptr)
        << "a level-2 heading with inline code keeps its hairline";
    EXPECT_NE(dynamic_cast<MdBlockquoteComponent *>(build(document, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<WithInlineCodeBoxes<MdBlockquoteComponent> *>(build(document, 3).get()), nullptr);
    auto small = build(document, 4);
    // This check is needed beside the next one, because a cast to ParagraphComponent would also
    // succeed for any class derived from it.
    EXPECT_EQ(dynamic_cast<MdHeadingHairlineComponent *>(small.get()), nullptr);
    EXPECT_NE(dynamic_cast<ParagraphComponent *>(small.get()), nullptr);
    EXPECT_NE(dynamic_cast<MdListItemBulletComponent *>(build(document, 5).get()), nullptr);
    auto ordered = build(document, 6);
    EXPECT_EQ(dynamic_cast<MdListItemBulletComponent *>(ordered.get()), nullptr)
        << "numbered items are the framework's";
    EXPECT_NE(dynamic_cast<ListItemComponent *>(ordered.get()), nullptr);
    EXPECT_NE(dynamic_cast<TaskComponent *>(build(document, 7).get()), nullptr);
}

TEST(MdBlockComponentsTest, HairlineAndQuoteBarAreDrawnInThePaletteColours)
{
    const EditorDocument document = documentOf(QStringLiteral("# Title\n\n> quoted"));
    const EditorPalette &palette = EditorPalette::light();
    for (int index : {0, 1}) {
        auto component = build(document, index);
        // The height is cut to a whole number, so one row is added to keep a fractional last row
        // inside the image.
        QImage image(700, int(component->height()) + 1, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        component->paint(painter, PaintContext{});
        // Painting has to be finished before pixels are read from the image.
        painter.end();
        if (index == 0) {
            // The cast is unchecked and relies on block 0 being the level-1 heading.
            const QRectF line = static_cast<MdHeadingHairlineComponent *>(component.get())->hairlineRect();
            EXPECT_EQ(image.pixelColor(QPoint(350, int(line.top()))), palette.headingHairline);
            EXPECT_LE(line.bottom(), component->height());
        } else {
            const auto *text = static_cast<TextBlockComponent *>(component.get());
            // A point inside the bar: 2 to the right of its left edge and 4 below the top of the
            // text.
            const QPointF bar(48 + 2, text->textOrigin().y() + 4);
            EXPECT_EQ(image.pixelColor(bar.toPoint()), palette.blockquoteBar);
            EXPECT_GE(text->textOrigin().x(), 48 + kBlockquoteBarWidth);
        }
    }
}

// A heading inside a quote has the quote's bar beside it and its text where
// the quote's text starts; a paragraph continuing a list item starts where
// the item's text does.
TEST(MdBlockComponentsTest, BlocksInsideContainersLineUpWithThem)
{
    // The blocks are 0 the quoted heading, 1 the quoted paragraph, 2 the list item, 3 its
    // continuation and 4 the paragraph after the list.
    const EditorDocument document =
        documentOf(QStringLiteral("> # Title\n>\n> quoted\n\n1. step\n\n   more of the step\n\nafter"));
    ASSERT_EQ(document.blockCount(), 5);
    // Asks for the caret through BlockComponent, so it also works for blocks wrapped in a
    // ContainedComponent, which need not be text components themselves.
    const auto textX = [&](int index) { return build(document, index)->caretRect(NodePosition::text(0)).x(); };
    EXPECT_DOUBLE_EQ(textX(0), textX(1));
    EXPECT_DOUBLE_EQ(textX(3), textX(2));
    // Without this, the equality above would also hold if neither block were indented.
    EXPECT_GT(textX(3), textX(4));

    auto heading = build(document, 0);
    QImage image(700, int(heading->height()) + 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    heading->paint(painter, PaintContext{});
    painter.end();
    // The bar runs the heading's full height, so that it joins the bar of
    // the quoted paragraph below.
    for (const int y : {1, int(heading->height()) / 2, int(heading->height()) - 1})
        EXPECT_EQ(image.pixelColor(48 + 2, y), EditorPalette::light().blockquoteBar) << y;
    // Left of 48 the page stays white, so the bar does not spill into the margin.
    EXPECT_EQ(image.pixelColor(40, int(heading->height()) / 2), QColor(Qt::white));
}

TEST(MdBlockComponentsTest, BulletTakesNoDecorationFromALinkedFirstWord)
{
    const EditorDocument document = documentOf(QStringLiteral("- [link](https://example.com) after\n- ~~struck~~"));
    for (int index : {0, 1}) {
        auto component = build(document, index);
        auto *item = dynamic_cast<MdListItemBulletComponent *>(component.get());
        ASSERT_NE(item, nullptr);
        // The first item opens with a link and the second with struck text, so each of the two
        // flags has an item that could wrongly turn it on.
        EXPECT_EQ(item->bulletStyle().underline, false);
        EXPECT_EQ(item->bulletStyle().strikethrough, false);
    }
    // Colour is treated differently from decoration: the bullet does take the link's colour.
    auto linked = build(document, 0);
    EXPECT_EQ(static_cast<MdListItemBulletComponent *>(linked.get())->bulletStyle().color, EditorPalette::light().link);
}

namespace {

/// The columns of the dark pixels a component paints left of its text on
/// its first line: where its marker starts and ends.
std::pair<int, int> markerColumns(const BlockComponent &component)
{
    // A cast to a reference throws when the type does not match, so a component without text ends
    // the test instead of giving a null pointer.
    const auto &text = dynamic_cast<const TextBlockComponent &>(component);
    QImage image(int(component.width()), int(component.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        component.paint(painter, PaintContext{});
    }
    // Both stay -1 if no dark pixel is found.
    int first = -1;
    int last = -1;
    const QRectF line = text.caretRect(NodePosition::text(0));
    for (int x = 0; x < int(text.textOrigin().x()); ++x) {
        for (int y = int(line.top()); y < int(line.bottom()) && y < image.height(); ++y) {
            // Only pixels with a grey value under 160 count, which leaves out the pale fringe of
            // smoothed edges. One such pixel is enough for its column, so the scan moves on; dark
            // columns 50 to 54 give {50, 54}.
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Bullets, numbers and checkboxes start on one edge, the items' text on one
// column, and a bullet keeps its size whatever the item's first word is.
TEST(MdBlockComponentsTest, ListMarkersShareOneEdgeAndTheirTextOneColumn)
{
    const EditorDocument document =
        documentOf(QStringLiteral("- plain\n- `code` first\n\n1. one\n2. two\n\n- [ ] task\n\nParagraph"));
    const int count = document.blockCount();
    ASSERT_EQ(count, 6);
    // The component is a temporary that is gone after this line, so only the number is kept.
    const qreal paragraphLeft = static_cast<TextBlockComponent &>(*build(document, count - 1)).textOrigin().x();
    std::optional<qreal> textColumn;
    for (int index = 0; index < count - 1; ++index) {
        auto component = build(document, index);
        const auto *text = dynamic_cast<const TextBlockComponent *>(component.get());
        ASSERT_NE(text, nullptr) << index;
        // The first item sets the column and the others are held to it, so the test needs no fixed
        // position.
        if (!textColumn)
            textColumn = text->textOrigin().x();
        EXPECT_DOUBLE_EQ(text->textOrigin().x(), *textColumn) << "block " << index;
        const auto [first, last] = markerColumns(*component);
        // Also catches a marker that was not painted: its columns would be -1, which the check
        // below would accept.
        EXPECT_NEAR(first, paragraphLeft, 2) << "block " << index << ": markers start where paragraphs do";
        EXPECT_LT(last, *textColumn) << "block " << index;
    }
    // Widths are compared, not positions: equal widths mean that the code's font did not change
    // the bullet's size.
    const auto plain = markerColumns(*build(document, 0));
    const auto code = markerColumns(*build(document, 1));
    EXPECT_EQ(plain.second - plain.first, code.second - code.first) << "an item opening with code keeps its bullet";
}

// A selection is filled over the code boxes; a selected chip keeps an
// outline, so the code's extent still shows.
TEST(MdBlockComponentsTest, SelectedInlineCodeKeepsItsChipOutline)
{
    const EditorDocument document = documentOf(QStringLiteral("Run `make` now"));
    auto component = build(document, 0);
    auto *paragraph = dynamic_cast<WithInlineCodeBoxes<ParagraphComponent> *>(component.get());
    ASSERT_NE(paragraph, nullptr);
    const QRectF box = paragraph->codeBoxes().value(0);
    // In the dark appearance selected text turns dark, and so does the outline.
    for (const EditorPalette *palette : {&EditorPalette::light(), &EditorPalette::dark()}) {
        QImage image(int(component->width()), int(component->height()), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintContext context;
        context.selection = SelectionPart{NodePosition::text(0), NodePosition::text(14)};
        // The component was built with the light palette and is painted twice; the dark colours
        // reach it only through this context.
        context.selectionColor = palette->selection;
        context.selectedTextColor = palette->selectedText;
        component->paint(painter, context);
        painter.end();
        // Half way up the box's left edge, which lies 1.5 left of the code's text, so the sample
        // meets the outline and not a letter.
        const QColor edge = image.pixelColor(int(box.left()), int(box.center().y()));
        // The edge must be more than 16 grey levels darker than the selection; with a selection at
        // 200, for example, 183 passes and 184 does not.
        EXPECT_LT(qGray(edge.rgb()), qGray(palette->selection.rgb()) - 16) << "the outline shows on the selection";
    }
}
