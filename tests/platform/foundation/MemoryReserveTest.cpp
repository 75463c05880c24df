// The memory held back for when it runs out, with the program's allocator: in a child process
// of its own, whose address space is then lowered and filled.
#include "MemoryReserve.h"

#include "InChildProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <new>
#include <vector>

TEST(MemoryReserveTest, AllocationsRunOut_TakeFromTheReserveThenFail_AndTheWatchStops)
{
    if (!inChildProcess("NORVA_MEMORY_RESERVE_CHILD", NORVA_TEST_EXECUTABLE, "MemoryReserveTest.*"))
        return;
    MemoryReserve::install();
    ASSERT_TRUE(MemoryReserve::isWhole());
    const MemoryReserve::Watch watch;
    EXPECT_NO_THROW(watch.check());

    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
    rlimit lowered = kept;
    constexpr qint64 Megabyte = 1024 * 1024;
    lowered.rlim_cur = rlim_t(addressSpaceInUse() + 32 * Megabyte);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    std::vector<void*> blocks;
    blocks.reserve(1024);
    try {
        while (blocks.size() < blocks.capacity())
            blocks.push_back(::operator new(Megabyte));
    } catch (const std::bad_alloc&) {
    }
    const bool whole = MemoryReserve::isWhole();
    bool stopped = false;
    try {
        watch.check();
    } catch (const std::bad_alloc&) {
        stopped = true;
    }
    for (void* block : blocks)
        ::operator delete(block);
    setrlimit(RLIMIT_AS, &kept);

    // The reserve's 256 MB went to the allocations once the limit was reached.
    EXPECT_GT(qint64(blocks.size()), 32 + 200);
    EXPECT_FALSE(whole);
    EXPECT_TRUE(stopped);
    // Work begun now takes it back and goes on.
    const MemoryReserve::Watch next;
    EXPECT_TRUE(MemoryReserve::isWhole());
    EXPECT_NO_THROW(next.check());
}
