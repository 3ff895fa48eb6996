// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/host_logging.h"

Q_LOGGING_CATEGORY(lcNobrelHost, "nobrel.host")
