// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/decoration.h"

namespace nobrel::framework {

// Keeps the order of `all`, which decides which style draws over which; both numbers must match,
// so -1, -1 leaves out the cells' decorations.
QVector<Decoration> decorationsOfCell(const QVector<Decoration> &all, int row, int column)
{
    QVector<Decoration> picked;
    for (const Decoration &decoration : all) {
        if (decoration.row == row && decoration.column == column)
            picked.append(decoration);
    }
    return picked;
}

} // namespace nobrel::framework
