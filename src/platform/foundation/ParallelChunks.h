#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

// Runs work over [0, count) in contiguous chunks of at least minimumChunk items on
// several threads and returns once every chunk is done; a count that makes one chunk
// runs on the calling thread. The work may only read shared data and write what
// belongs to its own indexes. An exception thrown by the work stops the rest and is
// thrown on to the caller.
void forEachChunk(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)>& work,
                  qsizetype minimumChunk = 2048);

// Makes [0, count) in contiguous chunks on several threads, as forEachChunk does, and hands
// each chunk, in order, to take on the calling thread as soon as it and those before it are
// made, so that taking overlaps making. The calling thread makes chunks too while the next
// one to take is not made yet. make may only read shared data and write what belongs to its
// own indexes; take gets each index once, after make. An exception thrown by either stops
// the rest and is thrown on to the caller.
void forEachChunkTakenInOrder(qsizetype count,
                              const std::function<void(qsizetype begin, qsizetype end)>& make,
                              const std::function<void(qsizetype begin, qsizetype end)>& take,
                              qsizetype minimumChunk = 2048);

// The first index in [begin, end) where the predicate holds, or -1: tried on several
// threads, and no index after one known to hold is tried. The predicate may only read.
template <typename Predicate>
qint64 firstIndexWhere(qint64 begin, qint64 end, const Predicate& holds, qsizetype minimumChunk = 256)
{
    if (begin >= end)
        return -1;
    std::atomic<qint64> first{end};
    forEachChunk(
        end - begin,
        [&](qsizetype chunkBegin, qsizetype chunkEnd) {
            for (qint64 index = begin + chunkBegin; index < begin + chunkEnd; ++index) {
                qint64 known = first.load(std::memory_order_relaxed);
                if (index >= known)
                    return;
                if (!holds(index))
                    continue;
                while (index < known && !first.compare_exchange_weak(known, index)) {
                }
                return;
            }
        },
        minimumChunk);
    return first < end ? first.load() : -1;
}

// Sorts the items as std::sort does: parts sorted on several threads, then merged in
// pairs, also side by side. Not stable: items that must keep their order need a
// tiebreak in the comparison.
template <typename T, typename Less>
void parallelSort(std::vector<T>& items, const Less& less, qsizetype minimumPart = 8192)
{
    const qsizetype count = qsizetype(items.size());
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype parts = std::min(cores, count / std::max<qsizetype>(1, minimumPart));
    if (parts <= 1) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<qsizetype> bounds;
    for (qsizetype part = 0; part <= parts; ++part)
        bounds.push_back(count * part / parts);
    forEachChunk(
        parts,
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype part = begin; part < end; ++part)
                std::sort(items.begin() + bounds[size_t(part)], items.begin() + bounds[size_t(part + 1)], less);
        },
        1);
    std::vector<T> merged(items.size());
    while (bounds.size() > 2) {
        const qsizetype runs = qsizetype(bounds.size()) - 1;
        forEachChunk(
            (runs + 1) / 2,
            [&](qsizetype begin, qsizetype end) {
                for (qsizetype pair = begin; pair < end; ++pair) {
                    const auto at = [&](size_t bound) { return std::make_move_iterator(items.begin() + bounds[bound]); };
                    const size_t first = size_t(pair * 2);
                    const auto out = merged.begin() + bounds[first];
                    if (first + 2 < bounds.size())
                        std::merge(at(first), at(first + 1), at(first + 1), at(first + 2), out, less);
                    else
                        std::move(items.begin() + bounds[first], items.begin() + bounds[first + 1], out);
                }
            },
            1);
        items.swap(merged);
        std::vector<qsizetype> joined;
        for (size_t bound = 0; bound < bounds.size(); bound += 2)
            joined.push_back(bounds[bound]);
        if (joined.back() != count)
            joined.push_back(count);
        bounds = std::move(joined);
    }
}
