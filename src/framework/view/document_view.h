// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// `DocumentView` is the editing surface: a scroll area that paints the blocks
// of one editor's document, draws the caret and the selection, and turns
// keys, mouse and input-method events into edit requests.
//
//   DocumentView view(controller.editor(), controller.operations());
//   DocumentViewConfig config;
//   config.componentBuilders = myBuilders + defaultComponentBuilders();
//   config.keyboardActions = myKeyboardActions;        // asked before the framework's
//   config.stylesheet = std::make_shared<Stylesheet>(buildMyStylesheet());
//   config.frameScheduler = &controller.frameScheduler();
//   view.setConfig(config);
//   layoutKey->layout = &view;                         // caret movement by line and page
//
// What belongs to whom: the document and the selection are document state,
// held by the editor and changed only through requests; the layout, the
// scroll position, the caret's blink and remembered x, and the input
// method's preedit (until it is committed) are view state, held here. The
// view repaints once per transaction, from the pipeline's change events.
//
// Lifetime: the view refers to the editor and operations it was made with;
// the owner destroys the view before them (a new editor gets a new view).

#include "framework/edit/document_layout.h"
#include "framework/edit/frame_scheduler.h"
#include "framework/edit/keyboard_actions.h"
#include "framework/view/component_builder.h"
#include "framework/view/layout_cache.h"
#include "framework/view/stylesheet.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QInputMethodEvent>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::framework {

class EditOperations;
class EditPipeline;

/// One input-method event as the overrides see it.
struct ImeInput
{
    QString commitString;
    QString preeditString;
    int replacementStart = 0;
    int replacementLength = 0;
};

/// Answers true when it committed the input itself (the view then commits
/// nothing and only shows the event's preedit); the table's input adapter
/// plugs in here.
using ImeOverride = std::function<bool(EditPipeline &editor, const ImeInput &input)>;

/// Everything the application configures on the view.
struct DocumentViewConfig
{
    /// Asked in order; the first to answer builds a block's view model, then
    /// its component.
    QVector<ComponentBuilderPtr> componentBuilders = frameworkComponentBuilders();
    /// The application's keyboard actions, asked before `frameworkKeyboardActions`.
    QVector<KeyboardAction> keyboardActions;
    /// The framework's key mapping; the application may leave entries out.
    QVector<KeyboardAction> frameworkKeyboardActions = defaultKeyboardActions();
    std::shared_ptr<const Stylesheet> stylesheet = std::make_shared<const Stylesheet>(defaultStylesheet());
    QColor selectionColor = QColor(0xAC, 0xCE, 0xF7);
    ImeOverride imeOverride;
    /// A read-only view takes no typed text, input-method text, Enter,
    /// Backspace, Delete or Tab; it still moves the caret and selects.
    bool readOnly = false;
    /// Told after every painted frame (work waiting for the next frame).
    QueuedFrameScheduler *frameScheduler = nullptr;
    /// Whether a block that is no list item stands inside the item before
    /// it (a code block or a second paragraph of a step), so that the list's
    /// numbering goes on after it. None: every other block ends the list.
    std::function<bool(const Block &block)> continuesListItem;
    /// The application's decoration providers, drawn over the text after
    /// any that were added to the layout cache directly.
    QVector<DecorationProviderPtr> decorationProviders;
};

class DocumentView : public QAbstractScrollArea, public DocumentLayout
{
    Q_OBJECT

public:
    DocumentView(EditPipeline &editor, EditOperations &operations, QWidget *parent = nullptr);
    ~DocumentView() override;

    void setConfig(DocumentViewConfig config);
    const DocumentViewConfig &config() const { return m_config; }
    void setStylesheet(std::shared_ptr<const Stylesheet> stylesheet);
    void setSelectionColor(const QColor &color);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_config.readOnly; }

    EditPipeline &editor() const { return m_editor; }
    LayoutCache &layoutCache() { return m_cache; }

    // --- geometry (viewport coordinates unless said otherwise) -------------

    /// The document position under a viewport point (nothing for an empty document).
    std::optional<DocPosition> positionAtPoint(const QPointF &viewportPoint);
    /// The caret's rectangle for a position, in viewport coordinates.
    std::optional<QRectF> caretRectFor(const DocPosition &position);
    /// The rectangle of block `id` in document coordinates (laid out on demand).
    std::optional<QRectF> blockRect(const QString &id);
    /// The component of block `id`, laid out on demand; null when unknown.
    BlockComponent *componentFor(const QString &id);
    /// Scrolls so that the caret (the selection's extent) is visible; in
    /// focus mode, so that its line stands in the middle of the viewport.
    void ensureCaretVisible();
    /// Focus mode (view state): every block but the caret's is drawn faded,
    /// and the caret's line is kept in the middle of the viewport, with room
    /// below the last block to bring the end of the note there too.
    void setFocusMode(bool on);
    bool focusMode() const { return m_focusMode; }
    /// How opaque focus mode draws the blocks the caret is not in.
    static constexpr qreal focusModeFadedOpacity = 0.3;
    /// Whether the caret is drawn in the current blink phase.
    bool isCaretShown() const { return m_caretShown; }
    /// The input method's text being composed, empty when none.
    const QString &preeditText() const { return m_preedit; }

    // --- DocumentLayout ------------------------------------------------------
    std::optional<DocPosition> positionAbove(const DocPosition &position) const override;
    std::optional<DocPosition> positionBelow(const DocPosition &position) const override;
    std::optional<DocPosition> lineStart(const DocPosition &position) const override;
    std::optional<DocPosition> lineEnd(const DocPosition &position) const override;
    std::optional<DocPosition> pageAbove(const DocPosition &position) const override;
    std::optional<DocPosition> pageBelow(const DocPosition &position) const override;
    std::optional<DocPosition> positionBeside(const DocPosition &position, bool forward, bool byWord) const override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    /// Opens a link's address when a screen reader activates the link; the
    /// application gives its own safe opener. Unset, activation does nothing.
    void setLinkActivator(std::function<void(const QString &address)> activator)
    {
        m_linkActivator = std::move(activator);
    }
    const std::function<void(const QString &address)> &linkActivator() const { return m_linkActivator; }

    /// The text a screen reader reads (every block, one per line) and the
    /// caret's offset in it.
    QString accessibleText() const;
    int accessibleCaretOffset() const;
    /// Offsets of the accessible text mapped to document positions and back.
    std::optional<DocPosition> positionForAccessibleOffset(int offset) const;
    int accessibleOffsetOf(const DocPosition &position) const;

Q_SIGNALS:
    /// A frame was painted (after the frame scheduler ran).
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct VerticalMove;
    void onTransaction(const ChangeList &changes);
    void updateScrollRange();
    qreal contentWidth() const;
    qreal scrollY() const;
    /// A const view may still lay out on demand; the cache is view state.
    LayoutCache &cache() const { return const_cast<LayoutCache &>(m_cache); }
    /// `forCaret` asks for the nearest position the caret can rest on
    /// rather than the one a click there would give.
    std::optional<DocPosition> positionAtDocumentPoint(const QPointF &point, bool forCaret = false) const;
    std::optional<QRectF> caretRectInDocument(const DocPosition &position) const;
    std::optional<DocPosition> verticalTarget(const DocPosition &from, bool down) const;
    std::optional<DocPosition> pageTarget(const DocPosition &from, bool down) const;
    /// How far Page Up and Down move: a viewport less a little overlap.
    qreal pageStep() const;
    std::optional<SelectionPart> selectionPartFor(int index, const DocRange &range, int startIndex, int endIndex) const;
    void restartBlink();
    /// Scrolls so that the caret's line stands in the middle of the viewport.
    void centreCaret(const DocPosition &caret);
    void select(const DocSelection &selection, bool expansion);
    void clickAt(const QPointF &viewportPoint, Qt::KeyboardModifiers modifiers, int clickCount);
    void dragTo(const QPointF &viewportPoint);
    void updateCursorShape(const QPointF &viewportPoint);
    /// Tells the block under the pointer (and the one it left) where the
    /// pointer is, and repaints what they answer.
    void updateHover(const std::optional<QPointF> &viewportPoint);
    /// The block under a viewport point and the point in its coordinates.
    std::optional<std::pair<int, QPointF>> blockAtPoint(const QPointF &viewportPoint);
    void setPreedit(const QString &text, int cursor);
    bool commitText(const QString &text);
    QString textAroundCaret(int *caretOffset) const;

    EditPipeline &m_editor;
    EditOperations &m_operations;
    DocumentViewConfig m_config;
    LayoutCache m_cache;
    KeyboardActionChain m_keyChain;

    bool m_focusMode = false;
    QBasicTimer m_blinkTimer;
    bool m_caretShown = true;
    bool m_pendingCaretReveal = false;

    // Remembered x for consecutive up/down moves: the x the first move
    // started from, and the position the last move arrived at.
    mutable std::optional<qreal> m_preferredX;
    mutable std::optional<DocPosition> m_lastVerticalTarget;

    // Mouse: the click count for double and triple clicks, and the anchor of a drag.
    QElapsedTimer m_lastClickTime;
    QPointF m_lastClickPoint;
    int m_clickCount = 0;
    bool m_dragging = false;
    std::optional<std::pair<DocPosition, DocPosition>> m_dragAnchor;
    /// A drag a component started (a table's resize strip); it has the
    /// pointer until the button is released.
    std::unique_ptr<PointerDrag> m_componentDrag;
    // Hover: the block under the pointer, by id, and its component when told
    // last (compared only, never used: a rebuilt component is told afresh).
    QString m_hoverBlockId;
    const BlockComponent *m_hoverComponent = nullptr;
    std::optional<QPointF> m_hoverPoint;

    // The input method's composition (view state until committed).
    QString m_preedit;
    int m_preeditCursor = 0;
    std::optional<DocPosition> m_preeditAt;
    int m_preeditBlockIndex = -1;

    std::function<void(const QString &address)> m_linkActivator;
    // Where each block starts in the accessible text; rebuilt after a change.
    mutable QVector<int> m_accessibleStarts;
    mutable bool m_accessibleValid = false;
    void buildAccessibleStarts() const;
    static void installAccessibility();
    void notifyAccessibility(bool textChanged);
    /// The controls a block shows under the pointer may have changed: screen
    /// readers look at the block's children again.
    void notifyAccessibleControls(int index);
};

} // namespace nobrel::framework
