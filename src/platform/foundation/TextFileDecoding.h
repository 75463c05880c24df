#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The text of a file: a byte-order mark decides, else UTF-16 when the zero bytes of its ASCII
// characters show it, else UTF-8 when the bytes are valid UTF-8, else the character set the
// file declares (a bookmark file's meta line), else UTF-8 with the bytes that are not read in
// an 8-bit set when most of those beyond ASCII are UTF-8 (two files joined), else the 8-bit
// character set that reads them into words (CharsetGuess), else one character a byte. NUL padding
// and a DOS end-of-file mark at the end are not text. Nothing for bytes that are not text: a file
// whose first bytes name a binary kind, or control bytes too many for stray ones.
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
    // (CharsetGuess); only when not certain. A reading of UTF-8 with other bytes lists
    // "UTF-8" first.
    QList<QByteArray> charsets;
    // For a reading of UTF-8 with bytes that are not: the 8-bit set those were read in, and
    // every 8-bit set that reads them, that one first, the others in the table's order.
    QByteArray otherBytesCharset;
    QList<QByteArray> otherBytesCharsets;
};

// The set preferred, when it reads the text alike, is the guess. A set declared in the file,
// by the name it gives, comes before any guess, read as charsetMeant says; a declared UTF-16
// or UTF-32 of bytes that are neither says nothing.
std::optional<Reading> read(QByteArrayView bytes, QByteArrayView preferredCharset = {},
                            QByteArrayView declaredCharset = {});
std::optional<QString> decode(QByteArrayView bytes);

// The bytes read as a file in the set the user chose: its padding left out, and a byte that
// does not belong to the set read as the replacement character.
QString decodeAs(QByteArrayView bytes, const char* charset);
// The same, each line of valid UTF-8 as UTF-8, a line most of whose bytes beyond ASCII are not
// UTF-8 whole in the 8-bit set, and in any other line the bytes that are not UTF-8.
QString decodeAsUtf8With(QByteArrayView bytes, const char* otherBytesCharset);
// The first `count` lines whose bytes are not all valid UTF-8: their numbers (from 1) and bytes,
// line end included.
struct Line {
    qsizetype number = 0;
    QByteArrayView bytes;
};
QList<Line> linesNotUtf8(QByteArrayView bytes, qsizetype count);

// The set, by ICU's name, that senders mean by a label, as mail readers and browsers read
// it: ISO-8859-1 (and its other names) is Windows-1252, whose letters and signs it is written
// with; ASCII is UTF-8 over valid UTF-8 and else Windows-1252; GB 2312 and GBK are GB 18030,
// TIS-620 and ISO-8859-11 Windows-874. Empty when ICU knows no set of that name.
QByteArray charsetMeant(QByteArrayView label, QByteArrayView bytes);
// The bytes in the set the label means; a character that does not belong to it is read as the
// replacement character and the rest kept. Nothing when ICU knows no set of that name.
std::optional<QString> decodeDeclared(QByteArrayView bytes, QByteArrayView label);

// The bytes in a character set ICU knows by that name; nothing when it knows none, or,
// unless lossy, when a byte does not belong to it (lossy, such a byte is the replacement
// character). Vietnamese comes composed: its set writes tones as marks after the letter.
std::optional<QString> decodeCharset(QByteArrayView bytes, const char* charset, bool lossy);

} // namespace TextFileDecoding
