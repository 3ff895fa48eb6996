// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QtGlobal>

/// Checks a programming invariant. A failed check logs the condition with its
/// place and then runs `action` (usually `return`), so that a release build
/// recovers instead of crashing on a user's document.
#define NOBREL_ASSERT(cond, action)                                                                                    \
    if (Q_LIKELY(cond)) {                                                                                              \
    } else {                                                                                                           \
        qWarning("Internal error: \"%s\" failed in %s:%d", #cond, __FILE__, __LINE__);                                 \
        action;                                                                                                        \
    }                                                                                                                  \
    do {                                                                                                               \
    } while (0)
