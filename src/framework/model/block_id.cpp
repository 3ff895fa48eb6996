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
    quint64 words[2] = {generator(), generator()};
    // Byte 6 carries the version (4) and byte 8 the RFC 4122 variant; the
    // bytes are taken from the words' low ends, as they always were.
    words[0] = (words[0] & ~(quint64(0xF0) << 48)) | (quint64(0x40) << 48);
    words[1] = (words[1] & ~quint64(0xC0)) | quint64(0x80);

    // Two hexadecimal digits per byte, looked up at once.
    static const auto pairs = [] {
        std::array<std::array<char16_t, 2>, 256> table{};
        const char hex[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b)
            table[b] = {char16_t(hex[b >> 4]), char16_t(hex[b & 0x0F])};
        return table;
    }();
    QString id(36, Qt::Uninitialized);
    QChar *out = id.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        const auto &pair = pairs[(words[i / 8] >> (8 * (i % 8))) & 0xFF];
        *out++ = QChar(pair[0]);
        *out++ = QChar(pair[1]);
    }
    return id;
}

} // namespace nobrel::framework
