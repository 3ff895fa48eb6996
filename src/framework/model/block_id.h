// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::framework {

/// A fresh block id: a random (version 4) UUID in its 36-character text form.
QString newBlockId();

} // namespace nobrel::framework
