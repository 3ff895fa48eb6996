// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_logging.h"

namespace nobrel::editor {

Q_LOGGING_CATEGORY(markdownLog, "nobrel.markdown")

} // namespace nobrel::editor
