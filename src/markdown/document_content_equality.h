// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/editor_document.h"

#include <QString>

namespace nobrel::editor {

/// Where two documents differ in what a Markdown file can hold, as a short
/// readable note, or the empty string when they hold the same: the same
/// blocks in order, with the same kinds, texts, styles, fields and metadata.
/// Block ids, cell ids and creation times take no part (every read makes new
/// ones), and a table is compared by its cell texts and the alignment each
/// column is written with, whether that comes from the table's alignment list
/// or from its cells.
///
/// This is the read-back check: a document read from Markdown must hold the
/// same after it is written and read again.
QString firstContentDifference(const framework::EditorDocument &expected, const framework::EditorDocument &actual);

} // namespace nobrel::editor
