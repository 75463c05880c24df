/*
 * Sorts strings, or tests whether a string is in a set, in QString's order while reading most
 * strings only once. Each string's first eight UTF-16 units are packed into two 64-bit keys that
 * compare as the units do, and whole strings are compared only when both keys tie. sortedOrder and
 * SortedStringSet build their keys the same way, chunk by chunk, and sort by (first, second,
 * string); contains must compare in exactly that order for lower_bound to be valid.
 */
#include "SortedStrings.h"

#include "ParallelChunks.h"

#include <algorithm>
#include <tuple>

namespace {

// Four units from `from` on, the first the highest; past the end a unit counts as 0, and
// strings equal that far are told apart whole.
quint64 packedUnits(const QString& string, qsizetype from)
{
    quint64 packed = 0;
    for (qsizetype at = from; at < from + 4; ++at)
        packed = packed << 16 | (at < string.size() ? string.at(at).unicode() : 0u);
    return packed;
}

} // namespace

std::vector<size_t> sortedOrder(const std::vector<QString>& strings)
{
    struct Sorted {
        quint64 first;
        quint64 second;
        size_t index;
    };
    std::vector<Sorted> sorted(strings.size());
    // Each chunk writes only the slots in its own index range, so no two chunks touch the same
    // element.
    forEachChunk(qsizetype(strings.size()), [&](qsizetype begin, qsizetype end) {
        for (size_t index = size_t(begin); index < size_t(end); ++index)
            sorted[index] = {packedUnits(strings[index], 0), packedUnits(strings[index], 4), index};
    });
    // std::sort is not stable, so equal strings may come out in either order of their positions.
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return strings[a.index] < strings[b.index];
    });
    std::vector<size_t> order(strings.size());
    for (size_t at = 0; at < sorted.size(); ++at)
        order[at] = sorted[at].index;
    return order;
}

SortedStringSet::SortedStringSet(const QStringList& strings) : m_entries(size_t(strings.size()))
{
    forEachChunk(strings.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            const QString& string = strings.at(index);
            m_entries[size_t(index)] = {packedUnits(string, 0), packedUnits(string, 4), string};
        }
    });
    const auto less = [](const Entry& a, const Entry& b) {
        return std::tie(a.first, a.second) != std::tie(b.first, b.second)
                   ? std::tie(a.first, a.second) < std::tie(b.first, b.second)
                   : a.string < b.string;
    };
    std::sort(m_entries.begin(), m_entries.end(), less);
    // The sort leaves equal strings next to each other, which is what std::unique needs to keep
    // just one of each.
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                [](const Entry& a, const Entry& b) {
                                    return a.first == b.first && a.second == b.second &&
                                           a.string == b.string;
                                }),
                    m_entries.end());
}

bool SortedStringSet::contains(const QString& string) const
{
    const quint64 first = packedUnits(string, 0);
    const quint64 second = packedUnits(string, 4);
    const auto at = std::lower_bound(
        m_entries.begin(), m_entries.end(), string, [&](const Entry& entry, const QString&) {
            return std::tie(entry.first, entry.second) != std::tie(first, second)
                       ? std::tie(entry.first, entry.second) < std::tie(first, second)
                       : entry.string < string;
        });
    return at != m_entries.end() && at->first == first && at->second == second &&
           at->string == string;
}
