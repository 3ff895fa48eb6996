// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QVector>

namespace nobrel::framework {

/// One edit of a document's blocks, naming the block it concerns.
struct DocumentEdit
{
    enum class Kind {
        BlockInserted,
        BlockRemoved,
        BlockReplaced,
        BlockContentChanged
    };
    Kind kind = Kind::BlockContentChanged;
    QString blockId;

    bool operator==(const DocumentEdit &o) const { return kind == o.kind && blockId == o.blockId; }
};

/// The document edits of one transaction, in the order they happened.
using DocumentChangeLog = QVector<DocumentEdit>;

} // namespace nobrel::framework
