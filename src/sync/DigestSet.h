#pragma once

#include <QtGlobal>

#include <vector>

// A set of 64-bit digests, which good digests spread evenly over their range: each is found
// from its top bits among the few that share them, where a binary search over many would
// wait on memory at every step. Uneven ones (from outside input) only make some of those
// groups longer.
class DigestSet {
public:
    DigestSet() = default;
    // In any order, repeats allowed.
    explicit DigestSet(std::vector<quint64> digests);

    bool isEmpty() const { return m_digests.empty(); }
    bool contains(quint64 digest) const;

private:
    std::vector<quint64> m_digests; // sorted
    // Where the digests of each value of the top bits begin; none for a few digests.
    std::vector<quint32> m_groupStarts;
    int m_shift = 64;
};
