// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>

namespace nobrel::editor {

/// The offset of the first byte that does not belong to well-formed UTF-8
/// (no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
/// sequence at the end), or -1 when all of `bytes` is well-formed. Decoding
/// such text would silently replace bytes, so files are checked before they
/// are read and never rewritten when they fail.
qsizetype firstInvalidUtf8Offset(const QByteArray &bytes);

} // namespace nobrel::editor
