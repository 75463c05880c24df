#pragma once

#include <QStringView>
#include <QTextOption>

// Where a view breaks the lines of a text. Breaking at word boundaries, and anywhere only
// in a word longer than the line, costs the layout the square of such a word's length: a
// value of megabytes without a space held the window for hours. A text holding a word that
// long is broken anywhere instead, which costs its length once; no line is wide enough for
// a whole word of that length anyway.
namespace TextWrapping {

constexpr qsizetype LongestWord = 1000;

// A longer text is laid out without shaping where its script needs none: shaping is half of
// a long paragraph's layout, which is all of it at once, and gives Latin letters no more
// than their ligatures.
constexpr qsizetype LongestShapedText = 64 * 1024;

// Whether a run of more than LongestWord characters without white space lies in the text.
inline bool hasLongWord(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongestWord)
            return true;
    }
    return false;
}

inline QTextOption::WrapMode wrapMode(bool longWord)
{
    return longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

inline QTextOption::WrapMode wrapModeFor(QStringView text)
{
    return wrapMode(hasLongWord(text));
}

} // namespace TextWrapping
