// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_screen.h"

#include "blocks/container_context.h"
#include "controller/editor_controller.h"
#include "find/find_controller.h"
#include "find_bar/document_overlay.h"
#include "find_bar/find_reveal.h"
#include "framework/view/document_view.h"
#include "images/image_access_controller.h"
#include "images/md_image_component.h"
#include "spelling/spelling_marks.h"
#include "tables/table_aware_ime_overrides.h"
#include "theme/editor_stylesheet.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

namespace nobrel::app {

using editor::Brightness;
using editor::EditorController;
using editor::EditorPalette;

namespace {

// The events by which a view draws or takes input.
bool isInputOrPaint(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

/// The last stylesheet of each controller with what it was built for. The
/// entry goes with its controller.
struct StylesheetEntry
{
    Brightness brightness;
    qreal gutterWidth;
    std::optional<editor::NoteFont> font;
    bool showSourceLineBreaks;
    // The path is not an input of the stylesheet itself. It is kept so that a controller whose
    // path changes gets a new stylesheet object, which makes refresh() set the whole view up
    // again.
    std::optional<QString> path;
    std::shared_ptr<const framework::Stylesheet> stylesheet;
};

// The key is the controller's address and is only compared, not followed. The entry has to be
// erased when the controller dies, or a later controller at the same address could find it. There
// is no lock, so all use must stay on one thread.
std::unordered_map<const EditorController *, StylesheetEntry> &stylesheets()
{
    static std::unordered_map<const EditorController *, StylesheetEntry> cache;
    return cache;
}

/// An invisible strip over the inner edge of a margin; dragging it reports
/// the horizontal movement since the last report.
class GutterHandle : public QWidget
{
public:
    // `dragged` is called without a check, so it must hold a callable.
    GutterHandle(const QString &id, std::function<void(qreal dx)> dragged, QWidget *parent)
        : QWidget(parent), m_dragged(std::move(dragged))
    {
        setObjectName(id);
        setCursor(Qt::SizeHorCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Global coordinates are needed because the strip moves along with the margin it drags; a
        // position relative to the strip would shift under the pointer.
        m_lastX = event->globalPos().x();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Empty means that no left-button press started a drag here, so plain moves report
        // nothing.
        if (!m_lastX)
            return;
        const int x = event->globalPos().x();
        const qreal dx = x - *m_lastX;
        // Each report is relative to the one before: a press at x 100 followed by moves to 104 and
        // 101 reports 4 and then -3.
        m_lastX = x;
        if (dx != 0)
            m_dragged(dx);
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_lastX.reset(); }

private:
    std::function<void(qreal)> m_dragged;
    std::optional<int> m_lastX;
};

// In pixels; half of it lies on either side of the margin's inner edge.
constexpr int kHandleWidth = 8;

} // namespace

EditorScreen::EditorScreen(std::shared_ptr<EditorController> controller, images::ImageAccessController *imageAccess,
                           QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_imageAccess(imageAccess),
      m_imageLoader(&images::ImageLoader::shared())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_controller.get(), &EditorController::changed, this, &EditorScreen::refresh);
    // A new file may still be on its way to the disk when its editor
    // replaces the old one: the view of the old one must not see another key.
    connect(m_controller.get(), &EditorController::editorReplaced, this, &EditorScreen::refresh);
    connect(m_imageLoader, &images::ImageLoader::loaded, this, &EditorScreen::relayout);
    if (m_imageAccess)
        connect(m_imageAccess, &images::ImageAccessController::changed, this, &EditorScreen::relayout);
    m_overlay = new find_bar::DocumentOverlayStylePhase(this);
    m_overlay->attachEditor(m_controller.get());
    const EditorController *key = m_controller.get();
    connect(m_controller.get(), &QObject::destroyed, [key] { stylesheets().erase(key); });
    m_drops = new EditorDrops(m_controller, this, this);
    rebuildView();
}

EditorScreen::~EditorScreen()
{
    m_overlay->detach();
    // Cleared only while it still points at this screen's view; another view may have been
    // registered on the same controller since.
    if (m_view && m_controller->documentLayoutKey()->layout == m_view.data())
        m_controller->documentLayoutKey()->layout = nullptr;
}

Brightness EditorScreen::brightness() const
{
    return m_brightnessOverride.value_or(editor::currentThemeBrightness());
}

// An empty value goes back to following the current theme. While an override is set, palette
// changes of the system do not cause a refresh.
void EditorScreen::setBrightnessOverride(std::optional<Brightness> brightness)
{
    m_brightnessOverride = brightness;
    refresh();
}

void EditorScreen::setGutterWidth(qreal width)
{
    if (width == m_gutterWidth)
        return;
    m_gutterWidth = width;
    refresh();
}

void EditorScreen::setShowSourceLineBreaks(bool show)
{
    if (show == m_showSourceLineBreaks)
        return;
    m_showSourceLineBreaks = show;
    refresh();
}

void EditorScreen::setFocusMode(bool on)
{
    m_focusMode = on;
    if (m_view)
        m_view->setFocusMode(on);
}

void EditorScreen::setSpellChecker(spelling::SpellChecker *checker)
{
    delete m_spelling;
    m_spelling = checker ? new spelling::SpellingMarks(checker, this) : nullptr;
    if (m_spelling && m_view)
        m_spelling->attach(*m_view);
}

QList<QAction *> EditorScreen::spellingMenuItems(const QPoint &viewportPoint, QMenu *menu)
{
    return m_spelling ? m_spelling->menuItemsAt(viewportPoint, menu) : QList<QAction *>();
}

// The strips are made at the first non-empty action and afterwards only shown or hidden. Their
// callbacks read m_widthChange at the time of the drag, so a replaced action needs no new strips.
// A drag only proposes a width: m_gutterWidth stays as it is until setGutterWidth() is called.
void EditorScreen::setWidthChangeAction(std::function<void(qreal)> action)
{
    m_widthChange = std::move(action);
    if (m_widthChange && !m_leftHandle) {
        m_leftHandle = new GutterHandle(
            QStringLiteral("gutter-handle-left"), [this](qreal dx) { m_widthChange(m_gutterWidth + dx); }, this);
        // The signs differ because the right margin grows towards the left. With a gutter of 100,
        // a drag of 5 to the right asks for 105 on the left strip and for 95 on this one.
        m_rightHandle = new GutterHandle(
            QStringLiteral("gutter-handle-right"), [this](qreal dx) { m_widthChange(m_gutterWidth - dx); }, this);
    }
    if (m_leftHandle) {
        m_leftHandle->setVisible(bool(m_widthChange));
        m_rightHandle->setVisible(bool(m_widthChange));
    }
    placeHandles();
}

void EditorScreen::placeHandles()
{
    if (!m_leftHandle)
        return;
    // Each strip straddles the inner edge of its margin.
    const int edge = qRound(m_gutterWidth) - kHandleWidth / 2;
    // Example: with a gutter of 100 and a screen 800 wide, edge is 96. The left strip starts at 96
    // and the right one at 800 - 96 - 8 = 696, so they are centred on 100 and 700.
    m_leftHandle->setGeometry(edge, 0, kHandleWidth, height());
    m_rightHandle->setGeometry(width() - edge - kHandleWidth, 0, kHandleWidth, height());
    m_leftHandle->raise();
    m_rightHandle->raise();
}

void EditorScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHandles();
}

void EditorScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The system appearance changed: new stylesheet and colours at once.
    if (event->type() == QEvent::PaletteChange && !m_brightnessOverride)
        refresh();
}

QVector<framework::KeyboardAction> EditorScreen::frameworkKeyboardActions()
{
    QVector<framework::KeyboardAction> actions = framework::defaultKeyboardActions();
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [](const framework::KeyboardAction &action) {
                                     // The whole name has to match, in any case; an action whose
                                     // name merely contains "undo" stays in the list.
                                     return action.name.compare(QLatin1String("undo"), Qt::CaseInsensitive) == 0
                                            || action.name.compare(QLatin1String("redo"), Qt::CaseInsensitive) == 0;
                                 }),
                  actions.end());
    return actions;
}

std::shared_ptr<const framework::Stylesheet> EditorScreen::stylesheetFor(const EditorController &controller,
                                                                         Brightness brightness, qreal gutterWidth,
                                                                         const std::optional<editor::NoteFont> &font,
                                                                         bool showSourceLineBreaks)
{
    auto &cache = stylesheets();
    const auto found = cache.find(&controller);
    if (found != cache.end() && found->second.brightness == brightness && found->second.gutterWidth == gutterWidth
        && found->second.font == font && found->second.showSourceLineBreaks == showSourceLineBreaks
        && found->second.path == controller.path()) {
        return found->second.stylesheet;
    }
    auto stylesheet = std::make_shared<const framework::Stylesheet>(
        editor::buildEditorStylesheet(brightness, gutterWidth, font, showSourceLineBreaks));
    cache[&controller] =
        StylesheetEntry{brightness, gutterWidth, font, showSourceLineBreaks, controller.path(), stylesheet};
    return stylesheet;
}

void EditorScreen::setNoteFont(const editor::NoteFont &font)
{
    if (m_noteFont == font)
        return;
    m_noteFont = font;
    refresh();
}

void EditorScreen::setFindController(editor::FindController *find)
{
    if (find == m_find)
        return;
    m_find = find;
    m_overlay->attachFind(find);
    attachFind();
}

// A FindReveal is tied to one find controller and one view, so a change of either comes through
// here. Without a find controller none is made.
void EditorScreen::attachFind()
{
    delete m_findReveal;
    if (m_find && m_view)
        m_findReveal = new find_bar::FindReveal(*m_find, *m_view, m_view);
}

// The link actions reach the component builders only in the full set-up of refresh(), which is
// skipped while the stylesheet is unchanged. A new view forces that set-up.
void EditorScreen::setLinkActions(LinkActions actions)
{
    m_links = std::move(actions);
    if (m_view)
        rebuildView();
}

void EditorScreen::setDropActions(EditorDrops::Actions actions)
{
    m_drops->setActions(std::move(actions));
}

void EditorScreen::rebuildView()
{
    // The view belongs to one editor instance: a loaded file brings a new
    // editor, and with it a new view from scratch.
    // The new view takes the focus over from the old one, also while a
    // dialog is in front (the disk's version was just taken): otherwise the
    // window would hand it to its first control when it comes back.
    QWidget *focused = window() ? window()->focusWidget() : nullptr;
    const bool takeFocus = hasFocus() || !focused || (m_view && focused == m_view.data());
    if (m_view) {
        m_overlay->detach();
        if (m_spelling)
            m_spelling->detach();
        if (m_controller->documentLayoutKey()->layout == m_view.data())
            m_controller->documentLayoutKey()->layout = nullptr;
        delete m_view;
    }
    m_view = new framework::DocumentView(m_controller->editor(), m_controller->operations(), this);
    m_viewGeneration = m_controller->editorGeneration();
    m_imeOverrides = std::make_shared<editor::TableAwareImeOverrides>();
    m_view->setObjectName(QStringLiteral("editor-document-view"));
    m_view->setAccessibleName(QStringLiteral("Note"));
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    layout()->addWidget(m_view);
    // Shown now rather than when the layout gets to it: a hidden widget
    // cannot hold its window's focus.
    if (isVisible())
        m_view->show();
    m_controller->documentLayoutKey()->layout = m_view.data();
    m_laidOutStylesheet.reset();
    m_laidOutReadOnly.reset();
    m_view->setFocusMode(m_focusMode);
    m_overlay->attach(*m_view);
    m_drops->watch(m_view);
    if (m_spelling)
        m_spelling->attach(*m_view);
    attachFind();
    refresh();
    if (takeFocus)
        m_view->setFocus();
    if (m_leftHandle) {
        m_leftHandle->raise();
        m_rightHandle->raise();
    }
}

bool EditorScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only input and paint concern the filter. Anything else may come while
    // the view is being destroyed (it gives up the focus then), when it must
    // not be taken for a view any more.
    if (!isInputOrPaint(event->type()))
        return QWidget::eventFilter(watched, event);
    // The controller replaces its editor when a file opens or a new one is
    // made, and tells its listeners only once the file operation ends (File >
    // New writes the file first). Until the view is rebuilt it must neither
    // draw nor take input: its editor is gone.
    if (m_view && (watched == m_view.data() || watched == m_view->viewport())
        && m_viewGeneration != m_controller->editorGeneration()) {
        if (!std::exchange(m_rebuildPending, true)) {
            QTimer::singleShot(0, this, [this] {
                m_rebuildPending = false;
                refresh();
            });
        }
        return true;
    }
    // Ctrl+wheel zooms the text, as in every document program.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Wheel && m_zoom) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                m_zoom(delta > 0 ? 1 : -1);
            return true;
        }
    }
    if (watched == m_view.data() && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool rowKey =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
        if (rowKey && !m_controller->caretInTable()) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditorScreen::refresh()
{
    // Loading a file sets the controller's editor up afresh, with the
    // controller's own reactions only; attaching again is a no-op otherwise.
    const editor::EditorExtensions &extensions = m_controller->extensions();
    extensions.attachPlugins(m_controller->editor());
    if (m_viewGeneration != m_controller->editorGeneration()) {
        rebuildView();
        return;
    }
    if (!m_view)
        return;
    const EditorPalette &palette = EditorPalette::forBrightness(brightness());
    m_overlay->updatePalette(palette);
    // Most changes are edits and caret moves, which the view follows block by
    // block; only what every block is drawn with sets the view up again.
    std::shared_ptr<const framework::Stylesheet> stylesheet =
        stylesheetFor(*m_controller, brightness(), m_gutterWidth, m_noteFont, m_showSourceLineBreaks);
    const bool readOnly = m_controller->isReadOnly();
    if (stylesheet == m_laidOutStylesheet && m_laidOutReadOnly == readOnly) {
        const auto &sizes = m_controller->tableSizeOverrides();
        if (sizes != m_laidOutTableSizes) {
            // Only the tables whose sizes changed are drawn again, and in
            // them only the cells whose width changed are laid out again.
            QSet<QString> changed;
            for (auto entry = sizes.cbegin(); entry != sizes.cend(); ++entry) {
                if (m_laidOutTableSizes.value(entry.key()) != entry.value())
                    changed.insert(entry.key());
            }
            for (auto entry = m_laidOutTableSizes.cbegin(); entry != m_laidOutTableSizes.cend(); ++entry) {
                if (!sizes.contains(entry.key()))
                    changed.insert(entry.key());
            }
            m_laidOutTableSizes = sizes;
            for (const QString &table : std::as_const(changed))
                m_view->layoutCache().rebuildComponent(table);
            m_view->viewport()->update();
        }
        return;
    }
    m_laidOutStylesheet = stylesheet;
    m_laidOutReadOnly = readOnly;
    m_laidOutTableSizes = m_controller->tableSizeOverrides();
    framework::DocumentViewConfig config;
    const std::weak_ptr<EditorController> weak = m_controller;
    const editor::ViewContext context{
        palette,
        [weak]() -> std::optional<QString> {
            const auto controller = weak.lock();
            return controller ? controller->path() : std::nullopt;
        },
        [weak](const QString &tableId) -> const editor::TableSizeOverrides * {
            const auto controller = weak.lock();
            if (!controller)
                return nullptr;
            const auto found = controller->tableSizeOverrides().constFind(tableId);
            return found == controller->tableSizeOverrides().constEnd() ? nullptr : &found.value();
        },
        m_controller->frameScheduler(),
        m_imageAccess.data(),
        m_imageLoader,
        editor::TableSizeSetters{[weak](const QString &tableId, int column, double width) {
                                     if (const auto controller = weak.lock())
                                         controller->setTableColumnWidth(tableId, column, width);
                                 },
                                 [weak](const QString &tableId, int row, double height) {
                                     if (const auto controller = weak.lock())
                                         controller->setTableRowHeight(tableId, row, height);
                                 }},
        m_links.open,
        m_links.menuActions,
        m_links.clipboardMenuActions};
    config.componentBuilders = extensions.componentBuilders(context);
    config.decorationProviders = extensions.decorationProviders(context);
    config.keyboardActions = extensions.keyActions(m_controller->frameScheduler());
    config.frameworkKeyboardActions = frameworkKeyboardActions();
    config.stylesheet = std::move(stylesheet);
    config.selectionColor = palette.selection;
    config.readOnly = readOnly;
    config.imeOverride = editor::TableAwareImeOverrides::hook(m_imeOverrides);
    config.frameScheduler = &m_controller->frameScheduler();
    config.continuesListItem = editor::continuesListItem;
    m_view->setConfig(std::move(config));
    relayout();
    placeHandles();
}

// Drops all cached layouts, not just those in sight, which makes it the costly path; size changes
// of single tables go through rebuildComponent() in refresh() instead.
void EditorScreen::relayout()
{
    if (!m_view)
        return;
    m_view->layoutCache().reset();
    m_view->viewport()->update();
}

} // namespace nobrel::app
