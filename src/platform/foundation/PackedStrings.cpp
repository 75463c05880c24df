#include "PackedStrings.h"

#include <cstring>

void PackedStrings::endString()
{
    m_ends.push_back(m_text.size());
    m_text.append(QChar(0));
}

qsizetype PackedStrings::lastGroupSize() const
{
    const size_t count = m_groupEnds.size();
    if (count == 0)
        return 0;
    return qsizetype(m_groupEnds[count - 1] - (count > 1 ? m_groupEnds[count - 2] : 0));
}

QString PackedStrings::sealed() const
{
    // Empty strings take no room; when all are, there is nothing to allocate.
    if (qsizetype(m_ends.size()) == m_text.size())
        return {};
    QString whole(m_text.size(), Qt::Uninitialized);
    std::memcpy(whole.data(), m_text.constData(), size_t(m_text.size()) * sizeof(char16_t));
    return whole;
}

QString PackedStrings::part(const QString& buffer, qsizetype start, qsizetype end)
{
    static const QString empty = QStringLiteral("");
    if (end == start)
        return empty;
    // A copy of the buffer's pointer holds one more reference to it.
    QString::DataPointer part = buffer.data_ptr();
    part.setBegin(const_cast<char16_t*>(buffer.data_ptr().data()) + start);
    part.size = end - start;
    return QString(std::move(part));
}

void PackedStrings::takeStrings(QStringList& strings)
{
    if (m_ends.empty())
        return;
    const QString whole = sealed();
    qsizetype start = 0;
    for (const qsizetype end : m_ends) {
        strings.append(part(whole, start, end));
        start = end + 1;
    }
    clear();
}

void PackedStrings::takeGroups(QList<QStringList>& groups)
{
    const QString whole = sealed();
    groups.reserve(groups.size() + qsizetype(m_groupEnds.size()));
    size_t string = 0;
    qsizetype start = 0;
    for (const size_t groupEnd : m_groupEnds) {
        QStringList group;
        group.reserve(qsizetype(groupEnd - string));
        for (; string < groupEnd; ++string) {
            group.append(part(whole, start, m_ends[string]));
            start = m_ends[string] + 1;
        }
        groups.append(std::move(group));
    }
    clear();
}
