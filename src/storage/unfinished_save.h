// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nobrel::editor {

/// What opening a note did about a save of it that did not finish.
struct UnfinishedSaveRepair
{
    /// The save was cut off while it rewrote the note, and the note was
    /// completed from its whole journal. What the note held before (a torn
    /// mix, or a text another program wrote since) is kept at this path.
    std::optional<QString> previousText;
    /// Copies of the note's text kept from cut-off saves that are newer than
    /// the note and not yet dismissed, newest first: the user should see them.
    QStringList recoveredCopies;

    bool operator==(const UnfinishedSaveRepair &o) const
    {
        return previousText == o.previousText && recoveredCopies == o.recoveredCopies;
    }
};

/// Deals with the sidecar that an interrupted save of `path` left behind,
/// when the note is opened, before it is read. Blocking; call it off the UI
/// thread. Logged as one line when it does anything.
///
/// - A whole journal that differs from the note: the save had its complete
///   text on disk before it touched the note, so the note is completed from
///   it; the note's bytes from before are kept first (`previousText`).
/// - A whole journal that equals the note, or a partial one (whose save never
///   touched the note): removed.
/// - A bare sidecar of an older version that differs from the note: it may
///   be the only complete copy of a cut-off rewrite, so it is renamed to a
///   unique hidden name (".name.md.nobrel-recovered", then "-2", "-3", …).
///
/// A failure to repair leaves everything where it was (the next save
/// completes the journal before it writes).
UnfinishedSaveRepair repairUnfinishedSave(const QString &path);

/// The name a kept copy of `path` gets, with `attempt` counting from 1.
QString recoveredSidecarPathFor(const QString &path, int attempt);

/// The kept copies of `path` that are newer than the note, newest first.
QStringList recoveredCopiesNewerThan(const QString &path);

/// The user has seen `copy`: it stays where it is (nothing is deleted), but
/// is dated before its note `path`, so later starts do not offer it again.
void dismissRecoveredCopy(const QString &copy, const QString &path);

} // namespace nobrel::editor
