/*
 * Keeps 64-bit digests sorted and, from 16 digests up, also an offset table indexed by their top
 * bits. contains then binary-searches only the short run sharing those bits. Below 16 digests, or
 * above what a quint32 offset can count, the set is only sorted and searched whole.
 */
#include "DigestSet.h"

#include <algorithm>
#include <limits>

DigestSet::DigestSet(std::vector<quint64> digests) : m_digests(std::move(digests))
{
    // About two digests for each value of the top bits.
    int bits = 0;
    // bits stops at the largest value with 2^(bits+1) ≤ size. For 100 digests that is 6 bits, so
    // 64 groups of about 1.6 digests each.
    while (bits < 24 && (size_t(2) << bits) <= m_digests.size())
        ++bits;
    // Fewer than 16 digests gives fewer than 4 bits, and a set this small is only sorted.
    if (bits < 4 || m_digests.size() > std::numeric_limits<quint32>::max()) {
        std::sort(m_digests.begin(), m_digests.end());
        return;
    }
    m_shift = 64 - bits;
    // Counts go one slot to the right so the running sum leaves each group's start at its own
    // index and the total in the last slot.
    m_groupStarts.assign((size_t(1) << bits) + 1, 0);
    for (const quint64 digest : m_digests)
        ++m_groupStarts[size_t(digest >> m_shift) + 1];
    for (size_t group = 1; group < m_groupStarts.size(); ++group)
        m_groupStarts[group] += m_groupStarts[group - 1];
    // Input that is already sorted is already grouped, so the counting table is all it needs.
    if (std::is_sorted(m_digests.begin(), m_digests.end()))
        return;
    // Placed by their top bits, then each group sorted: the whole is sorted.
    std::vector<quint64> placed(m_digests.size());
    // next holds each group's write position, starting at the group's start, so placement is a
    // stable counting sort on the top bits.
    std::vector<quint32> next(m_groupStarts.begin(), m_groupStarts.end() - 1);
    for (const quint64 digest : m_digests)
        placed[next[size_t(digest >> m_shift)]++] = digest;
    for (size_t group = 0; group + 1 < m_groupStarts.size(); ++group)
        if (m_groupStarts[group + 1] - m_groupStarts[group] > 1)
            std::sort(placed.begin() + m_groupStarts[group],
                      placed.begin() + m_groupStarts[group + 1]);
    m_digests = std::move(placed);
}

bool DigestSet::contains(quint64 digest) const
{
    if (m_groupStarts.empty())
        return std::binary_search(m_digests.begin(), m_digests.end(), digest);
    // With 6 bits the shift is 58, so the top 6 bits of the digest pick the run [start, next
    // start) to search.
    const size_t group = size_t(digest >> m_shift);
    return std::binary_search(m_digests.begin() + m_groupStarts[group],
                              m_digests.begin() + m_groupStarts[group + 1], digest);
}
