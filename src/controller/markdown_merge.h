// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nobrel::editor {

/// The top-level units of a Markdown text as the reader sees them (a block,
/// or a whole list or quote), each as it stands in the text; nothing when
/// the text cannot be read as Markdown.
std::optional<QStringList> markdownUnits(const QString &markdown);

/// Three-way merge of two edits of `base` by top-level units: `mine` (this
/// window's version) and `theirs` (what another program wrote). Each side's
/// edit is a list of changed unit ranges of the base; ranges of the two
/// sides that do not overlap are both applied, the same change made on both
/// sides once. Nothing when both changed the same unit (or inserted
/// different units at the same place), or when a text cannot be read or
/// holds too many units to compare quickly: then the user is asked.
std::optional<QString> mergeMarkdownUnits(const QString &base, const QString &mine, const QString &theirs);

} // namespace nobrel::editor
