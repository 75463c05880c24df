/*
 * Tests forEachChunk, forEachChunkTakenInOrder and parallelSort. forEachChunk splits [0, count)
 * into ranges that run on worker threads. The taken-in-order form also passes each finished range
 * to a second callback on the calling thread, in ascending order. parallelSort must match
 * std::sort. The checks cover exactly-once coverage, exceptions reaching the caller and sort
 * order.
 */
#include "ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(ParallelChunksTest, EveryIndexVisitedOnceWhateverTheCount)
{
    // 0 and 1 are the smallest inputs, 2048 and 2049 sit one apart at a round size, and 100001 is
    // large and odd.
    for (const qsizetype count : {0, 1, 2048, 2049, 100001}) {
        // Atomic counters, since chunks run at the same time on different threads.
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        forEachChunk(count, [&](qsizetype begin, qsizetype end) {
            // No chunk is empty; with a count of 0 the work is never called.
            EXPECT_LT(begin, end);
            for (qsizetype index = begin; index < end; ++index)
                ++visits[size_t(index)];
        });
        for (qsizetype index = 0; index < count; ++index)
            ASSERT_EQ(visits[size_t(index)], 1) << "index " << index << " of " << count;
    }
}

TEST(ParallelChunksTest, AnExceptionInTheWorkReachesTheCaller)
{
    EXPECT_THROW(forEachChunk(100000,
                              [](qsizetype begin, qsizetype) {
                                  // Only chunks after the first throw, so the exception comes from
                                  // a chunk other than the first and is rethrown to the caller.
                                  if (begin > 0)
                                      throw std::runtime_error("chunk failed");
                              }),
                 std::runtime_error);
}

// Every index made once and then taken once, on the calling thread, in order.
TEST(ParallelChunksTest, TakenInOrder_EachIndexMadeThenTakenOnceInOrder)
{
    // 255, 256 and 257 sit around the chunk size of 256 passed below.
    for (const qsizetype count : {0, 1, 255, 256, 257, 100001}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> made(static_cast<size_t>(count));
        qsizetype taken = 0;
        bool takenOnCaller = true;
        const std::thread::id caller = std::this_thread::get_id();
        forEachChunkTakenInOrder(
            count,
            [&](qsizetype begin, qsizetype end) {
                for (qsizetype index = begin; index < end; ++index)
                    ++made[size_t(index)];
            },
            [&](qsizetype begin, qsizetype end) {
                takenOnCaller = takenOnCaller && std::this_thread::get_id() == caller;
                // Taken ranges are contiguous and ascending: each begins where the last one ended.
                ASSERT_EQ(begin, taken);
                ASSERT_LT(begin, end);
                for (qsizetype index = begin; index < end; ++index)
                    ASSERT_EQ(made[size_t(index)], 1) << "index " << index;
                taken = end;
            },
            256);
        EXPECT_EQ(taken, count);
        EXPECT_TRUE(takenOnCaller);
    }
}

TEST(ParallelChunksTest, TakenInOrder_AnExceptionInMakingOrTakingStopsAndReachesTheCaller)
{
    const auto nothing = [](qsizetype, qsizetype) {};
    EXPECT_THROW(forEachChunkTakenInOrder(
                     100000,
                     [](qsizetype begin, qsizetype) {
                         if (begin > 50000)
                             throw std::runtime_error("making failed");
                     },
                     nothing),
                 std::runtime_error);
    qsizetype takenAfter = 0;
    EXPECT_THROW(forEachChunkTakenInOrder(100000, nothing,
                                          [&](qsizetype begin, qsizetype) {
                                              if (begin > 50000) {
                                                  ++takenAfter;
                                                  throw std::runtime_error("taking failed");
                                              }
                                          }),
                 std::runtime_error);
    // Taking stops at the first throw, so only one chunk past 50000 reached the callback.
    EXPECT_EQ(takenAfter, 1);
}

// Parts of uneven size and an odd number of them, with many equal keys: the result is
// the order std::sort gives under the same comparison.
TEST(ParallelChunksTest, ParallelSortOrdersAsTheStandardSort)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(8191), size_t(8192 * 3 + 7), size_t(100003)}) {
        std::vector<std::pair<unsigned, size_t>> items(count);
        // A fixed linear congruential sequence makes the input the same on every run. Keys mod 997
        // repeat often, and the index as second member makes each pair unique, so std::sort's
        // result is the only correct order.
        unsigned state = 12345;
        for (size_t index = 0; index < count; ++index) {
            state = state * 1103515245u + 12345u;
            items[index] = {(state >> 16) % 997, index};
        }
        auto expected = items;
        std::sort(expected.begin(), expected.end());
        parallelSort(items, std::less<>());
        EXPECT_EQ(items, expected) << count << " items";
        // With fewer parts than threads allow, and one part left over each round.
        for (const qsizetype minimumPart : {qsizetype(1000), qsizetype(30001)}) {
            // Reversing each round gives the sort a different starting order.
            std::reverse(items.begin(), items.end());
            // The third argument sets the smallest part size; 30001 leaves fewer parts than
            // threads for the larger counts.
            parallelSort(items, std::less<>(), minimumPart);
            EXPECT_EQ(items, expected) << count << " items, parts of " << minimumPart;
        }
    }
}
