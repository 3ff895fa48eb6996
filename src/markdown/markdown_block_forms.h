// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The writer's forms of single blocks; the writer itself arranges them,
// spaces them and puts them in their containers.

#include "blocks/md_table_node.h"
#include "framework/model/block.h"
#include "markdown/markdown_link_labels.h"

#include <QString>

namespace nobrel::editor {

// Where a list item or task stands among its neighbours, which changes its marker.
struct ItemPlace
{
    /// A top-level list item that follows a task is written at the margin,
    /// because two spaces would nest it inside the task item above.
    bool atMargin = false;
    /// The item's marker where it is not the usual one: "-", "+" or "*" for
    /// a bullet item or task, ")" for the delimiter of an ordered item. A
    /// task in the same list as bullet items takes their "*" (with the usual
    /// "-" the list would end at the task and another one start), and a list
    /// right after a list of its kind takes another marker than that one.
    QChar marker;
};

/// A fenced code block, its fence longer than any run of backticks inside.
QString codeBlockMarkdown(const framework::ParagraphBlock &block);
/// A text block (paragraph, heading, list item or task) that reads back as
/// itself. `labels`: the link labels the note defines, which a "[label]"
/// of the text would resolve to in the file.
QString soundTextBlockMarkdown(const framework::TextBlock &block, ItemPlace place, const LinkLabels &labels);
QString soundImageMarkdown(const framework::ImageBlock &image);
QString soundTableMarkdown(const MdTableNode &table, const LinkLabels &labels);

} // namespace nobrel::editor
