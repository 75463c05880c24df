#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Which character set 8-bit text that is not UTF-8 was written in, told by what each set
// makes of it. A set that reads the text right reads words: their letters are of one script,
// small, capital or capitalised, and one language of the set writes every word's letters; no
// sign sticks inside a word. A wrong set makes letters no one language writes together,
// capitals amid small letters, symbols amid letters, or Chinese characters of a Czech word.
// The languages' letters are ICU's exemplar characters, a multi-byte set's language's its common
// characters. Sets of other scripts read each other's letters as words of small letters alike:
// there ICU's detector, which knows their letters' sequences, tells them apart. Bytes alone
// cannot tell a short text's set, so the guess says how sure it is; a set the user preferred
// goes first only among sets that read the text alike.
namespace CharsetGuess {

struct Reading {
    // ICU's name of the set.
    QByteArray charset;
    QString text;
    // Words and signs read as no language writes them: a word of two scripts, of capitals
    // amid small letters or begun by an accent alone, a sign amid letters, and the words whose
    // letters the one language of the set that fits the text best does not write.
    qsizetype misfits = 0;
    // The words no language of the set writes at all: of several languages' words, as a list
    // of names may be, the right set still reads each.
    qsizetype looseMisfits = 0;
    // What ICU's detector says of a set of a script other than Latin, whose sets all read
    // each other's letters as words: 0 when it says little.
    int scriptEvidence = 0;
    // Words wholly in capitals: a Cyrillic set whose capitals are another's small letters
    // reads small words as capital ones.
    qsizetype capitalWords = 0;
    // The place of that language in the order of how often a file is in it (0 first); a
    // multi-byte set comes after every language unless ICU finds its common characters.
    int languageRank = 0;
    // Kana or Hangul in a multi-byte reading: Chinese characters alone are what any
    // multi-byte set makes of another's bytes.
    bool ownScript = false;
    // Whether it is the set the user chose last time: it goes first only among sets that
    // read the text alike, never before a set that reads it better or in a likelier language.
    bool preferred = false;
    // ICU's confidence in the set, 0 to 100.
    int confidence = 0;
    // The words of letters beyond ASCII the text holds.
    qsizetype words = 0;
    // The set's place in the table of sets: Windows' before ISO's, as more files are.
    int tableOrder = 0;
};

// Every set of the table that reads all the bytes, likeliest first, in the order of the
// fields above.
std::vector<Reading> readings(QByteArrayView bytes, QByteArrayView preferred = {});

// Whether the likeliest reading stands apart: every reading of a different text has at least
// two misfits more, or, in a script other than Latin, as many and far less of the detector's
// word on a text of some words. A word or two seldom tells.
bool isClear(const std::vector<Reading>& readings);

// What a set is called for the user, in English: its kind of script or region ("Central
// European") and its own name ("Windows-1250"); the ICU name for a set outside the table.
QString description(QByteArrayView charset);
QString label(QByteArrayView charset);

} // namespace CharsetGuess
