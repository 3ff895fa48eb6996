// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QLoggingCategory>

namespace nobrel::editor {

/// The debug log of the Markdown codec ("nobrel.markdown"): one line per
/// internal failure, with a fixed prefix naming the area.
Q_DECLARE_LOGGING_CATEGORY(markdownLog)

} // namespace nobrel::editor
