#include "EntourageContactsReader.h"

#include "TextLines.h"

#include <algorithm>
#include <optional>

namespace {

constexpr QChar Tab = u'\t';
constexpr QChar Quote = u'"';

// The records of the text, one at a time. A value whose leading quotation marks are odd in
// number is quoted, as spreadsheets and address books export them: inside it a doubled mark
// is one, a tab or a line end is the value's own, and a mark before anything but a tab or the
// line's end closes the quoted part, the rest read as written. A quoted value never closed
// is read as written, mark and all: it would otherwise take the rest of the file. So is one
// that would take in a line holding a whole record's tabs: that line is a record of its own,
// and the mark a note's first character in an export that quotes nothing. Any other
// value runs to the next tab or line end as written; marks alone, even in number, hold half
// of them less one.
class ContactRecords {
public:
    explicit ContactRecords(QStringView text) : m_text(text) {}

    // The next record's values; false after the last. A line end at the very end of the text
    // starts no further record.
    bool next(QStringList& values)
    {
        if (m_at >= m_text.size())
            return false;
        values.clear();
        ++m_count;
        for (;;) {
            values.append(value());
            if (m_at < m_text.size() && m_text[m_at] == Tab) {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size())
                m_at = TextLines::afterLineEnd(m_text, m_at);
            return true;
        }
    }

    qint64 count() const { return m_count; }
    // How many tabs a whole record holds: a quoted value takes in no line holding as many.
    void setRecordTabs(qsizetype tabs) { m_recordTabs = tabs; }

private:
    bool atValueEnd(qsizetype at) const
    {
        return at >= m_text.size() || m_text[at] == Tab || TextLines::isLineEnd(m_text[at]);
    }

    QString value()
    {
        qsizetype run = 0;
        while (m_at + run < m_text.size() && m_text[m_at + run] == Quote)
            ++run;
        if (run % 2 == 1) {
            if (std::optional<QString> quoted = quotedValue())
                return *quoted;
        } else if (run >= 2 && atValueEnd(m_at + run)) {
            m_at += run;
            return QString((run - 2) / 2, Quote);
        }
        return plainValue();
    }

    // From the opening mark; nothing, and the position kept, when no mark closes it or it
    // would take in a whole record's line.
    std::optional<QString> quotedValue()
    {
        QString value;
        qsizetype at = m_at + 1;
        // Tabs on the line the value has reached, once past its first line end.
        std::optional<qsizetype> lineTabs;
        for (;;) {
            const qsizetype mark = m_text.indexOf(Quote, at);
            if (mark < 0)
                return std::nullopt;
            const QStringView run = m_text.sliced(at, mark - at);
            if (m_recordTabs > 0 && !takesNoRecordLine(run, lineTabs))
                return std::nullopt;
            value += run;
            if (mark + 1 < m_text.size() && m_text[mark + 1] == Quote) {
                value += Quote;
                at = mark + 2;
                continue;
            }
            m_at = mark + 1;
            if (!atValueEnd(m_at))
                value += plainValue();
            return value;
        }
    }

    // Whether the run, inside a quoted value, leaves every line it reaches after the value's
    // first line end with fewer tabs than a record holds.
    bool takesNoRecordLine(QStringView run, std::optional<qsizetype>& lineTabs) const
    {
        for (qsizetype at = 0; at < run.size(); ++at) {
            if (TextLines::isLineEnd(run[at])) {
                lineTabs = 0;
            } else if (run[at] == Tab && lineTabs && ++*lineTabs >= m_recordTabs) {
                return false;
            }
        }
        return true;
    }

    QString plainValue()
    {
        const qsizetype start = m_at;
        while (!atValueEnd(m_at))
            ++m_at;
        return m_text.sliced(start, m_at - start).toString();
    }

    QStringView m_text;
    qsizetype m_at = 0;
    qint64 m_count = 0;
    qsizetype m_recordTabs = 0;
};

// A field holds one line: the lines of a value over several are joined by a blank, as the
// CSV import joins them.
QString oneLine(QStringView value)
{
    QString line;
    line.reserve(value.size());
    for (qsizetype at = 0; at < value.size();) {
        if (TextLines::isLineEnd(value[at])) {
            line += u' ';
            at = TextLines::afterLineEnd(value, at);
        } else {
            line += value[at++];
        }
    }
    return line;
}

QStringList firstRecord(QStringView text)
{
    QStringList values;
    ContactRecords records(text);
    records.next(values);
    return values;
}

} // namespace

QStringList EntourageContactsReader::fieldNames(QStringView text)
{
    QStringList names = firstRecord(text);
    for (QString& name : names)
        name = oneLine(name);
    return names;
}

qsizetype EntourageContactsReader::incomingFieldCount(QStringView text)
{
    return firstRecord(text).size();
}

bool EntourageContactsReader::isVCard(QStringView text)
{
    return text.trimmed().startsWith(u"BEGIN:VCARD", Qt::CaseInsensitive);
}

std::optional<QChar> EntourageContactsReader::csvDelimiter(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && !TextLines::isLineEnd(text[end]))
        ++end;
    const QStringView names = text.first(end);
    if (names.contains(Tab))
        return std::nullopt;
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool quoted = false;
    for (const QChar c : names) {
        if (c == Quote)
            quoted = !quoted;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    if (semicolons > 0 && commas == 0)
        return QChar(u';');
    if (names.contains(u','))
        return QChar(u',');
    return std::nullopt;
}

QList<EntourageContactsReader::Contact>
EntourageContactsReader::convertEntourageContactsFile(QStringView text,
                                                      const std::function<bool()>& stopRequested)
{
    // Records read between two looks at the stop.
    constexpr qint64 StopLook = 4096;
    QList<Contact> contacts;
    ContactRecords records(text);
    QStringList values;
    if (!records.next(values))
        return contacts;
    const qsizetype fieldCount = values.size() - 1;
    records.setRecordTabs(fieldCount);
    while (records.next(values)) {
        if (stopRequested && records.count() % StopLook == 0 && stopRequested())
            break;
        Contact contact;
        for (qsizetype k = 0; k < std::min(fieldCount, values.size()); ++k)
            contact.values.append(oneLine(values[k]));
        // A short record fills the fields it reaches; its text stays empty.
        if (values.size() > fieldCount)
            contact.text = values.sliced(fieldCount).join(Tab);
        contacts.append(std::move(contact));
    }
    return contacts;
}
