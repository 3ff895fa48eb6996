// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <optional>

namespace nobrel::editor {

/// Deals with the sidecar that an interrupted save of `path` left behind,
/// when a file is opened. Blocking; call it off the UI thread.
///
/// A sidecar that holds other bytes than the file may be the only complete
/// copy of text whose in-place rewrite was cut off, and the crash-safe save
/// refuses to replace such a sidecar. So that saving can go on without ever
/// destroying that text, the sidecar is renamed to a unique hidden name in
/// the same folder (".name.md.nobrel-recovered", then "-2", "-3", …) and
/// logged; the renamed path is returned for a later recovery offer. A sidecar
/// that equals the file is a finished save whose clean-up failed: it stays
/// where it is (the next save replaces it) and nothing is returned.
std::optional<QString> setAsideUnfinishedSave(const QString &path);

/// The name the sidecar of `path` gets when it is set aside, with `attempt`
/// counting from 1.
QString recoveredSidecarPathFor(const QString &path, int attempt);

} // namespace nobrel::editor
