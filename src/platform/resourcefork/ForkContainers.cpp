/*
 * Recognises the containers that carry an old Macintosh file's forks and copies the forks out,
 * each reader working on a whole file held in memory. Every offset and length a header gives goes
 * through fits before any slice, so a header that points past the end marks its fork as cut
 * instead of being read. readMacBinary uses macBinaryCrc, a signature or a blank header tail to
 * tell a real header from bytes that only look like one. isUnreadableArchive looks only at the
 * file's start for archive signatures. The big-endian helpers read without bounds checks, so every
 * caller checks the size first.
 */
#include "ForkContainers.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Reads four bytes at offset as a big-endian number; the caller must already know that offset + 4
// lies within bytes.
quint32 u32At(QByteArrayView bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.data() + offset);
}

quint16 u16At(QByteArrayView bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.data() + offset);
}

// True when length bytes from offset lie within bytes. Subtracting only after offset is known to
// be within the size keeps the test from overflowing: a 100-byte file with offset 90 and length 20
// fails, because 20 > 100 - 90 = 10.
bool fits(QByteArrayView bytes, quint64 offset, quint64 length)
{
    return offset <= quint64(bytes.size()) && length <= quint64(bytes.size()) - offset;
}

constexpr qsizetype AppleSingleHeaderLength = 26;
constexpr qsizetype AppleSingleEntryLength = 12;
constexpr quint32 DataForkEntry = 1;
constexpr quint32 ResourceForkEntry = 2;

constexpr qsizetype MacBinaryHeaderLength = 128;

} // namespace

std::optional<MacFileForks> ForkContainers::readAppleSingleOrDouble(QByteArrayView bytes)
{
    if (bytes.size() < AppleSingleHeaderLength)
        return std::nullopt;
    const quint32 magic = u32At(bytes, 0);
    if (magic != AppleSingleMagic && magic != AppleDoubleMagic)
        return std::nullopt;
    const quint16 count = u16At(bytes, 24);
    // All count entries of 12 bytes must follow the 26-byte header. The product is taken in 64
    // bits, so even a count of 65535 cannot overflow. With 3 entries the file needs at least 26 +
    // 36 = 62 bytes.
    if (!fits(bytes, AppleSingleHeaderLength, quint64(count) * AppleSingleEntryLength))
        return std::nullopt;
    MacFileForks forks;
    for (quint16 entry = 0; entry < count; ++entry) {
        // Entry number i starts at 26 + 12·i and holds identifier, offset and length, four bytes
        // each. The fit check above keeps all three reads inside the bytes.
        const qsizetype at = AppleSingleHeaderLength + entry * AppleSingleEntryLength;
        const quint32 identifier = u32At(bytes, at);
        const quint32 offset = u32At(bytes, at + 4);
        const quint32 length = u32At(bytes, at + 8);
        // Entries other than the data and resource forks are passed over.
        if (identifier != DataForkEntry && identifier != ResourceForkEntry)
            continue;
        // A fork that runs past the file's end is flagged as cut and not given.
        if (!fits(bytes, offset, length)) {
            (identifier == DataForkEntry ? forks.dataForkCut : forks.resourceForkCut) = true;
            continue;
        }
        // Companions of files without a resource fork carry an empty one.
        if (identifier == ResourceForkEntry && length == 0)
            continue;
        // A later entry with the same identifier replaces the fork an earlier one gave.
        QByteArray fork = bytes.sliced(offset, length).toByteArray();
        (identifier == DataForkEntry ? forks.dataFork : forks.resourceFork) = std::move(fork);
    }
    return forks;
}

quint16 ForkContainers::macBinaryCrc(QByteArrayView bytes)
{
    // CRC-16 of the CCITT polynomial from zero, as MacBinary II defines it.
    quint16 crc = 0;
    for (const char byte : bytes) {
        // Each byte enters the register's top half. Each of the eight shifts feeds in the
        // polynomial whenever a set top bit leaves, and the casts keep the arithmetic in 16 bits.
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

std::optional<MacFileForks> ForkContainers::readMacBinary(QByteArrayView bytes)
{
    if (bytes.size() < MacBinaryHeaderLength)
        return std::nullopt;
    // The 128-byte size check above keeps every byteAt offset below inside the header.
    const auto byteAt = [&](qsizetype offset) { return quint8(bytes[offset]); };
    const quint8 nameLength = byteAt(1);
    // Byte 0 and byte 74 must be zero and the name length must be 1 to 63. Otherwise the bytes are
    // taken as no MacBinary header at all.
    if (byteAt(0) != 0 || byteAt(74) != 0 || nameLength < 1 || nameLength > 63)
        return std::nullopt;
    // Version II and later check their header; the first version, without a check, is
    // taken only when everything after its fields is blank.
    const bool checked = u16At(bytes, 124) == macBinaryCrc(bytes.first(124));
    // This signature counts as a check, just as a matching CRC does.
    const bool macBinary3 = bytes.sliced(102, 4) == QByteArrayView("mBIN");
    // The tail is blank when byte 82 and every byte from 99 to 127 are zero.
    bool blankTail = byteAt(82) == 0;
    for (qsizetype offset = 99; offset < MacBinaryHeaderLength && blankTail; ++offset)
        blankTail = byteAt(offset) == 0;
    if (!checked && !macBinary3 && !blankTail)
        return std::nullopt;
    const quint32 dataLength = u32At(bytes, 83);
    const quint32 resourceLength = u32At(bytes, 87);
    // The secondary header's length is trusted only from a header that passed a check. An
    // unchecked header always takes 0.
    const quint16 secondaryHeaderLength = (checked || macBinary3) ? u16At(bytes, 120) : 0;
    // Rounds up to whole 128-byte blocks: 0 stays 0, 1 becomes 128, 300 becomes 384.
    const auto padded = [](quint64 length) { return (length + 127) / 128 * 128; };
    // Data follows the header and the padded secondary header, and the resource fork follows the
    // padded data. For a 200-byte data fork and no secondary header, data starts at 128 and the
    // resource fork at 128 + 256 = 384.
    const quint64 dataStart = MacBinaryHeaderLength + padded(secondaryHeaderLength);
    const quint64 resourceStart = dataStart + padded(dataLength);
    MacFileForks forks;
    // A cut data fork ends the read: no fork is given, only the flag.
    if (!fits(bytes, dataStart, dataLength)) {
        // Without a check, a header cut from its data may be no header at all.
        if (!checked && !macBinary3)
            return std::nullopt;
        forks.dataForkCut = true;
        return forks;
    }
    forks.dataFork = bytes.sliced(qsizetype(dataStart), dataLength).toByteArray();
    // A resource fork of length 0 is given as none.
    if (!fits(bytes, resourceStart, resourceLength))
        forks.resourceForkCut = true;
    else if (resourceLength > 0)
        forks.resourceFork = bytes.sliced(qsizetype(resourceStart), resourceLength).toByteArray();
    return forks;
}

bool ForkContainers::isUnreadableArchive(QByteArrayView bytes)
{
    // Only the first 256 bytes are searched, or the whole file when it is shorter.
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 256));
    return head.contains(QByteArrayView("(This file must be converted with BinHex")) ||
           head.startsWith(QByteArrayView("SIT!")) ||
           head.startsWith(QByteArrayView("StuffIt (c)1997-"));
}
