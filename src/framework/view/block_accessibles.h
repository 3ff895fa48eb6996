// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What a screen reader is told inside one block of the document view: the
// readable text of a block, the attributes of its characters (weight, style,
// decorations, code), its links as activatable objects and a
// grid block's cells by row and column. `DocumentView`'s accessibility puts
// them under the block's own accessible object.

#include "framework/model/block.h"

#include <QAccessibleInterface>
#include <QPointer>

namespace nobrel::framework {

class DocumentView;

/// `text` as a screen reader should get it: characters of the private-use
/// area (stand-ins the application keeps in its text) become the object
/// replacement character, so that offsets stay those of the text.
QString readableAccessibleText(QString text);

/// The text of `block` that a screen reader reads: a text block's text, an
/// editable block's `accessibleText`, and one object replacement character
/// for blocks without text.
QString accessibleTextOf(const Block &block);

/// The attributes of the character at `offset` in `block`'s accessible text,
/// as "name:value;" pairs ("font-weight:bold;", "font-style:italic;",
/// "text-underline-type:single;", "text-line-through-type:single;",
/// "font-family:monospace;"; links are underlined), and the run [`*start`,
/// `*end`) of characters that share them. Headings tell their level through
/// their block's description: the platform bridge passes on only the
/// attributes it knows.
QString accessibleAttributesOf(const Block &block, int offset, int *start, int *end);

/// One link of a text block: its characters [start, end) and its address.
struct AccessibleLink
{
    int start = 0;
    int end = 0;
    QString text;
    QString address;
};
/// The links of `block`, in reading order; none for blocks without text.
QVector<AccessibleLink> accessibleLinksOf(const Block &block);

/// A part of one block shown to screen readers as an object of its own (a
/// link, a table cell). It holds the view, the block's id and the part's
/// index and looks the part up each time, as blocks are replaced by edits.
class BlockPartAccessible : public QAccessibleInterface
{
public:
    BlockPartAccessible(DocumentView *view, QString blockId, int index);

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::State state() const override;

protected:
    BlockPtr block() const;

    QPointer<DocumentView> m_view;
    QString m_blockId;
    int m_index;
};

/// A link of a text block: named by its text, described by its address and
/// activated (opened) through the view's link activator.
class LinkAccessible : public BlockPartAccessible, public QAccessibleActionInterface
{
public:
    using BlockPartAccessible::BlockPartAccessible;

    bool isValid() const override { return link().has_value(); }
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    std::optional<AccessibleLink> link() const;
};

/// A cell of a grid block, by row and column; its parent is the table.
class CellAccessible : public BlockPartAccessible, public QAccessibleTableCellInterface
{
public:
    CellAccessible(DocumentView *view, QString blockId, int row, int column, int index);

    bool isValid() const override { return cellText().has_value(); }
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    std::optional<QString> cellText() const;

    int m_row;
    int m_column;
};

} // namespace nobrel::framework
