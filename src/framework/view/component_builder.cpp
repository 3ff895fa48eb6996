// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/component_builder.h"

#include "framework/view/default_components.h"

#include <QByteArray>

namespace nobrel::framework {

namespace {

// Turns document blocks into view models, and view models into the components that draw them. A
// builder declines with null at either step, so both steps test the type they are handed instead
// of assuming that the same builder made the view model. Paragraphs and block quotes share one
// view model type and are told apart by block type; the two image builders also share one, and
// there the order of the builders decides. The builders keep no state: everything comes from the
// arguments, and the helpers fill in what several builders have in common.
template<typename VM>
std::shared_ptr<VM> started(const Block &block, const ViewModelContext &context)
{
    // Fills the part common to all view models built here; the caller then adds the fields of its
    // own type.
    auto viewModel = std::make_shared<VM>();
    viewModel->blockId = block.id();
    viewModel->createdAt = block.metadataValue(MetadataKeys::createdAt);
    viewModel->applyStyles(context.styles, context.stylesheet);
    return viewModel;
}

std::shared_ptr<ParagraphViewModel> paragraphViewModel(const Block &block, const ViewModelContext &context)
{
    const auto *paragraph = block.as<ParagraphBlock>();
    // The cast alone is not enough: a block that converts to `ParagraphBlock` but reports another
    // kind is declined too.
    if (!paragraph || block.kind() != BlockKind::Paragraph)
        return nullptr;
    auto viewModel = started<ParagraphViewModel>(block, context);
    viewModel->text = paragraph->text();
    viewModel->blockType = paragraph->blockType();
    return viewModel;
}

/// The image bytes of a "data:image/…;base64," address, empty for other addresses.
QByteArray inlineImageData(const QString &url)
{
    if (!url.startsWith(QLatin1String("data:image/")))
        return {};
    const int comma = url.indexOf(QLatin1Char(','));
    // Only the base64 form is accepted. In "data:image/png;base64,AAAA" the comma is at index 21,
    // the 21 characters before it end in ";base64", and the payload starts at 22. An address with
    // plain or percent-encoded data gives an empty result.
    if (comma < 0 || !url.leftRef(comma).endsWith(QLatin1String(";base64")))
        return {};
    // `fromBase64` skips invalid characters by default, so a damaged payload still gives bytes
    // here and is found out only when the image is decoded.
    return QByteArray::fromBase64(url.mid(comma + 1).toLatin1());
}

} // namespace

ViewModelPtr ParagraphComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    auto viewModel = paragraphViewModel(block, context);
    // This test and its opposite in `BlockquoteComponentBuilder` must stay complementary: each
    // paragraph block is then taken by exactly one of the two, whichever is asked first.
    if (viewModel && viewModel->blockType == BlockTypes::blockquote)
        return nullptr;
    return viewModel;
}

std::unique_ptr<BlockComponent> ParagraphComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                           const ComponentContext &context) const
{
    const auto *paragraph = viewModel.as<ParagraphViewModel>();
    // A quote's view model has the same C++ type, so the cast succeeds for it as well. Without the
    // block type test, a quote offered here would be drawn as a plain paragraph.
    if (!paragraph || paragraph->blockType == BlockTypes::blockquote)
        return nullptr;
    return std::make_unique<ParagraphComponent>(*paragraph, context);
}

ViewModelPtr BlockquoteComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    auto viewModel = paragraphViewModel(block, context);
    if (!viewModel || viewModel->blockType != BlockTypes::blockquote)
        return nullptr;
    return viewModel;
}

std::unique_ptr<BlockComponent> BlockquoteComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                            const ComponentContext &context) const
{
    const auto *paragraph = viewModel.as<ParagraphViewModel>();
    // The cast is tested first, as view models of other blocks are offered here too and
    // `paragraph` is then null.
    if (!paragraph || paragraph->blockType != BlockTypes::blockquote)
        return nullptr;
    return std::make_unique<BlockquoteComponent>(*paragraph, context);
}

ViewModelPtr ListItemComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    const auto *item = block.as<ListItemBlock>();
    if (!item)
        return nullptr;
    auto viewModel = started<ListItemViewModel>(block, context);
    viewModel->text = item->text();
    viewModel->type = item->type();
    viewModel->indent = item->indent();
    // The condition covers both tests: the counter is called only for an ordered item and only if
    // one was supplied, as calling an empty `std::function` throws. Otherwise the ordinal is 1.
    // `context.index` must be this block's index, or the item shows another item's number.
    viewModel->ordinal = item->isOrdered() && context.listOrdinal ? context.listOrdinal(context.index) : 1;
    return viewModel;
}

std::unique_ptr<BlockComponent> ListItemComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                          const ComponentContext &context) const
{
    const auto *item = viewModel.as<ListItemViewModel>();
    return item ? std::make_unique<ListItemComponent>(*item, context) : nullptr;
}

ViewModelPtr TaskComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    const auto *task = block.as<TaskBlock>();
    if (!task)
        return nullptr;
    auto viewModel = started<TaskViewModel>(block, context);
    viewModel->text = task->text();
    viewModel->checked = task->checked();
    viewModel->indent = task->indent();
    return viewModel;
}

std::unique_ptr<BlockComponent> TaskComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                      const ComponentContext &context) const
{
    const auto *task = viewModel.as<TaskViewModel>();
    // The context is handed on because the checkbox submits its toggle through the editor in it.
    // The component works from the copied `checked` value, not from the block.
    return task ? std::make_unique<TaskComponent>(*task, context) : nullptr;
}

namespace {

// Used by both image builders, so that a view model made by one can be drawn by the other.
std::shared_ptr<ImageViewModel> imageViewModel(const Block &block, const ViewModelContext &context)
{
    const auto *image = block.as<ImageBlock>();
    if (!image)
        return nullptr;
    auto viewModel = started<ImageViewModel>(block, context);
    viewModel->url = image->url();
    viewModel->altText = image->altText();
    viewModel->expectedSize = image->expectedSize();
    return viewModel;
}

} // namespace

ViewModelPtr BitmapImageComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    auto viewModel = imageViewModel(block, context);
    // Looks at the prefix only. Whether the data can be decoded shows in `createComponent`, so a
    // broken inline image still gets its view model here.
    if (!viewModel || !viewModel->url.startsWith(QLatin1String("data:image/")))
        return nullptr;
    return viewModel;
}

std::unique_ptr<BlockComponent> BitmapImageComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                             const ComponentContext &) const
{
    const auto *image = viewModel.as<ImageViewModel>();
    if (!image)
        return nullptr;
    const QByteArray data = inlineImageData(image->url);
    QImage decoded;
    // Empty data covers both a remote address and an inline one that is not base64. Declining
    // passes the same view model to the builders that follow.
    if (data.isEmpty() || !decoded.loadFromData(data))
        return nullptr; // the plain image component shows the box instead
    return std::make_unique<BitmapImageComponent>(*image, decoded);
}

ViewModelPtr ImageComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    // Accepts inline images as well, so it has to come after the bitmap builder.
    return imageViewModel(block, context);
}

std::unique_ptr<BlockComponent> ImageComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                       const ComponentContext &) const
{
    const auto *image = viewModel.as<ImageViewModel>();
    return image ? std::make_unique<ImageComponent>(*image) : nullptr;
}

ViewModelPtr HorizontalRuleComponentBuilder::createViewModel(const Block &block, const ViewModelContext &context) const
{
    // A rule has no content to copy, so its kind is all that is examined.
    if (block.kind() != BlockKind::HorizontalRule)
        return nullptr;
    return started<HorizontalRuleViewModel>(block, context);
}

std::unique_ptr<BlockComponent> HorizontalRuleComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                                const ComponentContext &) const
{
    const auto *rule = viewModel.as<HorizontalRuleViewModel>();
    return rule ? std::make_unique<HorizontalRuleComponent>(*rule) : nullptr;
}

QVector<ComponentBuilderPtr> defaultComponentBuilders()
{
    // The bitmap builder must stand before the image builder, which accepts any image view model
    // and would otherwise win for inline images too. Quote and paragraph exclude each other, so
    // their order does not change the result.
    return {
        std::make_shared<BlockquoteComponentBuilder>(), std::make_shared<ParagraphComponentBuilder>(),
        std::make_shared<ListItemComponentBuilder>(),   std::make_shared<BitmapImageComponentBuilder>(),
        std::make_shared<ImageComponentBuilder>(),      std::make_shared<HorizontalRuleComponentBuilder>(),
    };
}

QVector<ComponentBuilderPtr> frameworkComponentBuilders()
{
    // Starts as a list of one, to which the defaults are appended, so the task builder is asked
    // first. Each call creates new builder objects.
    QVector<ComponentBuilderPtr> builders{std::make_shared<TaskComponentBuilder>()};
    builders += defaultComponentBuilders();
    return builders;
}

} // namespace nobrel::framework
