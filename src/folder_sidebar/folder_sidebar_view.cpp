// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "folder_sidebar/folder_sidebar_view.h"

#include "folder_sidebar/folder_rename_field.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "native/file_operation_exception.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace nobrel::folder_sidebar {

namespace {

// The list is told that all rows share one size, so this height holds for every row. The three
// sizes also fix where a name starts: at depth 0 the icon sits at 8 and the name at 8 + 16 + 6 =
// 30.
constexpr int rowHeight = 24;
constexpr int iconSize = 16;
constexpr int iconGap = 6;

// Left edge of a row's icon: 8 at depth 0, 24 at depth 1, 40 at depth 2. The delegate and the
// rename field both use it, which keeps the field over the painted name.
int indentOf(int depth)
{
    return 8 + 16 * depth;
}

// Lightness runs from 0 to 255, so a window colour in the darker half counts as dark. The palette
// itself is asked, with no separate setting to keep in step.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The desktop's icon theme comes first; the style's own pixmap is used when the theme has no icon
// of that name. `name` must be Latin-1.
QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    return QIcon::fromTheme(QLatin1String(name), style->standardIcon(fallback));
}

} // namespace

// --- rows ------------------------------------------------------------------

/// The shown rows: the root's children in order, each expanded folder
/// followed by its own, one level deeper. Rebuilt from the tree on every
/// notification; when the rows are the same as before (a width change, a
/// rename that started) only their nodes are swapped, so the list keeps its
/// scroll position and nothing is laid out again.
class FolderTreeRows : public QAbstractListModel
{
public:
    // A row shares ownership of its node, so what the list shows stays alive after the controller
    // has replaced its tree, until the next `setTree`.
    struct Row
    {
        std::shared_ptr<FileTreeNode> node;
        int depth = 0;
        bool isFolder = false;
        // A copy taken when the rows were built: toggling the node changes the painted icon once
        // `setTree` has run again.
        bool expanded = false;
        /// The same entry at the same depth; whether it is expanded is only
        /// how it is painted.
        bool sameEntry(const Row &o) const
        {
            return depth == o.depth && isFolder == o.isFolder && node->path == o.node->path;
        }
    };

    using QAbstractListModel::QAbstractListModel;

    // A flat list: rows have no children, so a valid parent has none to report, whatever its depth
    // in the folder tree.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    // The delegate reads the rows directly through `rowAt`. These roles serve the rest of Qt:
    // tooltips, accessibility, and the list's search by typed letters, which matches the display
    // text.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const Row &row = m_rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return row.node->name;
        case Qt::ToolTipRole: return row.node->path;
        default: return {};
        }
    }

    // Finds the one stretch that differs between the old and the new rows and replaces just that.
    // Example: from A B C D to A B X C D the prefix is 2 and the suffix is 2, so `first` is 2,
    // `removedLast` is 1 (nothing to remove) and `insertedLast` is 2: one row goes in at 2. A null
    // root gives no rows and empties the list.
    void setTree(const std::shared_ptr<FolderTreeNode> &root)
    {
        std::vector<Row> rows;
        rows.reserve(m_rows.size() + 16);
        if (root && root->children)
            flatten(*root->children, 0, rows);
        // A change on disk mostly adds or removes a few rows in one place:
        // tell the list just that stretch, so it keeps its scroll position
        // and lays out nothing else.
        const size_t common = std::min(rows.size(), m_rows.size());
        size_t prefix = 0;
        while (prefix < common && rows[prefix].sameEntry(m_rows[prefix]))
            ++prefix;
        size_t suffix = 0;
        // The bound `common - prefix` keeps a row from being counted at both ends. For an
        // unchanged list the prefix already covers everything; if the suffix counted the rows
        // again, the second swap below would put the old nodes back.
        while (suffix < common - prefix && rows[rows.size() - 1 - suffix].sameEntry(m_rows[m_rows.size() - 1 - suffix]))
            ++suffix;
        // Both ranges start at `first` and include their last row, as the model's begin calls
        // expect. An empty range shows as a last row before `first`, and its begin call must then
        // be skipped.
        const int first = int(prefix);
        const int removedLast = int(m_rows.size() - suffix) - 1;
        const int insertedLast = int(rows.size() - suffix) - 1;

        // The old rows hold the last references to the previous tree: a
        // rescan of a big folder frees thousands of nodes, which the thread
        // pool can do as well as the UI thread.
        std::vector<Row> old;
        if (removedLast >= first) {
            beginRemoveRows({}, first, removedLast);
            // Moved out before the erase, so that the nodes are not freed here on the UI thread
            // between the begin and end calls.
            old.assign(std::make_move_iterator(m_rows.begin() + first),
                       std::make_move_iterator(m_rows.begin() + removedLast + 1));
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + removedLast + 1);
            endRemoveRows();
        }
        // Unchanged rows take the new tree's nodes, so gestures act on the
        // controller's current tree.
        for (size_t i = 0; i < prefix; ++i)
            std::swap(m_rows[i], rows[i]);
        // Only the common prefix and suffix are left in `m_rows` now, so counting from the end
        // pairs the same entries in both lists. The swaps leave the old nodes in `rows`, where
        // they are collected below.
        for (size_t i = 0; i < suffix; ++i)
            std::swap(m_rows[m_rows.size() - 1 - i], rows[rows.size() - 1 - i]);
        // The new stretch is moved, not copied, out of `rows`; what stays behind there are rows
        // with empty node pointers, which cost nothing to drop.
        if (insertedLast >= first) {
            beginInsertRows({}, first, insertedLast);
            m_rows.insert(m_rows.begin() + first, std::make_move_iterator(rows.begin() + first),
                          std::make_move_iterator(rows.begin() + insertedLast + 1));
            endInsertRows();
        }
        // A kept row may have been expanded or collapsed, which `sameEntry` ignores. The views
        // have to hear of it although no row was added or removed.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        // `rows` now holds the replaced nodes of the unchanged rows; they join the removed ones so
        // that all are released together.
        old.insert(old.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        // Small lists are released right here when `old` goes out of scope, as a pool task would
        // not pay for itself. After a mere expand or collapse the tree is still held elsewhere,
        // and this just lowers reference counts.
        if (old.size() > 256)
            QThreadPool::globalInstance()->start([dropped = std::move(old)]() mutable { dropped.clear(); });
    }

    // Null outside the range, so the -1 of `rowOf` can be passed straight in and a loop can run
    // until null. The pointer aims into `m_rows` and is good until the next `setTree`.
    const Row *rowAt(int row) const { return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr; }
    int rowOf(const QString &path) const
    {
        // Asked a few times per rebuild; a scan is cheaper than keeping an
        // index of ten thousand paths up to date.
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].node->path == path)
                return int(i);
        }
        return -1;
    }

private:
    // Depth first, parents before children: a folder a that is expanded and holds x.md, followed
    // by b.md, gives a at depth 0, x.md at depth 1 and b.md at depth 0.
    static void flatten(const FileTreeNodeList &children, int depth, std::vector<Row> &rows)
    {
        for (const FileTreeNodePtr &child : children) {
            auto *folder = dynamic_cast<FolderTreeNode *>(child.get());
            // A folder marked as expanded whose children have not been listed counts as collapsed:
            // there is nothing to show below it, and `children` must not be dereferenced.
            const bool expanded = folder && folder->expanded && folder->children;
            rows.push_back(Row{child, depth, folder != nullptr, expanded});
            if (expanded)
                flatten(*folder->children, depth + 1, rows);
        }
    }

    // Changed in `setTree` alone, between the begin and end calls that keep the list's own indexes
    // in step.
    std::vector<Row> m_rows;
};

/// Paints a row: indentation, the folder or document icon, the name cut with
/// an ellipsis; the open note on grey, the keyboard's row as selected.
class FolderRowDelegate : public QStyledItemDelegate
{
public:
    // Keeps references, so the model and the view must outlive the delegate.
    FolderRowDelegate(const FolderTreeRows &rows, const FolderSidebarView &view, QObject *parent)
        : QStyledItemDelegate(parent), m_rows(rows), m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, rowHeight}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const FolderTreeRows::Row *row = m_rows.rowAt(index.row());
        if (!row)
            return;
        const QRect rect = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Active;
        // The highlight colour is for the selected row while the list has the keyboard. Without
        // the focus, the selected row gets the same grey as the open note, and a row that is both
        // is highlighted when the list is focused.
        if (selected && option.widget && option.widget->hasFocus()) {
            painter->fillRect(rect, option.palette.color(QPalette::Active, QPalette::Highlight));
        } else if (m_view.currentPath() == row->node->path || selected) {
            painter->fillRect(rect, FolderSidebarView::currentRowFor(option.palette));
        }
        Q_UNUSED(focused);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const QIcon icon = row->isFolder ? (row->expanded ? themedIcon("folder-open", QStyle::SP_DirOpenIcon, style)
                                                          : themedIcon("folder", QStyle::SP_DirClosedIcon, style))
                                         : themedIcon("text-markdown", QStyle::SP_FileIcon, style);
        // In a row 24 high the icon starts (24 - 16) / 2 = 4 below the top. At depth 1 it sits at
        // x = 24 and the name starts at 46, leaving 4 free at the right edge.
        const int x = rect.left() + indentOf(row->depth);
        icon.paint(painter, QRect(x, rect.top() + (rect.height() - iconSize) / 2, iconSize, iconSize));
        const QRect textRect(x + iconSize + iconGap, rect.top(), rect.right() - (x + iconSize + iconGap) - 4,
                             rect.height());
        const bool onHighlight = selected && option.widget && option.widget->hasFocus();
        painter->setPen(option.palette.color(onHighlight ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(row->node->name, Qt::ElideRight, textRect.width()));
    }

private:
    const FolderTreeRows &m_rows;
    const FolderSidebarView &m_view;
};

/// The list: clicks are the sidebar's own gestures (a second click renames,
/// so a double click must not be Qt's), and the keys follow the desktop's
/// file lists.
class FolderTreeList : public QListView
{
public:
    explicit FolderTreeList(FolderSidebarView &view) : QListView(&view), m_view(view)
    {
        setObjectName(QStringLiteral("folder-sidebar-list"));
        // Lets the list measure one row and use that size for the rest, which matters with
        // thousands of rows.
        setUniformItemSizes(true);
        // Renaming has its own field laid over the row, so the list must not open an item editor
        // as well.
        setEditTriggers(NoEditTriggers);
        setSelectionMode(SingleSelection);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextElideMode(Qt::ElideRight);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        // Left unfilled so that the background painted by the sidebar shows through behind the
        // rows.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setAccessibleName(tr("Notes"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembered for the release, which counts as a click only on the same row. The right
        // button is passed on to Qt too, so its row becomes the current one before the menu opens.
        m_pressed = indexAt(event->pos());
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            QListView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Qt's double click is two clicks here: the row's own timing decides.
        mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // No drag selection: the keyboard's row moves with clicks only.
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->pos());
        QListView::mouseReleaseEvent(event);
        // Pressing on one row and letting go on another does nothing. If the pressed row was
        // removed in between, the persistent index has become invalid and matches no row.
        if (event->button() == Qt::LeftButton && index.isValid() && index == m_pressed)
            m_view.clickRow(index, event->modifiers());
        m_pressed = QPersistentModelIndex();
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The menu key has no useful mouse position: it takes the current row, and the menu opens
        // at that row's lower left corner.
        QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
        if (!index.isValid())
            return;
        const QPoint at = event->reason() == QContextMenuEvent::Mouse
                              ? event->globalPos()
                              : viewport()->mapToGlobal(visualRect(index).bottomLeft());
        m_view.showContextMenu(index, at);
    }

    // Keys handled here end here, even without a current row; the rest, such as Up, Down and typed
    // letters, keep Qt's behaviour.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QModelIndex index = currentIndex();
        // Holding the shared pointer keeps the node alive while the calls below run, even if they
        // lead to new rows. Without a current row it is null, and so is `folder`, as it is for a
        // file.
        const auto node = m_view.nodeAt(index);
        auto *folder = dynamic_cast<FolderTreeNode *>(node.get());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (node)
                m_view.activateRow(index);
            return;
        case Qt::Key_F2:
            if (node)
                m_view.m_controller.startRename(node->path);
            return;
        case Qt::Key_Delete:
            if (node)
                m_view.confirmTrash(node);
            return;
        // Right opens a collapsed folder, and on an open one steps to the next row, its first
        // child if it shows one. On a file it does nothing.
        case Qt::Key_Right:
            if (folder && !folder->expanded)
                m_view.m_controller.toggleExpanded(*folder);
            else if (folder)
                setCurrentIndex(model()->index(index.row() + 1, 0));
            return;
        // Left closes an open folder; from a file or a closed folder it goes up, from /n/a/x.md to
        // the row of /n/a. The root has no row of its own, so at the top level `rowOf` yields -1
        // and the selection stays.
        case Qt::Key_Left:
            if (folder && folder->expanded) {
                m_view.m_controller.toggleExpanded(*folder);
            } else if (node) {
                // To the parent folder's row.
                const QString parent = node->path.left(node->path.lastIndexOf(QLatin1Char('/')));
                const int row = m_view.m_rows->rowOf(parent);
                if (row >= 0)
                    setCurrentIndex(model()->index(row, 0));
            }
            return;
        default: QListView::keyPressEvent(event);
        }
    }

private:
    FolderSidebarView &m_view;
    // Persistent, so it follows its row when rows are added or removed between press and release.
    QPersistentModelIndex m_pressed;
};

/// The strip on the panel's right edge that drags its width.
class ResizeHandle : public QWidget
{
public:
    ResizeHandle(FolderSidebarController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("folder-sidebar-resize-handle"));
        setCursor(Qt::SizeHorCursor);
        // The handle paints nothing; its cursor is what shows that the edge can be dragged.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Global coordinates, because the handle moves along with the edge it drags: positions
        // relative to itself would shift with each change of width.
        m_startX = event->globalPos().x();
        m_startWidth = m_controller.width();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Measured from the press, not from the previous move, so rounding does not add up.
        // Pressed at 1000 with a width of 240, the pointer at 1050 asks for 290.
        if (m_dragging)
            m_controller.setWidth(m_startWidth + (event->globalPos().x() - m_startX));
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

private:
    FolderSidebarController &m_controller;
    bool m_dragging = false;
    int m_startX = 0;
    double m_startWidth = 0;
};

// --- the view --------------------------------------------------------------

FolderSidebarView::FolderSidebarView(FolderSidebarController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("folder-sidebar"));
    setAccessibleName(tr("Folder sidebar"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, bottomSpace);
    layout->setSpacing(0);

    // An empty strip above the toolbar, with no height until `setTopInset` gives it one.
    m_topInset = new QWidget(this);
    m_topInset->setFixedHeight(0);
    layout->addWidget(m_topInset);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("folder-sidebar-toolbar"));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(6, 4, 6, 4);
    tools->setSpacing(2);
    auto makeButton = [&](const char *key, const QString &tip, const QIcon &icon) {
        auto *button = new QToolButton(toolbar);
        button->setObjectName(QLatin1String(key));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setIcon(icon);
        button->setAutoRaise(true);
        // Reachable with Tab, but a click leaves the keyboard where it was, so the list keeps its
        // focus and its highlighted row.
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    m_newFileButton = makeButton("folder-sidebar-new-file-button", tr("New File"),
                                 themedIcon("document-new", QStyle::SP_FileIcon, style()));
    m_newFolderButton = makeButton("folder-sidebar-new-folder-button", tr("New Folder"),
                                   themedIcon("folder-new", QStyle::SP_FileDialogNewFolder, style()));
    m_hideButton = makeButton("folder-sidebar-hide-button", tr("Hide sidebar"),
                              themedIcon("go-previous", QStyle::SP_ArrowLeft, style()));
    tools->addWidget(m_newFileButton);
    tools->addWidget(m_newFolderButton);
    tools->addStretch(1);
    tools->addWidget(m_hideButton);
    layout->addWidget(toolbar);

    // `selectedFolder` falls back to the root's path when no row is current, so there has to be a
    // root before it is called.
    connect(m_newFileButton, &QToolButton::clicked, this, [this] {
        if (m_controller.root())
            createIn(selectedFolder(), false);
    });
    connect(m_newFolderButton, &QToolButton::clicked, this, [this] {
        if (m_controller.root())
            createIn(selectedFolder(), true);
    });
    connect(m_hideButton, &QToolButton::clicked, this, [this] { m_controller.toggleVisible(); });

    m_body = new QStackedWidget(this);
    m_message = new QLabel(m_body);
    m_message->setObjectName(QStringLiteral("folder-sidebar-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setMargin(12);
    m_body->addWidget(m_message);
    m_list = new FolderTreeList(*this);
    // The model has to exist before the delegate, which takes a reference to it.
    m_rows = new FolderTreeRows(this);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new FolderRowDelegate(*m_rows, *this, m_list));
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    // The rename field is a widget laid over its row, not a part of the row, so it must be placed
    // again whenever the list scrolls.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &FolderSidebarView::placeRenameField);

    // Not in the layout: it lies over the right edge of the other widgets, and `placeResizeHandle`
    // sets its geometry on each resize.
    m_resizeHandle = new ResizeHandle(m_controller, this);

    connect(&m_controller, &FolderSidebarController::changed, this, &FolderSidebarView::rebuild);
    // The controller may hold a folder already, and `changed` would not be repeated for this view,
    // so the first state is read at once.
    rebuild();
}

FolderSidebarView::~FolderSidebarView() = default;

QListView *FolderSidebarView::list() const
{
    return m_list;
}

QStringList FolderSidebarView::rowPaths() const
{
    QStringList paths;
    for (int row = 0; const FolderTreeRows::Row *r = m_rows->rowAt(row); ++row)
        paths.append(r->node->path);
    return paths;
}

// Null for an invalid index. Callers get a shared pointer rather than a row, since a row can be
// replaced while they work.
std::shared_ptr<FileTreeNode> FolderSidebarView::nodeAt(const QModelIndex &index) const
{
    const FolderTreeRows::Row *row = index.isValid() ? m_rows->rowAt(index.row()) : nullptr;
    return row ? row->node : nullptr;
}

void FolderSidebarView::setCurrentPath(const std::optional<QString> &path)
{
    if (path == m_currentPath)
        return;
    m_currentPath = path;
    followCurrentPath();
    // Needed even when `followCurrentPath` found no row for the new path: the row of the previous
    // note still has to lose its grey.
    m_list->viewport()->update();
}

void FolderSidebarView::setTopInset(int inset)
{
    m_topInset->setFixedHeight(qMax(0, inset));
}

void FolderSidebarView::rebuild()
{
    // Also reached while the handle is dragged: the controller owns the width, and the panel
    // follows it here.
    setFixedWidth(qRound(m_controller.width()));
    const bool hasRoot = m_controller.root() != nullptr;
    m_newFileButton->setEnabled(hasRoot);
    m_newFolderButton->setEnabled(hasRoot);

    // Three states: no folder chosen, a folder chosen but without a tree to show, and a tree. In
    // the first two the rows are still emptied below, as the root is null.
    if (!m_controller.rootPath()) {
        m_message->setText(tr("No folder open"));
        m_body->setCurrentWidget(m_message);
    } else if (!hasRoot) {
        m_message->setText(tr("Folder not found:\n") + *m_controller.rootPath()
                           + tr("\n\nUse Open Folder to choose again."));
        m_body->setCurrentWidget(m_message);
    } else {
        m_body->setCurrentWidget(m_list);
    }

    // The list moves the keyboard's row with the rows added or removed
    // before it; only when its own row went away does it go back to the
    // open note.
    m_rows->setTree(m_controller.root());
    if (!m_list->currentIndex().isValid())
        followCurrentPath();
    // Has to follow `setTree`, because the field's row is looked up among the new rows.
    syncRenameField();
    m_list->viewport()->update();
}

QString FolderSidebarView::selectedFolder() const
{
    // The selected folder, or the folder of the selected note, as in a file
    // manager: the buttons work where the user is.
    const auto node = nodeAt(m_list->currentIndex());
    // Nothing selected means the root folder. The root must not be null here; the toolbar buttons
    // check it before they ask.
    if (!node)
        return m_controller.root()->path;
    if (dynamic_cast<FolderTreeNode *>(node.get()))
        return node->path;
    return node->path.left(node->path.lastIndexOf(QLatin1Char('/')));
}

void FolderSidebarView::selectRow(const QString &path)
{
    // Connected to the end of a rename, when the new path may have no row yet or no longer; the
    // selection is then left alone.
    const int row = m_rows->rowOf(path);
    if (row < 0)
        return;
    const QModelIndex index = m_rows->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

// Selects the open note's row and scrolls to it. With no open note, or with one inside a collapsed
// folder, the selection stays as it is; no folder is expanded for it.
void FolderSidebarView::followCurrentPath()
{
    const int row = m_currentPath ? m_rows->rowOf(*m_currentPath) : -1;
    if (row < 0)
        return;
    const QModelIndex index = m_rows->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void FolderSidebarView::syncRenameField()
{
    const std::optional<QString> &renaming = m_controller.renaming();
    // -1 when nothing is being renamed and also when the entry has no row, for instance because
    // its folder was collapsed. The field is removed in both cases.
    const int row = renaming ? m_rows->rowOf(*renaming) : -1;
    // `*renaming` is read only after `row < 0` was false, which means that there is a value. A
    // different path closes the old field here, and the block below opens the new one in the same
    // pass.
    if (m_renameField && (row < 0 || m_renameField->path() != *renaming)) {
        // The keyboard stays in the sidebar when the rename ends there (Return,
        // Escape): hiding the field would otherwise hand the focus to the
        // next control, the note, where the next Delete would cut text.
        if (m_renameField->isAncestorOf(QApplication::focusWidget()))
            m_list->setFocus(Qt::OtherFocusReason);
        // Deleted later: a commit that is still running reports to it.
        m_renameField->hide();
        m_renameField->deleteLater();
        m_renameField = nullptr;
    }
    if (row >= 0 && !m_renameField) {
        const FolderTreeRows::Row *r = m_rows->rowAt(row);
        m_renameField =
            new FolderRenameField(m_controller, r->node->path, r->node->name, r->isFolder, m_list->viewport());
        // The renamed row is the selected one afterwards, under its new name.
        connect(m_renameField, &FolderRenameField::renamed, this, &FolderSidebarView::selectRow);
        // Scrolling comes first, as the field's place is worked out from where the row is on
        // screen.
        m_list->scrollTo(m_rows->index(row));
        placeRenameField();
        m_renameField->show();
        m_renameField->begin();
    } else {
        // The same rename goes on, but rows above it or the panel's width may have changed, so the
        // field has to move with its row.
        placeRenameField();
    }
}

void FolderSidebarView::placeRenameField()
{
    if (!m_renameField)
        return;
    const int row = m_rows->rowOf(m_renameField->path());
    const FolderTreeRows::Row *r = m_rows->rowAt(row);
    // A path without a row gives -1 and then null: the field stays where it is until
    // `syncRenameField` removes it.
    if (!r)
        return;
    const QRect rect = m_list->visualRect(m_rows->index(row));
    // Three pixels left of the painted name: at depth 1 the name starts at 46 and the field at 43.
    // The width below has a floor of 40, so deep rows in a narrow panel still get a usable field.
    const int x = indentOf(r->depth) + iconSize + iconGap - 3;
    const int width = qMax(40, rect.width() - x - 4);
    // Qt answers -1 for a widget whose height does not depend on its width; the size hint is used
    // then.
    const int height = m_renameField->heightForWidth(width) > 0 ? m_renameField->heightForWidth(width)
                                                                : m_renameField->sizeHint().height();
    // The line edit is centred on the row, not the whole field, which may be taller and reach
    // below it. An edit 30 high in a row of 24 starts (24 - 30) / 2 = 3 pixels above the row.
    m_renameField->setGeometry(x, rect.top() + (rect.height() - m_renameField->edit()->sizeHint().height()) / 2, width,
                               height);
    m_renameField->raise();
}

void FolderSidebarView::placeResizeHandle()
{
    m_resizeHandle->setGeometry(width() - resizeHandleWidth, 0, resizeHandleWidth, height());
    // Brought to the front because it overlaps the list and the toolbar, which would otherwise
    // take the mouse at the edge.
    m_resizeHandle->raise();
}

void FolderSidebarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundFor(palette()));
}

QColor FolderSidebarView::backgroundFor(const QPalette &palette)
{
    // A dark palette's base colour is darkened further, its brightness divided by 1.18. A light
    // palette is not consulted: the panel is then a fixed light grey.
    return isDark(palette) ? palette.color(QPalette::Base).darker(118) : QColor(0xec, 0xec, 0xee);
}

QColor FolderSidebarView::currentRowFor(const QPalette &palette)
{
    // Goes the other way from the background: brighter than the base colour on dark palettes, a
    // darker fixed grey on light ones.
    return isDark(palette) ? palette.color(QPalette::Base).lighter(125) : QColor(0xd6, 0xd6, 0xd8);
}

void FolderSidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeResizeHandle();
    placeRenameField();
}

void FolderSidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

// --- gestures --------------------------------------------------------------

void FolderSidebarView::clickRow(const QModelIndex &index, Qt::KeyboardModifiers modifiers)
{
    const auto node = nodeAt(index);
    // Clicks on the row being renamed are ignored, so they neither toggle the folder nor open the
    // note under the field.
    if (!node || m_controller.renaming() == node->path)
        return;
    auto *folder = dynamic_cast<FolderTreeNode *>(node.get());
    // Ctrl stands for the Command key of the desktop this design came from.
    if (!folder && (modifiers & Qt::ControlModifier)) {
        // Forgotten so that a plain click right after this one is not taken for the second click
        // of a rename.
        m_lastClickPath.reset();
        Q_EMIT openInNewWindowRequested(node->path);
        return;
    }
    // The second click on the same entry within `renameClickMs` renames it. The first one has
    // already opened the note or toggled the folder, and that is not undone. Resetting the path
    // makes a third click a first one again.
    if (m_lastClickPath == node->path && m_lastClick.isValid() && m_lastClick.elapsed() < renameClickMs) {
        m_lastClickPath.reset();
        m_controller.startRename(node->path);
        return;
    }
    // Stored as a path, not as a row number, and before the action: toggling a folder can move
    // rows.
    m_lastClickPath = node->path;
    m_lastClick.start();
    if (folder)
        m_controller.toggleExpanded(*folder);
    else
        Q_EMIT openRequested(node->path);
}

// Return acts at once and leaves the click timing alone, so pressing it twice on a folder toggles
// it twice and does not start a rename.
void FolderSidebarView::activateRow(const QModelIndex &index)
{
    const auto node = nodeAt(index);
    if (auto *folder = dynamic_cast<FolderTreeNode *>(node.get()))
        m_controller.toggleExpanded(*folder);
    else if (node)
        Q_EMIT openRequested(node->path);
}

void FolderSidebarView::showContextMenu(const QModelIndex &index, const QPoint &globalPos)
{
    const auto node = nodeAt(index);
    if (!node)
        return;
    const bool isFolder = dynamic_cast<FolderTreeNode *>(node.get()) != nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("folder-sidebar-menu"));
    // Each request builds a new menu, which deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run later, when the rows may have been rebuilt, so they keep a copy of the path
    // instead of the index.
    const QString path = node->path;
    if (!isFolder) {
        menu->addAction(tr("Open in New Window"), this, [this, path] { Q_EMIT openInNewWindowRequested(path); });
        menu->addSeparator();
    } else {
        menu->addAction(tr("New File Here"), this, [this, path] { createIn(path, false); });
        menu->addAction(tr("New Folder Here"), this, [this, path] { createIn(path, true); });
        menu->addSeparator();
    }
    menu->addAction(tr("Rename"), this, [this, path] { m_controller.startRename(path); });
    menu->addAction(tr("Move to Trash"), this, [this, node] { confirmTrash(node); });
    // Returns at once; the chosen action runs from the event loop.
    menu->popup(globalPos);
}

void FolderSidebarView::confirmTrash(const std::shared_ptr<FileTreeNode> &node)
{
    const bool isFolder = dynamic_cast<FolderTreeNode *>(node.get()) != nullptr;
    const QString title = tr("Move “%1” to the Trash?").arg(node->name);
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("delete-confirm-dialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(isFolder ? tr("This folder and everything in it will be moved to the Trash.")
                                     : tr("You can restore it from the Trash."));
    QPushButton *cancel = box->addButton(tr("&Cancel"), QMessageBox::RejectRole);
    QPushButton *confirm = box->addButton(tr("&Move to Trash"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("delete-confirm-button"));
    // Both Return and Escape cancel, so moving something to the Trash takes a deliberate choice of
    // the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Copied for the handler, which runs after this method has returned.
    const QString path = node->path;
    const QString name = node->name;
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm, path, name](QAbstractButton *clicked) {
        if (clicked != confirm)
            return;
        // The row that takes the trashed one's place is selected next, not
        // whatever row the list moved to.
        const int row = m_rows->rowOf(path);
        QPointer<FolderSidebarView> self(this);
        // The inner lambda captures nothing and gets what it needs as parameters: a coroutine
        // keeps its parameters in its own frame, while captures live in the lambda object and
        // would be gone if that were destroyed during a suspension.
        guarded(tr("Couldn’t move “%1” to the Trash").arg(name), [this, path, row, self]() -> QCoro::Task<> {
            return [](FolderSidebarController *controller, QString path, int row,
                      QPointer<FolderSidebarView> view) -> QCoro::Task<> {
                co_await controller->deleteEntry(path);
                // The window may have closed while the deletion ran, hence the check of the
                // guarded pointer. A row of -1 means that the entry was not shown any more, and
                // the selection is left alone.
                if (view && row >= 0 && view->m_rows->rowCount() > 0) {
                    // Trashing the last of five rows, row 4, leaves four, so min(4, 3) selects row
                    // 3. Further up, the same number now names the entry that moved up.
                    const int next = std::min(row, view->m_rows->rowCount() - 1);
                    view->m_list->setCurrentIndex(view->m_rows->index(next));
                }
            }(&m_controller, path, row, self);
        });
    });
    box->open();
}

void FolderSidebarView::createIn(const QString &folder, bool folderNotFile)
{
    guarded(tr("Couldn’t create the item"), [this, folder, folderNotFile]() -> QCoro::Task<> {
        // Parameters instead of captures, as in `confirmTrash`, so the values last as long as the
        // coroutine.
        return [](FolderSidebarController *controller, QString folder, bool folderNotFile) -> QCoro::Task<> {
            if (folderNotFile)
                co_await controller->createFolder(folder);
            else
                co_await controller->createFile(folder);
        }(&m_controller, folder, folderNotFile);
    });
}

namespace {

// Awaits the operation and shows its failure. The arguments are taken by value so that they live
// in the coroutine's frame; `operation` in particular must outlast the task it returned.
QCoro::Task<> runGuarded(QPointer<FolderSidebarView> view, QString title, std::function<QCoro::Task<>()> operation)
{
    std::optional<QString> failure;
    try {
        co_await operation();
    } catch (const native::FileOperationException &error) {
        failure = error.message();
    }
    // With the view gone there is no window to attach a message to, so the failure is dropped
    // without a dialog.
    if (!failure || !view)
        co_return;
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, view.data());
    box->setObjectName(QStringLiteral("folder-sidebar-error-dialog"));
    box->setInformativeText(*failure);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Opened without waiting: the coroutine ends here, and the box deletes itself when closed.
    box->open();
}

} // namespace

void FolderSidebarView::guarded(QString title, std::function<QCoro::Task<>()> operation)
{
    // The returned task is not kept: a QCoro task starts running when called and goes on after its
    // handle is destroyed. This method therefore returns at the operation's first suspension, and
    // callers cannot rely on the work being finished.
    runGuarded(QPointer<FolderSidebarView>(this), std::move(title), std::move(operation));
}

} // namespace nobrel::folder_sidebar
