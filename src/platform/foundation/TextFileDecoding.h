#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The text of a file: a byte-order mark decides, else UTF-16 when the zero bytes of its ASCII
// characters show it, else UTF-8 when the bytes are valid UTF-8, else the character set the
// file declares (a bookmark file's meta line), else the 8-bit character set that reads them
// into words (CharsetGuess), else one character a byte. NUL padding and a DOS end-of-file mark at
// the end are not text. Nothing for bytes that are not text: a file whose first bytes name a binary
// kind, or control bytes too many for stray ones.
namespace TextFileDecoding {

struct Reading {
    QString text;
    // The set it was read in, by ICU's name: "UTF-8", "UTF-16LE", "windows-1250" ...
    QByteArray charset;
    // Whether the bytes told their set: a mark, UTF-16 or UTF-8 did, or the guessed set
    // reads them far better than any other. A text too short to tell is for the user to
    // look at.
    bool certain = true;
    // The sets that read the bytes, the guess among them, in the order of the table of sets
    // (CharsetGuess); only when not certain.
    QList<QByteArray> charsets;
};

// The set preferred, when it reads the text alike, is the guess. A set declared in the file,
// by the name it gives, comes before any guess: a byte that does not belong to it is read as
// the replacement character. A declared ISO-8859-1 or ASCII is read as Windows-1252, as
// browsers do; a declared UTF-16 or UTF-32 of bytes that are neither says nothing.
std::optional<Reading> read(QByteArrayView bytes, QByteArrayView preferredCharset = {},
                            QByteArrayView declaredCharset = {});
std::optional<QString> decode(QByteArrayView bytes);

// The bytes read as a file in the set the user chose: its padding left out, and a byte that
// does not belong to the set read as the replacement character.
QString decodeAs(QByteArrayView bytes, const char* charset);

// The bytes in a character set ICU knows by that name; nothing when it knows none, or,
// unless lossy, when a byte does not belong to it.
std::optional<QString> decodeCharset(QByteArrayView bytes, const char* charset, bool lossy);

} // namespace TextFileDecoding
