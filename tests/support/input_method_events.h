// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

namespace nobrel::testing {

/// Sends `target` one input-method event as a platform input method would:
/// `preedit` as the composing text with the cursor after it, and `commit`
/// replacing `replacementLength` characters from `replacementStart` (relative
/// to the caret) when either is given.
inline void sendInputMethodEvent(QWidget *target, const QString &preedit, const QString &commit = {},
                                 int replacementStart = 0, int replacementLength = 0)
{
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant());
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty() || replacementLength > 0)
        event.setCommitString(commit, replacementStart, replacementLength);
    QApplication::sendEvent(target, &event);
}

} // namespace nobrel::testing
