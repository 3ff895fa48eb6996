// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_component.h"

#include "code_blocks/code_block_editing.h"
#include "code_blocks/code_block_languages.h"
#include "framework/edit/edit_pipeline.h"
#include "theme/editor_stylesheet.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace nobrel::editor {

using framework::PaintContext;

namespace {

// Room inside the box around the code; the top leaves space for the control.
constexpr qreal kInnerLeft = 12;
constexpr qreal kInnerRight = 12;
// Must stay tall enough for languageControlRect(), which starts 4 below the top of the box, or the
// label would run into the first line of code.
constexpr qreal kInnerTop = 28;
constexpr qreal kInnerBottom = 12;
/// The language label's colour when the stylesheet gives none.
const QColor kControlColour(0x70, 0x70, 0x70);
// Part of both the measured and the painted label, so the control's width includes it.
const QString kArrow = QStringLiteral(" \u25BE");

// Used for measuring in languageControlRect() and for drawing in paint(); with different fonts the
// clickable area would no longer match the text.
QFont controlFont()
{
    QFont font;
    font.setPointSizeF(11);
    return font;
}

// Shows the menu at the mouse pointer and blocks until it closes. Returns the chosen language
// code, or nothing when the menu is dismissed.
std::optional<QString> showLanguageMenu(const QString &currentCode)
{
    const std::unique_ptr<QMenu> menu = buildCodeLanguageMenu(currentCode);
    const QAction *chosen = menu->exec(QCursor::pos());
    // An entry without data, such as the filter row, does not count as a choice.
    if (chosen && chosen->data().isValid())
        return chosen->data().toString();
    // Set by the filter's Enter key, which closes the menu without activating an action, so exec()
    // does not report that choice. It has to be read while the menu still exists.
    if (const QVariant typed = menu->property("chosenCode"); typed.isValid())
        return typed.toString();
    return std::nullopt;
}

// One menu function shared by all code blocks, created on first use. It is returned by reference
// so that setLanguageMenu() can replace it.
CodeBlockComponent::LanguageMenu &languageMenu()
{
    static CodeBlockComponent::LanguageMenu menu = showLanguageMenu;
    return menu;
}

} // namespace

// The caller owns the menu; the filter and the entries are children of it and go with it.
std::unique_ptr<QMenu> buildCodeLanguageMenu(const QString &currentCode)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("code-language-menu"));
    // Three hundred languages do not fit a screen: the menu scrolls, and the
    // filter finds one by typing.
    menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    auto *filter = new QLineEdit(menu.get());
    filter->setObjectName(QStringLiteral("code-language-filter"));
    filter->setPlaceholderText(QStringLiteral("Filter"));
    filter->setClearButtonEnabled(true);
    auto *filterAction = new QWidgetAction(menu.get());
    filterAction->setDefaultWidget(filter);
    menu->addAction(filterAction);

    const QVector<CodeBlockLanguage> &languages = codeBlockMenuLanguages();
    const int common = commonCodeBlockLanguageCount();
    // Holds the language entries only, so the filter row can never hide itself while the user
    // types.
    QList<QAction *> entries;
    QAction *separator = nullptr;
    bool ticked = false;
    for (int i = 0; i < languages.size(); ++i) {
        // Splits the common languages from the rest: with a count of 5, entries 0 to 4 stand above
        // the line. If the count is not below the list size, no separator is made and the pointer
        // stays null.
        if (i == common)
            separator = menu->addSeparator();
        QAction *action = menu->addAction(languages[i].name);
        action->setData(languages[i].code);
        action->setCheckable(true);
        // One tick: the first entry of the block's language.
        if (!ticked && isSameCodeLanguage(currentCode, languages[i].code)) {
            action->setChecked(true);
            ticked = true;
        }
        entries.append(action);
    }
    QMenu *raw = menu.get();
    // Matches the trimmed text against both name and code, ignoring case, so " PY " keeps each
    // entry with "py" in either. The separator shows only while the filter is empty, as filtered
    // results form one list.
    QObject::connect(filter, &QLineEdit::textChanged, raw, [entries, separator](const QString &text) {
        const QString wanted = text.trimmed();
        for (QAction *action : entries) {
            action->setVisible(wanted.isEmpty() || action->text().contains(wanted, Qt::CaseInsensitive)
                               || action->data().toString().contains(wanted, Qt::CaseInsensitive));
        }
        if (separator)
            separator->setVisible(wanted.isEmpty());
    });
    // Enter takes the first entry still visible, in menu order. With no match, no choice is
    // recorded.
    QObject::connect(filter, &QLineEdit::returnPressed, raw, [raw, entries] {
        for (QAction *action : entries) {
            if (action->isVisible()) {
                // exec() answers only actions it activated itself.
                raw->setProperty("chosenCode", action->data());
                raw->close();
                return;
            }
        }
    });
    // Puts the keyboard focus in the filter as the menu opens, so typing works without a click.
    QObject::connect(raw, &QMenu::aboutToShow, filter, [filter] { filter->setFocus(); });
    return menu;
}

// Each field this class adds has to be compared here; one left out would make two view models that
// differ only in it count as equal.
bool CodeBlockComponentViewModel::equals(const framework::ViewModel &other) const
{
    const auto *o = other.as<CodeBlockComponentViewModel>();
    return o && ParagraphViewModel::equals(other) && codeLanguage == o->codeLanguage
           && backgroundColor == o->backgroundColor && borderRadius == o->borderRadius && borderColor == o->borderColor;
}

// Copies what painting needs out of the view model. A missing radius becomes 0, which gives square
// corners, and a missing label colour becomes kControlColour.
CodeBlockComponent::CodeBlockComponent(const CodeBlockComponentViewModel &viewModel,
                                       const framework::ComponentContext &context)
    : TextBlockComponent(viewModel, context), m_blockId(viewModel.blockId), m_codeLanguage(viewModel.codeLanguage),
      m_fill(viewModel.backgroundColor), m_border(viewModel.borderColor), m_radius(viewModel.borderRadius.value_or(0)),
      m_labelColour(viewModel.styles.color(EditorStyleKeys::codeLanguageLabelColor).value_or(kControlColour))
{
    // The box is drawn here, with its own inner room, not by the base class.
    m_backgroundColor.reset();
}

// An empty function restores the built-in menu. The setting applies to every code block, not to a
// single component.
void CodeBlockComponent::setLanguageMenu(LanguageMenu menu)
{
    languageMenu() = menu ? std::move(menu) : LanguageMenu(showLanguageMenu);
}

// Centres the box in the padded width and lays the text out inside it. With width 800, side
// padding 24 and a maximum of 640, 752 is available, the box starts at 24 + 56 = 80 and the text
// gets 640 - 24 = 616.
qreal CodeBlockComponent::layout(qreal width)
{
    // The lower limit of 1 here and for the text keeps widths positive when the padding or inner
    // room exceeds the space given.
    const qreal available = std::max<qreal>(1, width - m_padding.leftOr0() - m_padding.rightOr0());
    const qreal boxWidth = std::min(available, m_maxWidth);
    const qreal x0 = m_padding.leftOr0() + (available - boxWidth) / 2;
    const qreal textHeight = m_text.layout(std::max<qreal>(1, boxWidth - kInnerLeft - kInnerRight));
    // Also the base for the language control's position, so that rectangle is right only after a
    // layout. A text height of 40 gives a box of 28 + 40 + 12 = 80.
    m_contentBox = QRectF(x0, m_padding.topOr0(), boxWidth, kInnerTop + textHeight + kInnerBottom);
    m_textOrigin = QPointF(x0 + kInnerLeft, m_padding.topOr0() + kInnerTop);
    const qreal height = m_padding.topOr0() + m_contentBox.height() + m_padding.bottomOr0();
    setSize(width, height);
    return height;
}

void CodeBlockComponent::paintBackground(QPainter &painter, const QRectF &contentBox) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_fill);
    // A fully transparent border means no pen at all, leaving just the fill.
    painter.setPen(m_border.alpha() > 0 ? QPen(m_border, 1) : QPen(Qt::NoPen));
    // A pen 1 wide is centred on the path, so moving the path in by half keeps the stroke inside
    // the box.
    const QRectF box = contentBox.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, m_radius, m_radius);
    painter.restore();
}

void CodeBlockComponent::paint(QPainter &painter, const PaintContext &context) const
{
    // The base class paints first, so the language label ends up on top.
    TextBlockComponent::paint(painter, context);
    painter.save();
    painter.setFont(controlFont());
    painter.setPen(m_labelColour);
    painter.drawText(languageControlRect(), Qt::AlignRight | Qt::AlignVCenter, languageLabel() + kArrow);
    painter.restore();
}

QString CodeBlockComponent::languageLabel() const
{
    return codeBlockLanguageName(m_codeLanguage);
}

// The one definition of the control's area, shared by painting, cursor shape and clicks. It is
// anchored to the right edge and grows to the left: with the box ending at 720 and a label 60
// wide, it runs from 648 to 712.
QRectF CodeBlockComponent::languageControlRect() const
{
    const QFontMetricsF metrics(controlFont());
    const qreal width = metrics.horizontalAdvance(languageLabel() + kArrow) + 4;
    const qreal right = m_contentBox.right() - 8;
    return QRectF(right - width, m_contentBox.top() + 4, width, metrics.height() + 2);
}

Qt::CursorShape CodeBlockComponent::cursorShapeAt(const QPointF &point) const
{
    if (languageControlRect().contains(point))
        return Qt::PointingHandCursor;
    return TextBlockComponent::cursorShapeAt(point);
}

// Returns true for any left press on the control, even if the menu is then dismissed; other
// presses return false and change nothing.
bool CodeBlockComponent::handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton || !languageControlRect().contains(point))
        return false;
    // The menu runs a nested event loop that may rebuild this component;
    // only values copied beforehand are used afterwards.
    const QString blockId = m_blockId;
    // Copied before the menu opens for the same reason as the block id: `m_context` belongs to
    // this component.
    framework::EditPipeline *editor = m_context.editor;
    const std::optional<QString> chosen = languageMenu()(m_codeLanguage);
    if (chosen && editor)
        editor->submit(framework::makeRequest(ChangeCodeBlockLanguageRequest(blockId, *chosen)));
    return true;
}

// Submits the same request as the menu does, without showing it. Does nothing when the context has
// no editor.
void CodeBlockComponent::chooseLanguage(const QString &code) const
{
    if (m_context.editor)
        m_context.editor->submit(framework::makeRequest(ChangeCodeBlockLanguageRequest(m_blockId, code)));
}

// Returns null for anything but a paragraph block marked as code.
framework::ViewModelPtr CodeBlockComponentBuilder::createViewModel(const framework::Block &block,
                                                                   const framework::ViewModelContext &context) const
{
    const auto *paragraph = block.as<framework::ParagraphBlock>();
    if (!paragraph || block.kind() != framework::BlockKind::Paragraph || !paragraph->isCodeBlock())
        return nullptr;
    auto viewModel = std::make_shared<CodeBlockComponentViewModel>();
    viewModel->blockId = block.id();
    viewModel->createdAt = block.metadataValue(framework::MetadataKeys::createdAt);
    viewModel->applyStyles(context.styles, context.stylesheet);
    viewModel->text = paragraph->text();
    viewModel->blockType = framework::BlockTypes::code;
    // A block without this metadata gets an empty language code.
    viewModel->codeLanguage = block.metadataValue(QStringLiteral("codeLanguage")).toString();
    const framework::Styles &styles = context.styles;
    // The box styling is read separately from applyStyles(). With no background style the fill is
    // transparent, and the radius stays optional until the component resolves it.
    viewModel->backgroundColor = styles.color(framework::StyleKeys::backgroundColor).value_or(QColor(Qt::transparent));
    viewModel->borderRadius = styles.get<qreal>(framework::StyleKeys::borderRadius);
    // Without a border style the view model keeps its default border colour.
    if (const auto border = styles.color(EditorStyleKeys::codeBlockBorderColor))
        viewModel->borderColor = *border;
    return viewModel;
}

std::unique_ptr<framework::BlockComponent>
CodeBlockComponentBuilder::createComponent(const framework::ViewModel &viewModel,
                                           const framework::ComponentContext &context) const
{
    // Returns null for a view model of another type, so only those made by createViewModel() above
    // or of the same class get this component.
    const auto *code = viewModel.as<CodeBlockComponentViewModel>();
    if (!code)
        return nullptr;
    return std::make_unique<CodeBlockComponent>(*code, context);
}

} // namespace nobrel::editor
