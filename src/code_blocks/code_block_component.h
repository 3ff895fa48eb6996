// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace nobrel::editor {

/// What a code block draws: its text (with the colours the highlighter laid
/// on it), its language and the colours of its box.
class CodeBlockComponentViewModel : public framework::ParagraphViewModel
{
public:
    /// The "codeLanguage" metadata; empty when the block has none.
    QString codeLanguage;
    QColor backgroundColor = Qt::transparent;
    std::optional<qreal> borderRadius;
    QColor borderColor = Qt::transparent;

    bool equals(const framework::ViewModel &other) const override;
};

/// A code block: the text in a filled, outlined box with room at the top for
/// the language control at its top right. The box itself takes no clicks, so
/// the editor places the caret by layout; the control opens the language menu.
class CodeBlockComponent : public framework::TextBlockComponent
{
public:
    CodeBlockComponent(const CodeBlockComponentViewModel &viewModel, const framework::ComponentContext &context);

    /// Shows the language menu and answers the chosen code, or nothing. Tests
    /// and platforms without popup menus replace it.
    using LanguageMenu = std::function<std::optional<QString>(const QString &currentCode)>;
    static void setLanguageMenu(LanguageMenu menu);

    qreal layout(qreal width) override;
    void paint(QPainter &painter, const framework::PaintContext &context) const override;
    Qt::CursorShape cursorShapeAt(const QPointF &point) const override;
    bool handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    QAccessible::Role accessibleRole() const override { return QAccessible::EditableText; }

    /// The name the control shows ("Plain text", "Python", or an unknown code as written).
    QString languageLabel() const;
    /// The control's rectangle in component coordinates (after layout).
    QRectF languageControlRect() const;
    /// Changes the block's language through the editor.
    void chooseLanguage(const QString &code) const;

protected:
    void paintBackground(QPainter &painter, const QRectF &contentBox) const override;

private:
    QString m_blockId;
    QString m_codeLanguage;
    QColor m_fill;
    QColor m_border;
    qreal m_radius = 0;
    QColor m_labelColour;
};

/// The language menu for a block in `currentCode`: a filter field first
/// ("code-language-filter": typing hides the languages whose name or fence
/// word does not hold the text, Enter picks the first one left), then the
/// common languages, then every other language the highlighter knows. The
/// entry of the block's language is ticked, also when its fence names it
/// another way ("js" ticks JavaScript). Each language action carries its
/// fence word as data; the one Enter picks is the menu's "chosenCode" property.
std::unique_ptr<QMenu> buildCodeLanguageMenu(const QString &currentCode);

/// Draws code blocks (paragraphs whose block type is "code").
class CodeBlockComponentBuilder : public framework::ComponentBuilder
{
public:
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;
};

} // namespace nobrel::editor
