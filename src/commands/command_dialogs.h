// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QCoro/QCoroTask>

#include <optional>

class QDialog;

namespace nobrel::commands {

/// Shows `dialog` window-modal over its parent window and completes with its
/// result code when it closes; none when it (or its window) was destroyed
/// first. The dialog is deleted later, so its fields can still be read.
QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog);

} // namespace nobrel::commands
