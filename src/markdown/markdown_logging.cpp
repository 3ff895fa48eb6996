// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_logging.h"

namespace nobrel::editor {

// Debug lines (the writer naming the forms it tried) are off unless asked
// for with QT_LOGGING_RULES="nobrel.markdown.debug=true".
Q_LOGGING_CATEGORY(markdownLog, "nobrel.markdown", QtInfoMsg)

} // namespace nobrel::editor
