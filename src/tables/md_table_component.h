// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_cell_position.h"
#include "blocks/table_size_overrides.h"
#include "framework/view/component_builder.h"
#include "framework/view/text_component.h"
#include "tables/md_table_context_menu.h"
#include "tables/md_table_tap_delegate.h"
#include "theme/editor_stylesheet.h"

#include <QMap>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace nobrel::editor {

/// What a table draws: its cells' texts, column alignments, the styles of
/// its grid and the window's manual column widths and row heights.
///
/// The column widths and row heights are per window (the builder is given a
/// lookup for them); everything else comes from the block and the stylesheet.
class MdTableComponentViewModel : public framework::ViewModel
{
public:
    QVector<QVector<framework::StyledText>> cells;
    /// One per column; none means the start of the line.
    QVector<std::optional<Qt::Alignment>> columnAlignments;
    framework::TextStyle textStyle;
    /// Laid over `textStyle` in row 0.
    framework::TextStyle headerTextStyle;
    framework::InlineTextStyler inlineTextStyler = framework::defaultInlineTextStyler;
    MdTableBorder border;
    framework::Padding cellPadding = framework::Padding::all(8);
    std::optional<QColor> headerBackgroundColor;
    std::optional<QColor> zebraRowColor;
    /// Link text inside a selection takes this colour when set.
    std::optional<QColor> selectedLinkColor;
    QMap<int, double> columnWidths;
    QMap<int, double> rowHeights;

    MdTableComponentViewModel();
    void applyStyles(const framework::Styles &blockStyles, const framework::Stylesheet &sheet) override;
    bool equals(const framework::ViewModel &other) const override;
};

/// What a table needs for the mouse besides drawing: where resized edges go,
/// the extra menu items (links) and how links open. Each may be empty.
struct MdTableMouse
{
    TableSizeSetters sizes;
    TableMenuExtraActions menuExtras;
    LinkOpener openLink;
};

/// A table on screen: a grid of cells, each laid out by the framework's text
/// component, and the answers to the view's geometric questions in table
/// coordinates (cell positions, or the table's two edges outside the cells).
class MdTableComponent : public framework::BlockComponent
{
public:
    /// Room the row and column handles need left of and above the grid. The
    /// block's own padding (the side margin, the gap above it) counts
    /// towards it, so that the grid starts on the text column wherever the
    /// margin holds the handles.
    static constexpr qreal gridInsetLeft = 52;
    static constexpr qreal gridInsetTop = 52;
    static constexpr qreal gridInsetRight = 0;
    static constexpr qreal gridInsetBottom = 8;
    /// The room left of and above the grid inside the padding, for `padding`.
    static qreal handleRoomLeft(const framework::Padding &padding)
    {
        return std::max<qreal>(0, gridInsetLeft - padding.leftOr0());
    }
    static qreal handleRoomTop(const framework::Padding &padding)
    {
        return std::max<qreal>(0, gridInsetTop - padding.topOr0());
    }
    /// The narrowest a column is drawn when it shares the remaining width.
    static constexpr qreal minimumColumnWidth = 24;
    /// A column sized by the table, not by hand, holds at least this many
    /// average characters beside its cell padding.
    static constexpr qreal minimumCellCharacters = 6;

    MdTableComponent(const MdTableComponentViewModel &viewModel, const framework::ComponentContext &context,
                     MdTableMouse mouse = {});
    ~MdTableComponent() override;

    qreal layout(qreal width) override;
    void paint(QPainter &painter, const framework::PaintContext &context) const override;
    void reuseLayoutOf(framework::BlockComponent &previous) override;

    framework::NodePosition firstPosition() const override;
    framework::NodePosition lastPosition() const override;
    framework::NodePosition positionAt(const QPointF &point) const override;
    framework::NodePosition caretPositionNear(const QPointF &point) const override;
    QRectF caretRect(const framework::NodePosition &position) const override;
    QVector<QRectF> rectsForRange(const framework::NodePosition &start,
                                  const framework::NodePosition &end) const override;
    std::optional<framework::NodePosition> move(const framework::NodePosition &position,
                                                framework::CaretMovement movement) const override;
    std::optional<framework::NodePosition> moveUp(const framework::NodePosition &position, qreal x) const override;
    std::optional<framework::NodePosition> moveDown(const framework::NodePosition &position, qreal x) const override;
    framework::NodePosition firstPositionNearX(qreal x) const override;
    framework::NodePosition lastPositionNearX(qreal x) const override;
    std::pair<framework::NodePosition, framework::NodePosition>
    wordAt(const framework::NodePosition &position) const override;
    Qt::CursorShape cursorShapeAt(const QPointF &point) const override;
    bool handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    std::pair<framework::NodePosition, framework::NodePosition>
    tripleClickRange(const framework::NodePosition &position) const override;
    QRegion hoverMove(const QPointF &point) override;
    QRegion hoverLeave() override;
    std::unique_ptr<framework::PointerDrag> startDrag(const QPointF &point, const QPointF &documentPoint) override;
    bool showContextMenu(const QPointF &point, const QPoint &globalPos, QWidget *parent) override;
    void setPreedit(const std::optional<framework::PreeditText> &preedit) override;
    std::optional<QRectF> preeditCursorRect() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
    QString accessibleText() const override;
    QVector<framework::AccessibleControl> accessibleControls() const override;

    const QString &blockId() const { return m_blockId; }
    int rowCount() const { return int(m_cells.size()); }
    /// The text of a cell (empty outside the table).
    const framework::StyledText &cellText(int row, int column) const;
    std::optional<double> manualColumnWidth(int column) const;
    std::optional<double> manualRowHeight(int row) const;
    /// The row whose extent holds `y`, else the nearest (-1 without rows).
    int rowNearY(qreal y) const;
    /// The cell under `point`, else the nearest one.
    std::optional<std::pair<int, int>> cellNearest(const QPointF &point) const;
    bool isHovering() const { return m_hovering; }
    const std::optional<std::pair<int, int>> &hoveredCell() const { return m_hoveredCell; }
    /// The number of cells in `row` (0 outside the table).
    int columnCount(int row) const;
    /// The rectangle of a cell, border to border, in component coordinates.
    QRectF cellRect(int row, int column) const;
    /// The grid's rectangle in component coordinates.
    const QRectF &gridRect() const { return m_grid; }
    /// The rectangle of a position: the whole component for an edge, the
    /// caret's line box in the cell for a cell position.
    QRectF rectForPosition(const framework::NodePosition &position) const;

private:
    struct Cell
    {
        /// Shared with the table's previous component while that one goes
        /// away, so that an unchanged cell keeps its shaped text.
        std::shared_ptr<framework::TextComponent> text;
        QRectF rect; ///< border to border
        QPointF textOrigin;
    };

    /// The cell a position points into, clamped into the grid; throws for
    /// positions of another kind.
    MdTableCellPosition clamped(const framework::NodePosition &position) const;
    const Cell &cell(int row, int column) const;
    framework::NodePosition cellPosition(int row, int column, const framework::TextOffsetPosition &at) const;
    int columnNearX(int row, qreal x) const;
    /// The selected offsets of each cell for a selection part, or nothing
    /// when the table is selected as a block.
    void paintCells(QPainter &painter, const framework::PaintContext &context) const;
    /// The grid lines of the rows that meet `exposed` (all when it is empty).
    void paintGrid(QPainter &painter, const QRectF &exposed) const;

    QString m_blockId;
    framework::ComponentContext m_context;
    MdTableComponentViewModel m_viewModel;
    std::vector<std::vector<Cell>> m_cells;
    QRectF m_grid;
    std::optional<std::pair<int, int>> m_preeditCell;
    MdTableMouse m_mouse;
    MdTableTapDelegate m_tap;
    // Hover is view state of this component only: a rebuilt table is told
    // the pointer again by the view.
    bool m_hovering = false;
    std::optional<std::pair<int, int>> m_hoveredCell;
};

/// Makes table view models (with the window's manual sizes) and table
/// components.
class MdTableComponentBuilder : public framework::ComponentBuilder
{
public:
    /// `sizes` may be empty (no manual sizes); `selectedLink` is the
    /// palette's colour for links inside a selection.
    MdTableComponentBuilder(TableSizeLookup sizes, std::optional<QColor> selectedLink, MdTableMouse mouse = {})
        : m_sizes(std::move(sizes)), m_selectedLink(std::move(selectedLink)), m_mouse(std::move(mouse))
    {}
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;

private:
    TableSizeLookup m_sizes;
    std::optional<QColor> m_selectedLink;
    MdTableMouse m_mouse;
};

} // namespace nobrel::editor
