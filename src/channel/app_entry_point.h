// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The one function the application library exports and the host calls after
// every channel handler is in place. The host keeps running the event loop;
// the entry point sets the application up and returns.

#include "channel/binary_messenger.h"

/// Bumped whenever the contract below changes, so that a host never runs a
/// library built for another one.
#define NOBREL_APP_ABI_VERSION 1
#define NOBREL_APP_ENTRY_POINT_NAME "nobrel_app_main"

/// Returns 0 when the application started; anything else makes the host exit
/// with that status. `messenger` is the application's end of the channels
/// and lives as long as the process.
using NobrelAppEntryPoint = int (*)(int abiVersion, nobrel::channel::BinaryMessenger *messenger);
