// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

class QWidget;

namespace nobrel::commands {

/// How long a transient message stays.
inline constexpr int kTransientMessageMs = 4000;

/// Shows `text` at the bottom of `window` for a few seconds, over its
/// content; a newer message replaces an older one. The object name of the
/// label is "transient-message".
void showTransientMessage(QWidget *window, const QString &text, int durationMs = kTransientMessageMs);

} // namespace nobrel::commands
