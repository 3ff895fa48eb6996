// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "channel/channel_value.h"

#include <QStringList>

#include <limits>

namespace nobrel::channel {

namespace {

// Turns trees of `QVariant` into tagged bytes and back. Each value is one tag byte followed by its
// payload, and lists and maps recurse with a depth counter. The checker, the writer and the reader
// walk the same set of types, so a new type has to be added to all three. Writing reports failure
// by throwing, reading by an empty optional. Whoever passes in a stream must prepare it first; the
// two byte-array functions do that themselves.
enum Tag : quint8 {
    // These numbers are the wire format, so both ends must agree on them.
    TagNull = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInt = 3,
    TagDouble = 4,
    TagString = 5,
    TagList = 6,
    TagMap = 7,
};

// Deep enough for any real message, shallow enough that a hostile or broken
// message cannot exhaust the stack while decoding.
constexpr int kMaxDepth = 64;

bool isChannelValueAt(const QVariant &value, int depth)
{
    // The outermost value has depth 0, so depth 64 still passes and 65 does not.
    if (depth > kMaxDepth) {
        return false;
    }
    if (!value.isValid() || value.userType() == QMetaType::Nullptr) {
        return true;
    }
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QStringList: return true;
    case QMetaType::ULongLong:
    // Integers travel as signed 64-bit numbers: 2^63 - 1 fits, 2^63 does not.
    case QMetaType::ULong: return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!isChannelValueAt(item, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!isChannelValueAt(it.value(), depth + 1)) {
                return false;
            }
        }
        return true;
    }
    default: return false;
    }
}

void writeAt(QDataStream &stream, const QVariant &value, int depth)
{
    if (depth > kMaxDepth) {
        throw UnsupportedValueError("channel value nests too deeply");
    }
    if (!value.isValid() || value.userType() == QMetaType::Nullptr) {
        // An invalid variant and a null pointer share this tag, and both come back as an invalid
        // variant.
        stream << quint8(TagNull);
        return;
    }
    switch (value.userType()) {
    case QMetaType::Bool: stream << quint8(value.toBool() ? TagTrue : TagFalse); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // The width is not kept: an `Int` 5 is read back as a `LongLong` 5.
    case QMetaType::Long: stream << quint8(TagInt) << qint64(value.toLongLong()); return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            throw UnsupportedValueError("integer too large for a channel value");
        }
        stream << quint8(TagInt) << qint64(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: stream << quint8(TagDouble) << value.toDouble(); return;
    case QMetaType::QString: stream << quint8(TagString) << value.toString(); return;
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        // There is no tag for string lists, so the reader gives back a `QVariantList` of strings.
        stream << quint8(TagList) << quint32(list.size());
        for (const QString &item : list) {
            stream << quint8(TagString) << item;
        }
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        stream << quint8(TagList) << quint32(list.size());
        for (const QVariant &item : list) {
            writeAt(stream, item, depth + 1);
        }
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        stream << quint8(TagMap) << quint32(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Keys are always strings and carry no tag; the reader depends on that.
            stream << it.key();
            writeAt(stream, it.value(), depth + 1);
        }
        return;
    }
    default:
        // `typeName` can be null, and a `std::string` must not be built from null. Whatever was
        // written before a throw stays in the stream, so the caller has to discard it.
        throw UnsupportedValueError(std::string("not a channel value: ") + (value.typeName() ? value.typeName() : "?"));
    }
}

qint64 remainingBytes(QDataStream &stream)
{
    QIODevice *device = stream.device();
    // Without a device this is 0, so any list or map that claims elements is refused.
    return device ? device->bytesAvailable() : 0;
}

std::optional<QVariant> readAt(QDataStream &stream, int depth)
{
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    quint8 tag = 0;
    stream >> tag;
    // A failed read leaves the tag at 0, which is `TagNull`; without this check a message cut
    // short would decode as null.
    if (stream.status() != QDataStream::Ok) {
        return std::nullopt;
    }
    switch (tag) {
    // A filled optional holding an invalid variant is a genuine null, while `std::nullopt` means
    // malformed input. Callers must not mix them up.
    case TagNull: return QVariant();
    case TagFalse: return QVariant(false);
    case TagTrue: return QVariant(true);
    case TagInt: {
        qint64 number = 0;
        stream >> number;
        if (stream.status() != QDataStream::Ok) {
            return std::nullopt;
        }
        return QVariant(number);
    }
    case TagDouble: {
        double number = 0;
        stream >> number;
        if (stream.status() != QDataStream::Ok) {
            return std::nullopt;
        }
        return QVariant(number);
    }
    case TagString: {
        QString text;
        stream >> text;
        if (stream.status() != QDataStream::Ok) {
            return std::nullopt;
        }
        return QVariant(text);
    }
    case TagList: {
        quint32 count = 0;
        stream >> count;
        // Every element takes at least one byte, so a count larger than what
        // is left is a lie; refuse it before reserving anything.
        if (stream.status() != QDataStream::Ok || qint64(count) > remainingBytes(stream)) {
            return std::nullopt;
        }
        QVariantList list;
        list.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            std::optional<QVariant> item = readAt(stream, depth + 1);
            if (!item) {
                return std::nullopt;
            }
            list.append(*item);
        }
        return QVariant(list);
    }
    case TagMap: {
        quint32 count = 0;
        stream >> count;
        // An entry takes at least 5 bytes, 4 for the key's length and 1 for the value's tag, so 3
        // entries need 15. The count is widened first so that the product cannot overflow.
        if (stream.status() != QDataStream::Ok || qint64(count) * 5 > remainingBytes(stream)) {
            return std::nullopt;
        }
        QVariantMap map;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            stream >> key;
            if (stream.status() != QDataStream::Ok) {
                return std::nullopt;
            }
            std::optional<QVariant> item = readAt(stream, depth + 1);
            if (!item) {
                return std::nullopt;
            }
            // A repeated key replaces the earlier value, so the map can end up smaller than the
            // count.
            map.insert(key, *item);
        }
        return QVariant(map);
    }
    // The length of an unknown value cannot be told, so there is no way to skip it and the whole
    // message fails.
    default: return std::nullopt;
    }
}

} // namespace

bool isChannelValue(const QVariant &value)
{
    return isChannelValueAt(value, 0);
}

void prepareChannelStream(QDataStream &stream)
{
    // Both ends need the same version and byte order. Fixing the version keeps the encoding of
    // strings and numbers independent of the Qt release in use.
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::LittleEndian);
}

void writeChannelValue(QDataStream &stream, const QVariant &value)
{
    writeAt(stream, value, 0);
}

std::optional<QVariant> readChannelValue(QDataStream &stream)
{
    // Takes exactly one value and leaves the stream right behind it, so several can be read in a
    // row.
    return readAt(stream, 0);
}

QByteArray encodeChannelValue(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    prepareChannelStream(stream);
    // The integer 5 becomes 9 bytes: the tag 3, then 5 and seven zero bytes.
    writeChannelValue(stream, value);
    return bytes;
}

std::optional<QVariant> decodeChannelValue(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    prepareChannelStream(stream);
    std::optional<QVariant> value = readChannelValue(stream);
    // The value must use up all the bytes: two zero bytes hold a complete null plus a leftover and
    // are refused. Empty input already fails at the tag.
    if (!value || !stream.atEnd()) {
        return std::nullopt;
    }
    return value;
}

} // namespace nobrel::channel
