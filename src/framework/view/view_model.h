// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// View models: what a component needs to draw one block, derived from the
// block and its stylesheet styles by a `ComponentBuilder`. They are values:
// the view keeps a block's component (and its layout) as long as a freshly
// derived view model equals the previous one.
//
//   auto vm = std::make_shared<ParagraphViewModel>();
//   vm->blockId = block.id(); vm->text = block.text(); vm->applyStyles(styles, sheet);
//
// The selection, the caret and the input method's preedit are not part of a
// view model: they change far more often than blocks and are handed to the
// component when it paints (`PaintContext`) or through `setPreedit`.

#include "framework/model/block.h"
#include "framework/model/styled_text.h"
#include "framework/view/decoration.h"
#include "framework/view/stylesheet.h"

#include <QSize>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace nobrel::framework {

/// What every view model has: the block's id, its "createdAt" metadata and
/// the block's resolved styles (application keys included).
class ViewModel
{
public:
    virtual ~ViewModel() = default;

    QString blockId;
    QVariant createdAt;
    Styles styles;
    Padding padding;
    qreal maxWidth = unlimitedWidth;
    /// What the view's decoration providers lay over the block's text, set
    /// by the layout cache on each view model it derives.
    QVector<Decoration> decorations;

    /// Fills the fields the framework reads from styles (padding, maximum width).
    virtual void applyStyles(const Styles &blockStyles, const Stylesheet &sheet);
    /// Same kind and same fields.
    virtual bool equals(const ViewModel &other) const;

    template<typename T>
    const T *as() const
    {
        return dynamic_cast<const T *>(this);
    }
};
using ViewModelPtr = std::shared_ptr<const ViewModel>;

/// A block with styled text.
class TextViewModel : public ViewModel
{
public:
    StyledText text;
    TextStyle textStyle;
    InlineTextStyler inlineTextStyler = defaultInlineTextStyler;
    /// The stylesheet's flowing line break (`Stylesheet::flowingBreak`).
    std::optional<Attribution> flowingBreak;
    Qt::Alignment textAlignment = Qt::AlignLeft;

    void applyStyles(const Styles &blockStyles, const Stylesheet &sheet) override;
    bool equals(const ViewModel &other) const override;
};

/// Paragraphs, headings, block quotes and code blocks, by their block type.
class ParagraphViewModel : public TextViewModel
{
public:
    QString blockType;
    bool equals(const ViewModel &other) const override;
};

/// One list item; `ordinal` is its number among the consecutive ordered items
/// of its depth (1 for the first).
class ListItemViewModel : public TextViewModel
{
public:
    ListItemType type = ListItemType::Unordered;
    int indent = 0;
    int ordinal = 1;
    bool equals(const ViewModel &other) const override;
};

/// A checkbox item.
class TaskViewModel : public TextViewModel
{
public:
    bool checked = false;
    int indent = 0;
    bool equals(const ViewModel &other) const override;
};

/// A block image.
class ImageViewModel : public ViewModel
{
public:
    QString url;
    QString altText;
    std::optional<QSize> expectedSize;
    bool equals(const ViewModel &other) const override;
};

/// A thematic break.
class HorizontalRuleViewModel : public ViewModel
{
public:
    QColor color = QColor(0xCC, 0xCC, 0xCC);
    void applyStyles(const Styles &blockStyles, const Stylesheet &sheet) override;
    bool equals(const ViewModel &other) const override;
};

} // namespace nobrel::framework
