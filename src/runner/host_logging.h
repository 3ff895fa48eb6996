// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QLoggingCategory>

/// The host's debug log: one line per internal failure, with a fixed prefix
/// naming the area ("File access: ", "Image access: ").
Q_DECLARE_LOGGING_CATEGORY(lcNobrelHost)
