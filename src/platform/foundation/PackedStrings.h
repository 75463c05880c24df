#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// Strings made side by side and handed over in one allocation: each is a QString of its
// own whose text lies in the shared buffer, held as copies of one string hold theirs. A
// string changed while another still holds the buffer copies itself first, as any shared
// QString does; the last holder may grow in place, as nothing else sees the buffer then.
// Each text is followed by a null character, as every QString's is. A record's values made
// this way take one allocation instead of one each; many records' values made as groups
// take one for all, and their lists then lie side by side, apart from the texts that outlive
// them. A short text made again is not kept twice: the later string shares the earlier
// one's characters, as imported columns of a few repeated words (a state, a category) would
// otherwise take room for every record.
class PackedStrings {
public:
    // Texts up to this long are looked for among those made before.
    static constexpr qsizetype SharedLength = 32;

    void addText(QStringView text) { m_text.append(text); }
    void addCharacter(QChar character) { m_text.append(character); }
    // The current string is complete; the next text starts another.
    void endString();
    // Room for that many characters, nulls included, so that a known amount is not grown to.
    void reserve(qsizetype characters) { m_text.reserve(characters); }
    // The characters held so far, nulls included.
    qsizetype textSize() const { return m_text.size(); }

    // The strings completed since the last group form the next one.
    void endGroup() { m_groupEnds.push_back(m_strings.size()); }
    // How many strings the last group holds; 0 before the first.
    qsizetype lastGroupSize() const;
    // How many strings were completed since the last group.
    qsizetype countAfterGroups() const
    {
        return qsizetype(m_strings.size() - (m_groupEnds.empty() ? 0 : m_groupEnds.back()));
    }

    // Every group as a list of exactly its strings, appended in order, all in one buffer;
    // strings after the last group are dropped. The builder starts again empty and keeps
    // its room for the next ones.
    void takeGroups(QList<QStringList>& groups);
    // Drops what was made, keeping the room.
    void clear();

private:
    struct Span {
        qsizetype start = 0;
        qsizetype size = 0;
    };

    // The span of an earlier string with the text of the one now ending at the text's end;
    // remembered as the first of its text when there is none and room is left.
    std::optional<Span> earlierSame(Span current);
    // The completed strings' text in one allocation of its exact size; null when there is
    // nothing but empty strings.
    QString sealed() const;
    // The string over the span of the sealed buffer, holding it.
    static QString part(const QString& buffer, Span span);

    QString m_text;
    // Where the string being made starts in m_text.
    qsizetype m_stringStart = 0;
    // Whether some completed string is not empty.
    bool m_holdsText = false;
    // Where each completed string lies in m_text, a null character after it.
    std::vector<Span> m_strings;
    // How many strings there are up to the end of each group.
    std::vector<size_t> m_groupEnds;
    // Short texts made so far, by hash: each the index in m_strings of the first string
    // with that text, plus one; 0 where none is. Made on first use.
    std::vector<quint32> m_firstOfText;
    qsizetype m_textsRemembered = 0;
    // Looks and finds since the builder was last emptied, by place in the group (a record's
    // column), the last one standing for every later place: where few texts repeat,
    // looking stops paying and stops.
    struct Looks {
        qsizetype looks = 0;
        qsizetype found = 0;
    };
    static constexpr qsizetype PlacesJudged = 32;
    std::array<Looks, PlacesJudged> m_looks{};
};
