/*
 * Keeps the misspelled ranges of one text up to date as it is edited. update(text) compares the
 * new string with the last by common prefix and suffix and hands the difference to changed(),
 * which shifts the ranges after it, drops those it touched and records the stretch in m_changed.
 * update(characters) then checks each recorded stretch again, widened to the white space around
 * it, and checkMore() goes on from m_checkedTo. All reading goes through m_reader, a stretch at a
 * time, and each word's answer stays in m_answers until the checker's generation or language
 * differs, which makes startOver() drop everything.
 */
#include "IncrementalSpelling.h"

#include <algorithm>

namespace {

// A text of many different words keeps no more answers than this.
constexpr qsizetype MostAnswers = 100'000;

// What is read at a time around a change to find the words it touched.
constexpr qsizetype LookAround = 64;

// The count of leading characters the two share: "cat" and "cart" give 2.
qsizetype commonPrefix(QStringView a, QStringView b)
{
    const auto [end, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return end - a.begin();
}

// The count of trailing characters the two share: "cat" and "cart" give 1.
qsizetype commonSuffix(QStringView a, QStringView b)
{
    const auto [end, unused] = std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    return end - a.rbegin();
}

} // namespace

IncrementalSpelling::IncrementalSpelling(const SpellChecker& checker)
    : m_checker(checker),
      // A string given is read where it is: sliced, never copied whole.
      m_reader{[this] { return m_text.size(); },
               [this](qsizetype from, qsizetype to) { return m_text.sliced(from, to - from); }}
{
}

bool IncrementalSpelling::isRight(QStringView word)
{
    // The whole cache is dropped at the limit, so a text of many different words never holds more
    // than MostAnswers answers at once.
    if (m_answers.size() >= MostAnswers)
        m_answers.clear();
    const QString key = word.toString();
    auto found = m_answers.constFind(key);
    if (found == m_answers.constEnd()) {
        // Only a word not yet in the cache reaches the dictionary, and only then is a call
        // counted.
        ++m_dictionaryCalls;
        found = m_answers.insert(key, m_checker.isCorrect(key));
    }
    return *found;
}

QChar IncrementalSpelling::at(qsizetype position) const
{
    // Past the end the read is empty and this gives a null QChar, which is not white space.
    const QString character = m_reader.read(position, position + 1);
    return character.isEmpty() ? QChar() : character.front();
}

qsizetype IncrementalSpelling::wordStart(qsizetype position) const
{
    // Reads backwards LookAround characters at a time for the nearest white space. For "ab cd" at
    // 4 it reads "ab c", finds the space at 2 and returns 3; with no space before, it returns 0.
    while (position > 0) {
        const qsizetype from = std::max<qsizetype>(0, position - LookAround);
        const QString before = m_reader.read(from, position);
        for (qsizetype index = before.size(); index > 0; --index) {
            if (before[index - 1].isSpace())
                return from + index;
        }
        position = from;
    }
    return 0;
}

qsizetype IncrementalSpelling::wordEnd(qsizetype position) const
{
    const qsizetype size = m_reader.size();
    // Reads forwards for the first white space: "ab cd" from 0 gives 2; with none, the text's
    // size.
    while (position < size) {
        const qsizetype to = std::min(size, position + LookAround);
        const QString after = m_reader.read(position, to);
        for (qsizetype index = 0; index < after.size(); ++index) {
            if (after[index].isSpace())
                return position + index;
        }
        position = to;
    }
    return size;
}

void IncrementalSpelling::check(qsizetype from, qsizetype to)
{
    // The ranges of the stretch go where they belong among the others.
    const auto first = std::lower_bound(
        m_ranges.cbegin(), m_ranges.cend(), from,
        [](const auto& range, qsizetype position) { return range.first + range.second <= position; });
    // The ranges from the first that ends after `from` up to the first that starts at or after
    // `to` lie in the stretch; they are replaced by what the new check found, which keeps m_ranges
    // in order.
    const auto last = std::lower_bound(
        first, m_ranges.cend(), to,
        [](const auto& range, qsizetype position) { return range.first < position; });
    SpellChecker::Ranges found;
    if (m_checker.isAvailable() && from < to) {
        SpellChecker::appendMisspelledRanges(
            m_reader.read(from, to), from, [this](QStringView word) { return isRight(word); },
            found);
    }
    const qsizetype index = first - m_ranges.cbegin();
    m_ranges.remove(index, last - first);
    m_ranges.insert(index, found.size(), {});
    std::copy(found.cbegin(), found.cend(), m_ranges.begin() + index);
}

bool IncrementalSpelling::answersChanged() const
{
    return m_generation != m_checker.generation() || m_language != m_checker.language();
}

void IncrementalSpelling::startOver()
{
    m_answers.clear();
    m_generation = m_checker.generation();
    m_language = m_checker.language();
    m_ranges.clear();
    m_changed.clear();
    m_checkedTo = 0;
    m_goOn = false;
    m_checked = true;
}

bool IncrementalSpelling::isComplete() const
{
    return m_checked && m_changed.isEmpty() && m_checkedTo >= m_reader.size();
}

const SpellChecker::Ranges& IncrementalSpelling::misspelledRanges(const QString& text)
{
    update(text, text.size());
    while (!isComplete())
        checkMore(text.size());
    return m_ranges;
}

const SpellChecker::Ranges& IncrementalSpelling::update(const QString& text, qsizetype characters)
{
    if (!m_checked || answersChanged()) {
        m_text = text;
        startOver();
        return checkMore(characters);
    }
    const qsizetype prefix = commonPrefix(m_text, text);
    if (prefix == text.size() && prefix == m_text.size())
        return m_ranges;
    // The suffix is capped so prefix and suffix never overlap: "aa" to "aaa" has prefix 2 and
    // suffix 2, capped to 0, so the change is 0 removed and 1 added at 2.
    const qsizetype suffix =
        std::min(commonSuffix(m_text, text), std::min(m_text.size(), text.size()) - prefix);
    changed(prefix, m_text.size() - prefix - suffix, text.size() - prefix - suffix);
    m_text = text;
    return update(characters);
}

void IncrementalSpelling::setText(Reader reader)
{
    m_text = QString();
    m_reader = std::move(reader);
    startOver();
}

bool IncrementalSpelling::changed(qsizetype position, qsizetype removed, qsizetype added)
{
    // Beyond what was checked, what changed is read as the check gets there.
    if (!m_checked || position > m_checkedTo)
        return false;
    const qsizetype oldEnd = position + removed;
    const qsizetype shift = added - removed;
    // A change that ends past m_checkedTo, or starts right at it, cuts the check back to the
    // change: ranges and changed stretches past it are dropped and the last stretch is clipped
    // there.
    if (oldEnd > m_checkedTo || position == m_checkedTo) {
        // The change reaches what was not checked yet, or adds to it: the check goes on from
        // the change.
        m_checkedTo = position;
        m_goOn = true;
        while (!m_ranges.isEmpty() && m_ranges.constLast().first + m_ranges.constLast().second >
                                          m_checkedTo)
            m_ranges.removeLast();
        while (!m_changed.isEmpty() && m_changed.constLast().first >= m_checkedTo)
            m_changed.removeLast();
        if (!m_changed.isEmpty())
            m_changed.last().second = std::min(m_changed.constLast().second, m_checkedTo);
        return true;
    }
    // Words before the change and after it keep their answers and only move; the change,
    // with whatever else changed that it touches, is read again.
    qsizetype from = position;
    qsizetype to = position + added;
    // The first stretch that ends at or after the change; it and each following one starting no
    // later than the change's old end merge with it into one stretch.
    auto change = std::lower_bound(
        m_changed.begin(), m_changed.end(), position,
        [](const auto& stretch, qsizetype at) { return stretch.second < at; });
    auto touched = change;
    while (touched != m_changed.end() && touched->first <= oldEnd) {
        from = std::min(from, touched->first);
        // A merged stretch that ran past the old end keeps its end, moved by the shift.
        to = std::max(to, touched->second > oldEnd ? touched->second + shift : to);
        ++touched;
    }
    // Stretches after the change only move by the shift.
    for (auto later = touched; later != m_changed.end(); ++later)
        *later = {later->first + shift, later->second + shift};
    const qsizetype index = change - m_changed.begin();
    m_changed.remove(index, touched - change);
    m_changed.insert(index, {from, to});

    const auto first = std::lower_bound(
        m_ranges.begin(), m_ranges.end(), position,
        [](const auto& range, qsizetype at) { return range.first + range.second <= at; });
    // Ranges inside the change are dropped; later ones move: removing 2 and adding 5 at 10 moves a
    // range starting at 20 to 23.
    auto after = std::lower_bound(first, m_ranges.end(), oldEnd,
                                  [](const auto& range, qsizetype at) { return range.first < at; });
    for (auto range = after; range != m_ranges.end(); ++range)
        range->first += shift;
    m_ranges.erase(first, after);
    m_checkedTo += shift;
    return true;
}

const SpellChecker::Ranges& IncrementalSpelling::update(qsizetype characters)
{
    if (!m_checked || answersChanged()) {
        startOver();
        return checkMore(characters);
    }
    const qsizetype size = m_reader.size();
    resumeAtWordStart();
    // What changed, widened to the white space around it: no word and no address reaches
    // across white space.
    const QList<std::pair<qsizetype, qsizetype>> changes = std::exchange(m_changed, {});
    qsizetype checkedUpTo = 0;
    for (const auto& [changeFrom, changeTo] : changes) {
        const qsizetype to = std::min(changeTo, m_checkedTo);
        if (changeFrom >= m_checkedTo)
            break;
        // checkedUpTo keeps a stretch from reading again what the one before already checked when
        // their widened words overlap.
        const qsizetype from = std::max(wordStart(std::min(changeFrom, size)), checkedUpTo);
        const qsizetype end = wordEnd(to);
        if (end <= from)
            continue; // read with the change before
        check(from, end);
        checkedUpTo = end;
    }
    m_checkedTo = std::max(m_checkedTo, checkedUpTo);
    // Goes on past the changes only when one reached where the check had stopped; the flag is
    // reset either way.
    return std::exchange(m_goOn, false) && !isComplete() ? checkMore(characters) : m_ranges;
}

void IncrementalSpelling::resumeAtWordStart()
{
    const qsizetype size = m_reader.size();
    m_checkedTo = std::min(m_checkedTo, size);
    // At the start, the end, or white space, the check already stands between words.
    if (m_checkedTo == size || m_checkedTo == 0 || at(m_checkedTo).isSpace())
        return;
    m_checkedTo = wordStart(m_checkedTo);
    // The cut word's ranges are dropped; it is read whole again from its start.
    while (!m_ranges.isEmpty() &&
           m_ranges.constLast().first + m_ranges.constLast().second > m_checkedTo)
        m_ranges.removeLast();
}

const SpellChecker::Ranges& IncrementalSpelling::checkMore(qsizetype characters)
{
    resumeAtWordStart();
    // No word reaches across white space: the stretch ends at some.
    const qsizetype to = wordEnd(
        std::min(m_reader.size(), m_checkedTo + std::max<qsizetype>(characters, 1)));
    check(m_checkedTo, to);
    m_checkedTo = to;
    return m_ranges;
}
