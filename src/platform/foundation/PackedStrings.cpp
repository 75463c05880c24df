#include "PackedStrings.h"

#include <cstring>

void PackedStrings::endString()
{
    m_ends.push_back(m_text.size());
    m_text.append(QChar(0));
}

void PackedStrings::takeStrings(QStringList& strings)
{
    if (m_ends.empty())
        return;
    static const QString empty = QStringLiteral("");
    // Empty strings take no room; when all are, there is nothing to allocate.
    QString whole;
    if (qsizetype(m_ends.size()) != m_text.size()) {
        whole = QString(m_text.size(), Qt::Uninitialized);
        std::memcpy(whole.data(), m_text.constData(), size_t(m_text.size()) * sizeof(char16_t));
    }
    const QString::DataPointer& buffer = whole.data_ptr();
    qsizetype start = 0;
    for (const qsizetype end : m_ends) {
        if (end == start) {
            strings.append(empty);
        } else {
            // A copy of the buffer's pointer holds one more reference to it.
            QString::DataPointer part = buffer;
            part.setBegin(const_cast<char16_t*>(buffer.data()) + start);
            part.size = end - start;
            strings.append(QString(std::move(part)));
        }
        start = end + 1;
    }
    clear();
}
