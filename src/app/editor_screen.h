// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/editor_drops.h"

#include "blocks/table_size_overrides.h"
#include "extension/editor_feature.h"
#include "framework/edit/keyboard_actions.h"
#include "framework/view/component_builder.h"
#include "framework/view/document_view.h"
#include "framework/view/stylesheet.h"
#include "theme/editor_palette.h"
#include "theme/editor_stylesheet.h"

#include <QPointer>

class QAction;
class QMenu;
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::editor {
class EditorController;
class FindController;
class TableAwareImeOverrides;
} // namespace nobrel::editor

namespace nobrel::find_bar {
class DocumentOverlayStylePhase;
class FindReveal;
} // namespace nobrel::find_bar
namespace nobrel::spelling {
class SpellChecker;
class SpellingMarks;
} // namespace nobrel::spelling
namespace nobrel::images {
class ImageAccessController;
class ImageLoader;
} // namespace nobrel::images

namespace nobrel::app {

/// The rendered, editable document of one window: the framework's document
/// view over the window's `EditorController`, with the block components, key
/// actions and plugins of the controller's features, the stylesheet for the
/// theme and margins, and two handles for dragging the margins.
///
/// The screen holds no document state. The view is view state and is made
/// again whenever the controller replaces its editor (a file was loaded);
/// the stylesheet is cached per controller and rebuilt only when the
/// brightness, the margin width or the file path changes.
class EditorScreen : public QWidget
{
    Q_OBJECT

public:
    /// `imageAccess` may be null (images then load only where readable).
    EditorScreen(std::shared_ptr<editor::EditorController> controller, images::ImageAccessController *imageAccess,
                 QWidget *parent = nullptr);
    ~EditorScreen() override;

    /// The width of the side margins, in points.
    qreal gutterWidth() const { return m_gutterWidth; }
    void setGutterWidth(qreal width);
    /// Draws the line ends of wrapped source lines as breaks (they flow as
    /// spaces otherwise).
    void setShowSourceLineBreaks(bool show);
    /// Fades all but the caret's block and keeps the caret's line in the
    /// middle (the view's focus mode, kept across the views of new files).
    void setFocusMode(bool on);
    /// Marks the misspelt words `checker` finds (null: none).
    void setSpellChecker(spelling::SpellChecker *checker);
    /// The spelling items of the text's context menu at `viewportPoint`.
    QList<QAction *> spellingMenuItems(const QPoint &viewportPoint, QMenu *menu);
    /// Called with the new margin width when a handle is dragged (the caller
    /// clamps and stores it, then calls `setGutterWidth`). Without an action
    /// no handles are shown.
    void setWidthChangeAction(std::function<void(qreal)> action);
    /// The face and size of the note's text (the preference; zoom included).
    void setNoteFont(const editor::NoteFont &font);
    /// What Ctrl+wheel over the document does: zoom by one step up (1) or
    /// down (-1). Without an action the wheel only scrolls.
    void setZoomAction(std::function<void(int steps)> action) { m_zoom = std::move(action); }

    /// How links open and the link items of the tables' menus; the view is
    /// built again with them. Without them links in tables do nothing.
    struct LinkActions
    {
        std::function<void(const QString &address)> open;
        editor::LinkMenuActions menuActions;
        /// The clipboard items of the tables' menus.
        std::function<QList<QAction *>(QMenu *menu)> clipboardMenuActions;
    };
    void setLinkActions(LinkActions actions);

    /// What drops on the note and pasted pictures need from the application.
    void setDropActions(EditorDrops::Actions actions);
    EditorDrops *drops() const { return m_drops; }

    /// The brightness the screen draws with: the theme's, unless overridden.
    editor::Brightness brightness() const;
    void setBrightnessOverride(std::optional<editor::Brightness> brightness);

    framework::DocumentView *view() const { return m_view; }

    /// Paints the matches of `find` over the document and scrolls to the
    /// match it reveals; null paints none.
    void setFindController(editor::FindController *find);
    editor::EditorController &controller() const { return *m_controller; }
    /// The input-method adapter of the controller's current editor: one per
    /// editor, made with the view for it.
    const editor::TableAwareImeOverrides *imeOverrides() const { return m_imeOverrides.get(); }

    /// The framework's key mapping without its own undo and redo: those go
    /// through the controller only.
    static QVector<framework::KeyboardAction> frameworkKeyboardActions();
    /// The stylesheet for a controller, from the cache when brightness,
    /// margin width, note font (none: the desktop's), file path and the
    /// showing of source line breaks are those it was built for.
    static std::shared_ptr<const framework::Stylesheet>
    stylesheetFor(const editor::EditorController &controller, editor::Brightness brightness, qreal gutterWidth,
                  const std::optional<editor::NoteFont> &font = std::nullopt, bool showSourceLineBreaks = false);

protected:
    /// Ctrl+Enter and Ctrl+Shift+Enter add table rows only inside a table;
    /// elsewhere the document gets the key (a code block leaves on it).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildView();
    void refresh();
    /// Lays every block out again (an image arrived, access was granted,
    /// manual table sizes changed).
    void relayout();
    void placeHandles();
    void attachFind();

    std::shared_ptr<editor::EditorController> m_controller;
    QPointer<images::ImageAccessController> m_imageAccess;
    images::ImageLoader *m_imageLoader;
    QPointer<framework::DocumentView> m_view;
    /// The controller's editor generation the view was built for.
    quint64 m_viewGeneration = 0;
    std::shared_ptr<editor::TableAwareImeOverrides> m_imeOverrides;
    QPointer<editor::FindController> m_find;
    find_bar::DocumentOverlayStylePhase *m_overlay = nullptr;
    QPointer<find_bar::FindReveal> m_findReveal;
    /// What the last layout was made with: a change of anything else (a
    /// keystroke, a caret move) leaves the laid-out blocks alone, since the
    /// view lays out changed blocks again by itself.
    std::shared_ptr<const framework::Stylesheet> m_laidOutStylesheet;
    std::optional<bool> m_laidOutReadOnly;
    QMap<QString, editor::TableSizeOverrides> m_laidOutTableSizes;
    qreal m_gutterWidth = 32;
    bool m_showSourceLineBreaks = false;
    std::optional<editor::NoteFont> m_noteFont;
    std::function<void(int)> m_zoom;
    bool m_focusMode = false;
    spelling::SpellingMarks *m_spelling = nullptr;
    bool m_rebuildPending = false;
    std::optional<editor::Brightness> m_brightnessOverride;
    std::function<void(qreal)> m_widthChange;
    LinkActions m_links;
    EditorDrops *m_drops = nullptr;
    QWidget *m_leftHandle = nullptr;
    QWidget *m_rightHandle = nullptr;
};

} // namespace nobrel::app
