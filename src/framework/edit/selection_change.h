// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::framework {

/// Why the selection moved, as far as what happened to it: reactions and the
/// composer's style upkeep tell a click from a keystroke by it.
enum class SelectionChangeKind {
    caretPlacement, ///< the caret was put somewhere (click, arrow key, go-to)
    selectionExpansion, ///< a range was selected or extended
    contentInsertion, ///< the caret moved because text or blocks were inserted
    contentDeletion, ///< the caret moved because content was deleted
    contentAlteration, ///< the caret moved because content was restyled or rewritten
};

/// The reason strings every selection change carries.
namespace SelectionReasons {
/// The change stands for a user action.
inline const QString userInteraction = QStringLiteral("userInteraction");
/// The change follows from an edit of the content.
inline const QString contentChange = QStringLiteral("contentChange");
} // namespace SelectionReasons

/// "caretPlacement", "selectionExpansion", … for logs and test output.
QString toString(SelectionChangeKind kind);

} // namespace nobrel::framework
