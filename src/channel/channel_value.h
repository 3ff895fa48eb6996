// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace nobrel::channel {

/// Raised when a value outside the channel value set is handed to a channel.
/// That is a programming error of the sender, so it is thrown at the call
/// site rather than turned into a reply.
class UnsupportedValueError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

/// True when `value` belongs to the set that may cross a channel: null, bool,
/// integers, floating-point numbers, strings, lists and maps with string keys
/// (recursively). A QStringList counts as a list of strings.
bool isChannelValue(const QVariant &value);

/// Writes `value` to `stream` in the channel encoding. Integers are widened to
/// qint64, floats to double. Throws `UnsupportedValueError` for anything else.
void writeChannelValue(QDataStream &stream, const QVariant &value);

/// Reads one value written by `writeChannelValue`. Returns nothing when the
/// bytes are truncated, nest too deeply or carry an unknown tag; never reads
/// past the stream's end and never allocates more than the input can hold.
std::optional<QVariant> readChannelValue(QDataStream &stream);

/// A value encoded on its own, and decoded back into a fresh copy.
QByteArray encodeChannelValue(const QVariant &value);
std::optional<QVariant> decodeChannelValue(const QByteArray &bytes);

/// A stream set up the same way on both sides of the boundary.
void prepareChannelStream(QDataStream &stream);

} // namespace nobrel::channel
