// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_id.h"

#include <QRandomGenerator>

#include <array>
#include <random>

namespace nobrel::framework {

QString newBlockId()
{
    // Each thread draws from its own generator, seeded from the system's
    // random source. Opening a large file makes one id per block, and a
    // system draw per id (what QUuid::createUuid() does) was a noticeable
    // part of reading it. Ids need to be unique, not secret.
    thread_local std::mt19937_64 generator = [] {
        std::array<quint32, 8> seed;
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    uchar bytes[16];
    for (int i = 0; i < 2; ++i) {
        const quint64 word = generator();
        for (int b = 0; b < 8; ++b)
            bytes[8 * i + b] = uchar(word >> (8 * b));
    }
    bytes[6] = uchar((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uchar((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant

    static const char hex[] = "0123456789abcdef";
    QString id(36, Qt::Uninitialized);
    QChar *out = id.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QChar(char16_t(hex[bytes[i] >> 4]));
        *out++ = QChar(char16_t(hex[bytes[i] & 0x0F]));
    }
    return id;
}

} // namespace nobrel::framework
