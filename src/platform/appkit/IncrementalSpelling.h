#pragma once

#include "SpellChecker.h"

#include <QHash>
#include <QString>

#include <functional>
#include <utility>

// The misspelled words of one text as it is edited: only the words around what changed are
// read again, and every word's answer is kept for the text's later versions. The answers are
// dropped when the checker's answers may have changed (its language, or the words the user
// ignored).
//
// The text is either a string given anew with each version, compared with the last (shared,
// never copied), or read where it is kept, a stretch at a time, and told of each change: a
// long document's text is then never held a second time.
class IncrementalSpelling {
public:
    explicit IncrementalSpelling(const SpellChecker& checker);

    // The same ranges as `SpellChecker::misspelledRanges(text)`.
    const SpellChecker::Ranges& misspelledRanges(const QString& text);

    // The new version of the text, leaving of what is not yet checked no more than about
    // `characters` to check now: a long text is checked from its start, a stretch at a time.
    const SpellChecker::Ranges& update(const QString& text, qsizetype characters);
    // The last version of the text given as a string.
    const QString& text() const { return m_text; }

    // A text read where it is kept: how long it is, and its characters [from, to).
    struct Reader {
        std::function<qsizetype()> size;
        std::function<QString(qsizetype from, qsizetype to)> read;
    };
    // Checks that text from now on, all of it as new.
    void setText(Reader reader);
    // Of the text as it was, [position, position + removed) became `added` characters.
    // Whether that changed what was checked, which update() then checks again.
    bool changed(qsizetype position, qsizetype removed, qsizetype added);
    // Checks again what changed, and about `characters` more when a change reached where the
    // check had stopped.
    const SpellChecker::Ranges& update(qsizetype characters);

    // Whether the whole of the last version was checked.
    bool isComplete() const;
    // Checks about `characters` more of the last version, where the last check stopped.
    const SpellChecker::Ranges& checkMore(qsizetype characters);

    // How many words the dictionary was asked about since the start.
    qint64 dictionaryCalls() const { return m_dictionaryCalls; }

private:
    // Starts over: the answers kept may be wrong now.
    bool answersChanged() const;
    void startOver();
    // A check cut short inside a word (the text changed where it stopped) goes on from the
    // word's start.
    void resumeAtWordStart();
    void check(qsizetype from, qsizetype to);
    bool isRight(QStringView word);
    QChar at(qsizetype position) const;
    // The start of the word at the position, or the position itself beside white space.
    qsizetype wordStart(qsizetype position) const;
    // The end of the word at the position, or the position itself at white space.
    qsizetype wordEnd(qsizetype position) const;

    const SpellChecker& m_checker;
    Reader m_reader;
    bool m_checked = false;
    quint64 m_generation = 0;
    QString m_language;
    QString m_text;
    // Where the check of the text has reached: m_ranges lie before it. White space, or the
    // end, once the changes are checked again.
    qsizetype m_checkedTo = 0;
    SpellChecker::Ranges m_ranges;
    // What changed before m_checkedTo since it was checked, in order and apart.
    QList<std::pair<qsizetype, qsizetype>> m_changed;
    // A change reached where the check had stopped: the next update goes on from it.
    bool m_goOn = false;
    QHash<QString, bool> m_answers;
    qint64 m_dictionaryCalls = 0;
};
