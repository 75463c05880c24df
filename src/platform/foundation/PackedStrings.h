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
// this way take one allocation instead of one each.
class PackedStrings {
public:
    void addText(QStringView text) { m_text.append(text); }
    void addCharacter(QChar character) { m_text.append(character); }
    // The current string is complete; the next text starts another.
    void endString();
    qsizetype count() const { return qsizetype(m_ends.size()); }

    // The strings completed so far, appended in order; the builder starts again empty and
    // keeps its room for the next ones.
    void takeStrings(QStringList& strings);
    // Drops what was made, keeping the room.
    void clear()
    {
        m_text.resize(0);
        m_ends.clear();
    }

private:
    QString m_text;
    // Where each completed string ends in m_text (before its null character).
    std::vector<qsizetype> m_ends;
};
