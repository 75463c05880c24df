#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Strings made side by side and handed over in one allocation: each is a QString of its
// own whose text lies in the shared buffer, held as copies of one string hold theirs. A
// string changed while another still holds the buffer copies itself first, as any shared
// QString does; the last holder may grow in place, as nothing else sees the buffer then.
// Each text is followed by a null character, as every QString's is. A record's values made
// this way take one allocation instead of one each; many records' values made as groups
// take one for all, and their lists then lie side by side, apart from the texts that outlive
// them.
class PackedStrings {
public:
    void addText(QStringView text) { m_text.append(text); }
    void addCharacter(QChar character) { m_text.append(character); }
    // The current string is complete; the next text starts another.
    void endString();
    qsizetype count() const { return qsizetype(m_ends.size()); }
    // Room for that many characters, nulls included, so that a known amount is not grown to.
    void reserve(qsizetype characters) { m_text.reserve(characters); }
    // The characters held so far, nulls included.
    qsizetype textSize() const { return m_text.size(); }

    // The strings completed since the last group form the next one.
    void endGroup() { m_groupEnds.push_back(m_ends.size()); }
    // How many strings the last group holds; 0 before the first.
    qsizetype lastGroupSize() const;
    // How many strings were completed since the last group.
    qsizetype countAfterGroups() const
    {
        return qsizetype(m_ends.size() - (m_groupEnds.empty() ? 0 : m_groupEnds.back()));
    }

    // The strings completed so far, appended in order; the builder starts again empty and
    // keeps its room for the next ones.
    void takeStrings(QStringList& strings);
    // Every group as a list of exactly its strings, appended in order, all in one buffer;
    // strings after the last group are dropped. The builder starts again empty.
    void takeGroups(QList<QStringList>& groups);
    // Drops what was made, keeping the room.
    void clear()
    {
        m_text.resize(0);
        m_ends.clear();
        m_groupEnds.clear();
    }

private:
    // The completed strings' text in one allocation of its exact size; null when there is
    // nothing but empty strings.
    QString sealed() const;
    // The string from start to end of the sealed buffer, holding it.
    static QString part(const QString& buffer, qsizetype start, qsizetype end);

    QString m_text;
    // Where each completed string ends in m_text (before its null character).
    std::vector<qsizetype> m_ends;
    // How many strings there are up to the end of each group.
    std::vector<size_t> m_groupEnds;
};
