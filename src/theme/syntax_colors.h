// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <optional>

namespace nobrel::editor {

/// The colour (ARGB) that text of a highlighter class ("keyword", "string",
/// "comment", "number", "literal", "title", "built_in") is shown in, or nothing
/// for classes without a colour. The theme owns the table so that the
/// stylesheet can colour code without knowing the highlighter.
std::optional<quint32> highlightClassColor(const QString &className);

} // namespace nobrel::editor
