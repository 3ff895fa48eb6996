// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/table_size_overrides.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/frame_scheduler.h"
#include "framework/edit/keyboard_actions.h"
#include "framework/view/component_builder.h"
#include "framework/view/decoration.h"
#include "theme/editor_palette.h"

#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace nobrel::images {
class ImageAccessController;
class ImageLoader;
} // namespace nobrel::images

namespace nobrel::editor {

/// Where a feature's request handler or reaction stands among all of them,
/// as CodeMirror's `Prec` does. The order is behaviour: the first handler
/// that answers wins, and a reaction sees what the ones before it did.
///
/// Handlers: the controller's read-only guard first, then `highest` and
/// `high`, then the framework's own handlers, then `normal`, the framework's
/// replace-all, `low` and `lowest`. Reactions: the framework's own, then
/// `highest` to `lowest`. Within one precedence, the order of the features
/// in the setup, then the order a feature adds them in.
enum class Precedence {
    highest,
    high,
    normal,
    low,
    lowest,
};

/// What a feature's pipeline parts are built with: the editor they join.
/// Built once per editor (each loaded document gets a fresh editor).
struct FeatureContext
{
    /// The frames of the view that shows the editor: caret placements that
    /// need the geometry of a block not laid out yet wait for the next one.
    framework::FrameScheduler &frames;
};

/// A link that a block's own context menu is opened on (a link in a table
/// cell), for the application's link items.
struct LinkMenuTarget
{
    /// The address as written: a web address, or a path relative to the note.
    QString address;
    /// The link's text.
    QString text;
    /// Puts the link dialog's saved text and address in place of the link,
    /// through the editor that holds the document then (the window may have
    /// loaded another file while the dialog was up); empty when the link
    /// cannot be edited there (no "Edit Link…").
    std::function<void(framework::EditPipeline &editor, const QString &text, const QString &address)> replace;
};

/// The link items of a context menu for a link, made for `menu`.
using LinkMenuActions = std::function<QList<QAction *>(const LinkMenuTarget &link, QMenu *menu)>;

/// What a feature's view parts are built with: the screen that shows an
/// editor. Rebuilt whenever the theme, the file or the view changes.
struct ViewContext
{
    const EditorPalette &palette;
    /// The open file's path, for resolving relative addresses (images).
    std::function<std::optional<QString>()> documentPath;
    /// The window's manual table sizes.
    TableSizeLookup tableSizes;
    framework::FrameScheduler &frames;
    /// The window's image services: the granted folders (may be null: then
    /// only readable images load) and the loader of image files and downloads.
    images::ImageAccessController *imageAccess = nullptr;
    images::ImageLoader *imageLoader = nullptr;
    /// Where dragged table edges store their sizes (may be empty: no resizing).
    TableSizeSetters tableSizeSetters;
    /// Opens a link's address the safe way (may be empty: links do not open).
    std::function<void(const QString &address)> openLink;
    /// The link items of a context menu over a link (may be empty: no link items).
    LinkMenuActions linkMenuActions;
    /// The clipboard items that open a block's own context menu (Cut, Copy,
    /// Paste…), made for `menu` (may be empty: no such items).
    std::function<QList<QAction *>(QMenu *menu)> clipboardMenuActions;
};

/// One feature of the editor (tables, code blocks, typing rules, find,
/// images) as one value: everything it adds to an editor, each part at its
/// place.
///
/// Request handlers and reactions state their `Precedence`, which places them
/// among the framework's own and each other. Key actions, component builders,
/// decoration providers and view plugins are asked in the order the setup
/// lists the features, and in the order a feature lists them, all before the
/// framework's.
///
/// Every part is a factory, called once per editor or view, so that parts with
/// state (a highlighting cache, say) start fresh with each loaded document.
struct EditorFeature
{
    using HandlerFactory = std::function<framework::RequestHandler(const FeatureContext &context)>;
    using ReactionFactory = std::function<framework::EditReactionPtr(const FeatureContext &context)>;
    using PasteHookFactory = std::function<framework::EditOperations::PasteHook(const FeatureContext &context)>;
    using KeyActionsFactory = std::function<QVector<framework::KeyboardAction>(framework::FrameScheduler &frames)>;
    using ComponentsFactory = std::function<QVector<framework::ComponentBuilderPtr>(const ViewContext &context)>;
    /// What the feature draws over the text of the blocks a view lays out
    /// (spelling marks, say), made for each view setup.
    using DecorationsFactory = std::function<QVector<framework::DecorationProviderPtr>(const ViewContext &context)>;
    /// Attached to the editor whenever a view shows it; attaching twice must
    /// add nothing.
    using EditorPlugin = std::function<void(framework::EditPipeline &editor)>;

    /// A request handler at its precedence; `name` names it in the list
    /// when the handler made carries no name of its own.
    struct Handler
    {
        QString name;
        Precedence precedence = Precedence::normal;
        HandlerFactory make{};
    };
    /// A reaction at its precedence. With `replaces`, it takes the place of
    /// each of the framework's reactions that `replaces` accepts instead
    /// (a rule of the application for the same syntax), and only there.
    struct Reaction
    {
        Precedence precedence = Precedence::normal;
        ReactionFactory make{};
        std::function<bool(const framework::EditReaction &frameworks)> replaces{};
    };

    QString name;
    QVector<Handler> handlers;
    QVector<Reaction> reactions;
    /// Asked first by the operations' paste over an expanded selection (the
    /// application links a pasted address over the selection). One feature
    /// at most gives one.
    PasteHookFactory pasteHook;
    KeyActionsFactory keyActions;
    ComponentsFactory components;
    DecorationsFactory decorations;
    QVector<EditorPlugin> plugins;
};

/// A reaction of kind `R`, made afresh for each editor, at `precedence`.
template<typename R>
EditorFeature::Reaction reactionOf(Precedence precedence)
{
    return {precedence, [](const FeatureContext &) { return std::make_shared<R>(); }};
}

/// The features of one editor, assembled in the setup's order. The
/// controller builds its pipeline from it and the screen its view: both read
/// the same value, so no list is written twice.
struct EditorExtensions
{
    QVector<EditorFeature> features;

    const EditorFeature::PasteHookFactory *pasteHook() const;

    /// The features' key actions in order, asked before the framework's.
    QVector<framework::KeyboardAction> keyActions(framework::FrameScheduler &frames) const;
    /// The features' component builders in order, then the framework's.
    QVector<framework::ComponentBuilderPtr> componentBuilders(const ViewContext &context) const;
    /// The features' decoration providers in order.
    QVector<framework::DecorationProviderPtr> decorationProviders(const ViewContext &context) const;
    /// Attaches every feature's plugins to `editor`.
    void attachPlugins(framework::EditPipeline &editor) const;
};

/// The handler list of one editor: `readOnlyGuard`, the features' handlers
/// and the framework's, in the order `Precedence` gives them. A handler
/// without a name takes the name its feature gave it.
QVector<framework::RequestHandler> buildRequestHandlers(const framework::RequestHandler &readOnlyGuard,
                                                        const EditorExtensions &extensions,
                                                        const FeatureContext &context);

/// The reaction list of one editor: the framework's, with those a feature
/// replaces replaced in place, then the features' other reactions in the
/// order `Precedence` gives them.
QVector<framework::EditReactionPtr> buildReactions(const EditorExtensions &extensions, const FeatureContext &context);

} // namespace nobrel::editor
