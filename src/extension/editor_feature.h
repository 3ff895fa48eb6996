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
#include <map>
#include <optional>

class QAction;
class QMenu;

namespace nobrel::images {
class ImageAccessController;
class ImageLoader;
}

namespace nobrel::editor {

/// The places of the application's request handlers in an editor's handler
/// list, from first to last. Handlers answer in this order, so the order is
/// behaviour: the read-only guard must see every request first, the table and
/// code block rules must win over the framework's typing and Enter, and the
/// application's own requests come after the framework's.
///
/// A feature that adds a handler fills its slot in its `EditorFeature`; the
/// list is then built in this order whatever order the features come in.
enum class HandlerSlot {
    ReadOnlyGuard,              ///< the controller's own; blocks edits of a read-only document
    TableEdgeDeleteUpstream,
    TableEdgeDeleteDownstream,
    TableToggleAttributions,
    TableCellPaste,
    TableCellInsertText,
    CodeBlockNewline,           ///< Enter inside a code block
    FrameworkDefaults,          ///< the framework's handlers, in the framework's order
    PasteParsedContent,
    ConvertToCodeBlock,
    ExitCodeBlock,
    ChangeCodeBlockLanguage,
    ReplaceAllBlocks,           ///< the framework's replace-all, always present
    PasteAttributedTextInTable,
    InsertTableRow,
    ReplaceTableWithParagraph,
    InsertTableRowStructure,
    RemoveTableRow,
    InsertTableColumn,
    RemoveTableColumn,
    ReplaceTextMatches,
    ReplaceTableCellText,
};

/// Every handler slot in list order.
const QVector<HandlerSlot> &handlerSlotOrder();
/// The handler's name in the list ("_readOnlyGuard", "tableCellPasteHandler", …).
QString handlerSlotName(HandlerSlot slot);

/// The application's reactions. Four replace a framework reaction in place
/// (the heading and block quote rules that fire only on text typed at the
/// caret, the list rules that keep lists apart); the others are appended
/// after the framework's, in this order.
enum class ReactionSlot {
    MdHeaderConversion,         ///< replaces the framework's heading conversion
    MdBlockquoteConversion,     ///< replaces the framework's block quote conversion
    MdBulletListConversion,     ///< replaces the framework's bullet list conversion
    MdNumberedListConversion,   ///< replaces the framework's numbered list conversion
    CodeBlockConversion,
    PipeTableConversion,
    TaskConversion,
    CodeBlockCloseFence,
    CodeBlockHighlight,
    ImageMarkdownConversion,
    TableCellComposerStyles,
    TableCellLinkConversion,
    TableCellInlineStyle,
};

/// The appended reaction slots in list order.
const QVector<ReactionSlot> &appendedReactionSlotOrder();
QString reactionSlotName(ReactionSlot slot);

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
/// Request handlers and reactions take the slot that fixes their place among
/// the framework's own. Key actions, component builders and view plugins have
/// no slot: they are asked in the order the setup lists the features, and in
/// the order a feature lists them, all before the framework's.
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

    QString name;
    std::map<HandlerSlot, HandlerFactory> handlers;
    std::map<ReactionSlot, ReactionFactory> reactions;
    /// Asked first by the operations' paste over an expanded selection (the
    /// application links a pasted address over the selection). One feature
    /// at most gives one.
    PasteHookFactory pasteHook;
    KeyActionsFactory keyActions;
    ComponentsFactory components;
    DecorationsFactory decorations;
    QVector<EditorPlugin> plugins;
};

/// The features of one editor, assembled in the setup's order. The
/// controller builds its pipeline from it and the screen its view: both read
/// the same value, so no list is written twice.
struct EditorExtensions
{
    QVector<EditorFeature> features;

    /// The handler factory at `slot`, if a feature fills it.
    const EditorFeature::HandlerFactory *handler(HandlerSlot slot) const;
    const EditorFeature::ReactionFactory *reaction(ReactionSlot slot) const;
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
/// and the framework's, each at its slot. A handler without a name takes the
/// name of its slot.
QVector<framework::RequestHandler> buildRequestHandlers(const framework::RequestHandler &readOnlyGuard,
                                                        const EditorExtensions &extensions,
                                                        const FeatureContext &context);

/// The reaction list of one editor: the framework's, with the heading and
/// block quote conversions replaced in place when a feature gives
/// replacements, then the features' appended reactions in slot order.
QVector<framework::EditReactionPtr> buildReactions(const EditorExtensions &extensions, const FeatureContext &context);

} // namespace nobrel::editor
