#include "IdentifierPositions.h"

#include "ParallelChunks.h"

#include <vector>

IdentifierPositions::IdentifierPositions(const QStringList& identifiers)
{
    const qsizetype count = identifiers.size();
    std::vector<unsigned char> parts(static_cast<size_t>(count));
    forEachChunk(count, [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            parts[size_t(index)] = static_cast<unsigned char>(partOf(identifiers.at(index)));
    });
    const auto fill = [&](qsizetype begin, qsizetype end) {
        for (qsizetype which = begin; which < end; ++which) {
            Part& part = m_parts[size_t(which)];
            part.reserve(count / qsizetype(PartCount) + 16);
            // The first position wins, as a search from the start would find it.
            for (qsizetype index = count - 1; index >= 0; --index) {
                if (parts[size_t(index)] == which)
                    part.insert(identifiers.at(index), index);
            }
        }
    };
    // A short list is quicker made here than handed to other threads.
    if (count < 8192)
        fill(0, qsizetype(PartCount));
    else
        forEachChunk(qsizetype(PartCount), fill, 1);
}

void IdentifierPositions::reserve(qsizetype count)
{
    // The identifiers spread evenly over the parts, give or take a little.
    const qsizetype perPart = count / qsizetype(PartCount);
    for (Part& part : m_parts)
        part.reserve(perPart + perPart / 16 + 16);
}

qsizetype IdentifierPositions::size() const
{
    qsizetype size = 0;
    for (const Part& part : m_parts)
        size += part.size();
    return size;
}

void IdentifierPositions::shift(qsizetype first, qsizetype last, qsizetype step)
{
    for (Part& part : m_parts) {
        for (auto it = part.begin(); it != part.end(); ++it) {
            if (it.value() >= first && it.value() <= last)
                it.value() += step;
        }
    }
}

size_t IdentifierPositions::partOf(const QString& identifier)
{
    // A seed apart from the tables' own, so that each part's keys still spread over it.
    return qHash(identifier, size_t(0x2545f4914f6cdd1dULL)) % PartCount;
}
