// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QChar>
#include <QString>
#include <QVector>

namespace nobrel::editor {

/// Characters that the parser would misread are handed to it as characters
/// that the text does not contain, and turned back in the blocks. Each
/// replaces one character by one, so lines and offsets stay as they are.
struct StandIns
{
    /// A character of the text and the one the parser is given instead.
    struct Pair
    {
        QChar standIn;
        QChar original;
    };
    QVector<Pair> pairs;

    bool isEmpty() const { return pairs.isEmpty(); }

    /// `text` with every stand-in turned back.
    QString restored(QString text) const
    {
        for (const Pair &pair : pairs)
            text.replace(pair.standIn, pair.original);
        return text;
    }
    /// Whether `text` holds a stand-in.
    bool occursIn(const QString &text) const
    {
        for (const Pair &pair : pairs) {
            if (text.contains(pair.standIn))
                return true;
        }
        return false;
    }
};

/// A punctuation character that neither `text` nor `taken` holds, or else
/// any free private-use character; none when every one is taken.
QChar freePunctuationStandIn(const QString &text, const StandIns &taken);

/// `text` with the carets (or brackets) of footnote-like labels that are no
/// footnote references handed over as stand-ins, added to `standIns`.
QString guardFootnoteBrackets(const QString &text, StandIns &standIns);

/// `block` with its stand-ins turned back; the block itself when it holds none.
framework::BlockPtr restoreStandIns(const framework::BlockPtr &block, const StandIns &standIns);

} // namespace nobrel::editor
