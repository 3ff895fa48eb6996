// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QSet>
#include <QString>

namespace nobrel::editor {

/// The link labels a note defines ("[label]: …" in its raw blocks),
/// normalised as the parser matches them. A "[label]" of a text that one of
/// them matches would become a link in the file, so the writer escapes its
/// brackets; any other bracket, a wiki link's "[[Page]]" above all, stays as
/// typed.
class LinkLabels
{
public:
    LinkLabels() = default;
    /// The labels defined by the raw blocks of `blocks`.
    static LinkLabels of(const framework::BlockList &blocks);

    /// Adds the labels defined by `other`.
    void add(const LinkLabels &other);
    bool isEmpty() const { return m_labels.isEmpty() && !m_unknown; }
    /// Whether a bracketed text of `text` ("[x]", "[x][y]"; not a footnote
    /// reference "[^x]") names one of the labels.
    bool namedIn(const QString &text) const;

private:
    void addFrom(const QString &definitions);

    QSet<QString> m_labels;
    /// A definition was seen whose label could not be told: every bracket
    /// may name it.
    bool m_unknown = false;
};

} // namespace nobrel::editor
