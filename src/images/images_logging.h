// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QLoggingCategory>

namespace nobrel::images {
/// The debug log of image access ("nobrel.images").
Q_DECLARE_LOGGING_CATEGORY(lcImages)
} // namespace nobrel::images
