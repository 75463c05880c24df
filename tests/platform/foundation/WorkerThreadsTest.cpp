#include "WorkerThreads.h"

#include "ParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Every thread of the team kept busy: no job more is taken, and work done side by side is then
// done by the caller alone, however deep it is nested, instead of waiting for a thread.
TEST(WorkerThreadsTest, EveryThreadBusy_NoJobTaken_AndWorkSideBySideIsDoneByTheCaller)
{
    WorkerThreads::start();
    const int size = WorkerThreads::size();
    ASSERT_GE(size, 1);
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    std::vector<WorkerThreads::Job> busy;
    for (int i = 0; i < size; ++i) {
        busy.push_back(WorkerThreads::tryRun([&] {
            ++running;
            release.wait(false);
        }));
        ASSERT_TRUE(busy.back()) << i;
    }
    EXPECT_FALSE(WorkerThreads::tryRun([] { ADD_FAILURE() << "taken by a busy team"; }));

    std::vector<std::atomic<int>> visits(100'000);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onCallerOnly{true};
    forEachChunk(qsizetype(visits.size()), [&](qsizetype begin, qsizetype end) {
        onCallerOnly = onCallerOnly && std::this_thread::get_id() == caller;
        forEachChunk(end - begin, [&](qsizetype innerBegin, qsizetype innerEnd) {
            for (qsizetype index = begin + innerBegin; index < begin + innerEnd; ++index)
                ++visits[size_t(index)];
        }, 16);
    });
    EXPECT_TRUE(onCallerOnly);
    for (size_t index = 0; index < visits.size(); ++index)
        ASSERT_EQ(visits[index], 1) << index;

    release = true;
    release.notify_all();
    busy.clear();
    EXPECT_EQ(running, size);
    // Idle again, each thread takes work.
    std::atomic<int> done{0};
    {
        std::vector<WorkerThreads::Job> again;
        for (int i = 0; i < size; ++i)
            again.push_back(WorkerThreads::tryRun([&] { ++done; }));
    }
    EXPECT_EQ(done, size);
}
