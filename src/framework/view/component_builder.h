// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Component builders turn blocks into components in two steps: a view model
// from a block (or decline), then a component from a view model (or
// decline). The view asks its builders in order at each step; the first
// answer wins. An application builder can therefore reuse the framework's
// view models and wrap the framework's components:
//
//   class MyQuoteBuilder : public ComponentBuilder {
//       ViewModelPtr createViewModel(const Block &b, const ViewModelContext &c) const override {
//           return BlockquoteComponentBuilder().createViewModel(b, c);
//       }
//       std::unique_ptr<BlockComponent> createComponent(const ViewModel &vm,
//                                                       const ComponentContext &c) const override {
//           auto inner = BlockquoteComponentBuilder().createComponent(vm, c);
//           return inner ? std::make_unique<MyBar>(std::move(inner)) : nullptr;
//       }
//   };

#include "framework/model/editor_document.h"
#include "framework/view/block_component.h"
#include "framework/view/view_model.h"

#include <QVector>

#include <functional>
#include <memory>

namespace nobrel::framework {

/// What a builder may look at when it derives a view model.
struct ViewModelContext
{
    const EditorDocument &document;
    /// The block's index in the document.
    int index = 0;
    /// The block's styles from the stylesheet.
    const Styles &styles;
    const Stylesheet &stylesheet;
    /// The number of an ordered list item at `index`, counted over the
    /// consecutive items before it (the view caches the counts).
    std::function<int(int index)> listOrdinal;
};

/// The two-step builder. Each step answers nullptr to decline.
class ComponentBuilder
{
public:
    virtual ~ComponentBuilder() = default;
    virtual ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const = 0;
    virtual std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                            const ComponentContext &context) const = 0;
};
using ComponentBuilderPtr = std::shared_ptr<const ComponentBuilder>;

/// Paragraphs and headings (any `ParagraphBlock` except block quotes).
class ParagraphComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// `ParagraphBlock`s whose block type is "blockquote".
class BlockquoteComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// Bulleted and numbered list items.
class ListItemComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// Tasks; a click on the checkbox toggles the task through the editor.
class TaskComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// Images whose address is inline data ("data:image/png;base64,…"), decoded
/// and drawn scaled to the width.
class BitmapImageComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// Any image: a box with the alternative text, which the application
/// replaces with its own image component.
class ImageComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// Horizontal rules.
class HorizontalRuleComponentBuilder : public ComponentBuilder
{
public:
    ViewModelPtr createViewModel(const Block &block, const ViewModelContext &context) const override;
    std::unique_ptr<BlockComponent> createComponent(const ViewModel &viewModel,
                                                    const ComponentContext &context) const override;
};

/// The framework's builders in their order: block quote, paragraph, list
/// item, bitmap image, image, horizontal rule. The task builder is separate
/// (`TaskComponentBuilder`) so that the application can place it.
QVector<ComponentBuilderPtr> defaultComponentBuilders();
/// The task builder followed by the default builders: what a view uses when
/// nothing else is configured.
QVector<ComponentBuilderPtr> frameworkComponentBuilders();

} // namespace nobrel::framework
