// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"
#include "theme/editor_palette.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace nobrel::editor {

/// The boxes drawn behind the inline code spans of a laid-out text, in the
/// text's own coordinates: one per line box a span occupies, 1.5 points wider
/// on the left and on the right (none on the right when a full stop follows
/// the span), 1 point shorter at top and bottom.
QVector<QRectF> inlineCodeBoxes(const framework::TextComponent &text);
/// The same for the spans on the lines that meet `exposed` (text coordinates) only.
QVector<QRectF> inlineCodeBoxes(const framework::TextComponent &text, const QRectF &exposed);

/// Whether the text holds at least one inline code span.
bool hasInlineCode(const framework::StyledText &text);

/// A text component with rounded boxes behind its inline code. A template so
/// that block quotes and headings keep their bar and hairline.
template<class Base>
class WithInlineCodeBoxes : public Base
{
public:
    template<class... Args>
    explicit WithInlineCodeBoxes(QColor fill, QColor outline, Args &&...args)
        : Base(std::forward<Args>(args)...), m_fill(std::move(fill)), m_outline(std::move(outline))
    {}
    /// The boxes in component coordinates (after layout).
    QVector<QRectF> codeBoxes() const
    {
        QVector<QRectF> boxes = inlineCodeBoxes(this->m_text);
        for (QRectF &box : boxes)
            box.translate(this->m_textOrigin);
        return boxes;
    }

    void paint(QPainter &painter, const framework::PaintContext &context) const override
    {
        Base::paint(painter, context);
        // The selection is filled over the boxes; outline the selected ones
        // again on top, in the selected text's colour, so that a selected chip still
        // shows where the code starts and ends.
        if (!context.selection)
            return;
        const int length = this->m_text.length();
        const int from = context.selection->start.isText() ? context.selection->start.asText().offset : 0;
        const int to = context.selection->end.isText() ? context.selection->end.asText().offset : length;
        const QVector<QRectF> selected = this->m_text.rectsForRange(std::clamp(std::min(from, to), 0, length),
                                                                    std::clamp(std::max(from, to), 0, length));
        if (selected.isEmpty())
            return;
        // Selected text may take a colour of its own (the dark appearance).
        QColor outline = context.selectedTextColor.value_or(this->m_text.baseStyle().color.value_or(QColor(Qt::black)));
        outline.setAlphaF(0.5);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF exposed = this->paintExposed();
        const QVector<QRectF> boxes = exposed.isValid()
                                          ? inlineCodeBoxes(this->m_text, exposed.translated(-this->m_textOrigin))
                                          : inlineCodeBoxes(this->m_text);
        for (const QRectF &box : boxes) {
            const bool inSelection =
                std::any_of(selected.begin(), selected.end(), [&](const QRectF &rect) { return rect.intersects(box); });
            if (inSelection)
                painter.drawRoundedRect(box.translated(this->m_textOrigin), 3, 3);
        }
        painter.restore();
    }

protected:
    void paintBackground(QPainter &painter, const QRectF &contentBox) const override
    {
        Base::paintBackground(painter, contentBox);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline, 0.5));
        painter.setBrush(m_fill);
        // Only the boxes that show: a long line may hold thousands of spans.
        const QRectF exposed = this->paintExposed();
        QVector<QRectF> boxes = exposed.isValid()
                                    ? inlineCodeBoxes(this->m_text, exposed.translated(-this->m_textOrigin))
                                    : inlineCodeBoxes(this->m_text);
        for (QRectF &box : boxes)
            painter.drawRoundedRect(box.translated(this->m_textOrigin), 3, 3);
        painter.restore();
    }

private:
    QColor m_fill;
    QColor m_outline;
};

/// Draws paragraphs, headings and block quotes that hold inline code; block
/// quotes keep their bar and level-1 and level-2 headings their hairline.
class MdInlineCodeComponentBuilder : public framework::ComponentBuilder
{
public:
    explicit MdInlineCodeComponentBuilder(const EditorPalette &palette) : m_palette(palette) {}
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;

private:
    EditorPalette m_palette;
};

} // namespace nobrel::editor
