// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/images_logging.h"

namespace nobrel::images {
Q_LOGGING_CATEGORY(lcImages, "nobrel.images")
} // namespace nobrel::images
