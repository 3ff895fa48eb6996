// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/view_model.h"

#include <typeinfo>

namespace nobrel::framework {

// The stylesheet parameter is unnamed because the fields set here come from the block's styles
// alone. It stays in the signature for the text override, which does read it.
void ViewModel::applyStyles(const Styles &blockStyles, const Stylesheet &)
{
    styles = blockStyles;
    padding = blockStyles.padding();
    maxWidth = blockStyles.maxWidth();
}

bool ViewModel::equals(const ViewModel &other) const
{
    // typeid compares the dynamic types, so two different kinds are unequal even when their shared
    // fields match. The overrides end up here too, and need it: their own dynamic_cast would also
    // accept a class derived from theirs.
    return typeid(*this) == typeid(other) && blockId == other.blockId && createdAt == other.createdAt
           && styles == other.styles && padding == other.padding && maxWidth == other.maxWidth
           && decorations == other.decorations;
}

void TextViewModel::applyStyles(const Styles &blockStyles, const Stylesheet &sheet)
{
    ViewModel::applyStyles(blockStyles, sheet);
    textStyle = blockStyles.textStyle();
    inlineTextStyler = sheet.inlineTextStyler();
    flowingBreak = sheet.flowingBreak();
}

bool TextViewModel::equals(const ViewModel &other) const
{
    // The inline styler is not compared: it belongs to the stylesheet, and a
    // new stylesheet lays every block out again anyway.
    const auto *o = other.as<TextViewModel>();
    // The cast gives null for another kind of view model, so `o` has to be tested before its
    // fields are read; the order of this chain matters.
    return ViewModel::equals(other) && o && text == o->text && textStyle == o->textStyle
           && textAlignment == o->textAlignment && flowingBreak == o->flowingBreak;
}

bool ParagraphViewModel::equals(const ViewModel &other) const
{
    const auto *o = other.as<ParagraphViewModel>();
    // `blockType` keeps a heading and a plain paragraph with the same text apart, since both are
    // of this class.
    return TextViewModel::equals(other) && o && blockType == o->blockType;
}

bool ListItemViewModel::equals(const ViewModel &other) const
{
    const auto *o = other.as<ListItemViewModel>();
    return TextViewModel::equals(other) && o && type == o->type && indent == o->indent && ordinal == o->ordinal;
}

bool TaskViewModel::equals(const ViewModel &other) const
{
    const auto *o = other.as<TaskViewModel>();
    return TextViewModel::equals(other) && o && checked == o->checked && indent == o->indent;
}

bool ImageViewModel::equals(const ViewModel &other) const
{
    const auto *o = other.as<ImageViewModel>();
    return ViewModel::equals(other) && o && url == o->url && altText == o->altText && expectedSize == o->expectedSize;
}

void HorizontalRuleViewModel::applyStyles(const Styles &blockStyles, const Stylesheet &sheet)
{
    ViewModel::applyStyles(blockStyles, sheet);
    // Without a rule color in the styles the field keeps its value, which on a new view model is
    // the grey (0xCC, 0xCC, 0xCC).
    if (const std::optional<QColor> c = blockStyles.color(StyleKeys::ruleColor))
        color = *c;
}

bool HorizontalRuleViewModel::equals(const ViewModel &other) const
{
    const auto *o = other.as<HorizontalRuleViewModel>();
    return ViewModel::equals(other) && o && color == o->color;
}

} // namespace nobrel::framework
