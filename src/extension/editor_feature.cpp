// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "extension/editor_feature.h"

#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/view/default_components.h"

namespace nobrel::editor {

using namespace nobrel::framework;

// Gathers what an ordered list of features adds to one editor and its view. The view-side methods
// walk `features` once and join what the factories return, so the order of the list decides who is
// asked first. The two build functions at the end make one pass per precedence over all the
// features instead, so precedence outranks the order of the list. An unset factory is skipped, so
// a feature fills in only the parts it needs. No result is kept: a second call runs the factories
// again.
const EditorFeature::PasteHookFactory *EditorExtensions::pasteHook() const
{
    for (const EditorFeature &feature : features) {
        // The answer points into `features`, so it holds only while this object lives and its list
        // stays unchanged.
        if (feature.pasteHook)
            return &feature.pasteHook;
    }
    return nullptr;
}

QVector<KeyboardAction> EditorExtensions::keyActions(FrameScheduler &frames) const
{
    QVector<KeyboardAction> actions;
    for (const EditorFeature &feature : features) {
        if (feature.keyActions)
            actions += feature.keyActions(frames);
    }
    return actions;
}

QVector<ComponentBuilderPtr> EditorExtensions::componentBuilders(const ViewContext &context) const
{
    QVector<ComponentBuilderPtr> builders;
    for (const EditorFeature &feature : features) {
        if (feature.components)
            builders += feature.components(context);
    }
    builders += defaultComponentBuilders();
    return builders;
}

QVector<framework::DecorationProviderPtr> EditorExtensions::decorationProviders(const ViewContext &context) const
{
    QVector<framework::DecorationProviderPtr> providers;
    for (const EditorFeature &feature : features) {
        if (feature.decorations)
            providers += feature.decorations(context);
    }
    return providers;
}

void EditorExtensions::attachPlugins(EditPipeline &editor) const
{
    for (const EditorFeature &feature : features) {
        for (const EditorFeature::EditorPlugin &plugin : feature.plugins)
            plugin(editor);
    }
}

namespace {

// The order here is the order of the result: both build functions loop over this table. A new
// enumerator has to be added here too, or no pass picks up the entries that use it.
constexpr Precedence precedences[] = {Precedence::highest, Precedence::high, Precedence::normal, Precedence::low,
                                      Precedence::lowest};

// Adds the handlers of one precedence only. The caller runs this once for each level, so an entry
// is made in the single pass that matches it.
void appendHandlers(QVector<RequestHandler> &handlers, const EditorExtensions &extensions, Precedence precedence,
                    const FeatureContext &context)
{
    for (const EditorFeature &feature : extensions.features) {
        for (const EditorFeature::Handler &entry : feature.handlers) {
            if (entry.precedence != precedence || !entry.make)
                continue;
            RequestHandler handler = entry.make(context);
            // A factory can decline by returning a handler without a `handle` function; it then
            // takes no place in the list.
            if (!handler.handle)
                continue;
            if (handler.name.isEmpty())
                handler.name = entry.name;
            handlers.append(std::move(handler));
        }
    }
}

} // namespace

// With one feature handler each at `high`, `normal` and `low`, the list becomes: guard, high, the
// framework's, normal, replace-all, low.
QVector<RequestHandler> buildRequestHandlers(const RequestHandler &readOnlyGuard, const EditorExtensions &extensions,
                                             const FeatureContext &context)
{
    QVector<RequestHandler> handlers{readOnlyGuard};
    for (const Precedence precedence : precedences) {
        // The framework's own stand between `high` and `normal`, its
        // replace-all between `normal` and `low`.
        if (precedence == Precedence::normal)
            handlers.append(defaultRequestHandlers());
        if (precedence == Precedence::low)
            handlers.append(replaceAllBlocksHandler());
        appendHandlers(handlers, extensions, precedence, context);
    }
    return handlers;
}

QVector<EditReactionPtr> buildReactions(const EditorExtensions &extensions, const FeatureContext &context)
{
    QVector<EditReactionPtr> reactions = defaultReactions();
    // Replacing runs before any feature reaction is appended, so `replaces` is never offered an
    // appended one. It can meet a replacement that an earlier entry put in.
    for (const EditorFeature &feature : extensions.features) {
        for (const EditorFeature::Reaction &entry : feature.reactions) {
            if (!entry.replaces || !entry.make)
                continue;
            EditReactionPtr replacement;
            for (EditReactionPtr &reaction : reactions) {
                if (!reaction || !entry.replaces(*reaction))
                    continue;
                // Made at the first match and then shared by every place the entry accepts. If the
                // factory returns null, the reaction in the list stays.
                if (!replacement)
                    replacement = entry.make(context);
                if (replacement)
                    reaction = replacement;
            }
        }
    }
    for (const Precedence precedence : precedences) {
        for (const EditorFeature &feature : extensions.features) {
            for (const EditorFeature::Reaction &entry : feature.reactions) {
                // Entries with `replaces` were dealt with above. They are left out here even when
                // they matched nothing.
                if (entry.replaces || entry.precedence != precedence || !entry.make)
                    continue;
                if (EditReactionPtr reaction = entry.make(context))
                    reactions.append(std::move(reaction));
            }
        }
    }
    return reactions;
}

} // namespace nobrel::editor
