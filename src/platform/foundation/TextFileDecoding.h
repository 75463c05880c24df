#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The text of a file that does not say how it is encoded: a byte-order mark decides, else
// UTF-16 when zero bytes show it, else UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 when they read as Western text, else a character set ICU detects that reads
// them into words (a multi-byte one only on more than one character), else one character
// a byte. NUL padding and a DOS end-of-file mark at the end are not text. Nothing for
// bytes that are not text: a file whose first bytes name a binary kind, or control bytes
// too many for stray ones.
namespace TextFileDecoding {

std::optional<QString> decode(QByteArrayView bytes);

// The bytes in a character set ICU knows by that name; nothing when it knows none, or,
// unless lossy, when a byte does not belong to it.
std::optional<QString> decodeCharset(QByteArrayView bytes, const char* charset, bool lossy);

} // namespace TextFileDecoding
