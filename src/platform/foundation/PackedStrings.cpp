#include "PackedStrings.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

// Slots of the table of short texts; at most half of them are filled.
constexpr size_t TableSize = 8192;
constexpr qsizetype TableFill = TableSize / 2;
// Looks in one place of the groups after which sharing there stops unless one in eight
// found an earlier text: a column of names or numbers soon stops costing a look each and
// filling the table, while one of states goes on sharing.
constexpr qsizetype LooksToJudge = 256;

} // namespace

void PackedStrings::endString()
{
    const Span current{m_stringStart, m_text.size() - m_stringStart};
    if (const std::optional<Span> same = earlierSame(current)) {
        m_strings.push_back(*same);
        m_text.resize(m_stringStart);
        return;
    }
    m_strings.push_back(current);
    m_text.append(QChar(0));
    m_stringStart = m_text.size();
    m_holdsText = m_holdsText || current.size > 0;
}

std::optional<PackedStrings::Span> PackedStrings::earlierSame(Span current)
{
    if (current.size == 0 || current.size > SharedLength)
        return std::nullopt;
    Looks& looks = m_looks[size_t(std::min<qsizetype>(countAfterGroups(), PlacesJudged - 1))];
    if (looks.looks >= LooksToJudge && looks.found * 8 < looks.looks)
        return std::nullopt;
    ++looks.looks;
    if (m_firstOfText.empty())
        m_firstOfText.resize(TableSize);
    const QStringView text = QStringView(m_text).sliced(current.start, current.size);
    for (size_t slot = qHash(text) % TableSize;; slot = (slot + 1) % TableSize) {
        const quint32 entry = m_firstOfText[slot];
        if (entry == 0) {
            if (m_textsRemembered < TableFill) {
                m_firstOfText[slot] = quint32(m_strings.size() + 1);
                ++m_textsRemembered;
            }
            return std::nullopt;
        }
        const Span& earlier = m_strings[entry - 1];
        if (earlier.size == current.size &&
            QStringView(m_text).sliced(earlier.start, earlier.size) == text) {
            ++looks.found;
            return earlier;
        }
    }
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
    if (!m_holdsText)
        return {};
    QString whole(m_text.size(), Qt::Uninitialized);
    std::memcpy(whole.data(), m_text.constData(), size_t(m_text.size()) * sizeof(char16_t));
    return whole;
}

QString PackedStrings::part(const QString& buffer, Span span)
{
    static const QString empty = QStringLiteral("");
    if (span.size == 0)
        return empty;
    // A copy of the buffer's pointer holds one more reference to it.
    QString::DataPointer part = buffer.data_ptr();
    part.setBegin(const_cast<char16_t*>(buffer.data_ptr().data()) + span.start);
    part.size = span.size;
    return QString(std::move(part));
}

void PackedStrings::takeGroups(QList<QStringList>& groups)
{
    const QString whole = sealed();
    groups.reserve(groups.size() + qsizetype(m_groupEnds.size()));
    size_t string = 0;
    for (const size_t groupEnd : m_groupEnds) {
        QStringList group;
        group.reserve(qsizetype(groupEnd - string));
        for (; string < groupEnd; ++string)
            group.append(part(whole, m_strings[string]));
        groups.append(std::move(group));
    }
    clear();
}

void PackedStrings::clear()
{
    m_text.resize(0);
    m_strings.clear();
    m_groupEnds.clear();
    m_stringStart = 0;
    m_holdsText = false;
    if (m_textsRemembered > 0)
        std::fill(m_firstOfText.begin(), m_firstOfText.end(), 0);
    m_textsRemembered = 0;
    m_looks.fill({});
}
