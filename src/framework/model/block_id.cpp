// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_id.h"

#include <QUuid>

namespace nobrel::framework {

QString newBlockId()
{
    // QUuid::createUuid() draws a version 4 UUID from the system's random source.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace nobrel::framework
