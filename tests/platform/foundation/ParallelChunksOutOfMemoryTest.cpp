// Work done side by side when the address space is used up, with the program's allocator: in
// a child process of its own, whose address space is then lowered and filled.
#include "ParallelChunks.h"

#include "InChildProcess.h"

#include <QString>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Each chunk allocates, as making records does.
void allocatingWork(qsizetype count)
{
    forEachChunk(
        count,
        [](qsizetype begin, qsizetype end) {
            for (qsizetype index = begin; index < end; ++index) {
                QString made(1024, QLatin1Char('x'));
                ASSERT_EQ(made.size(), 1024);
            }
        },
        1);
}

} // namespace

// Work was done side by side before, as the program's earlier work is; when the address space
// is then used up all but a little, the work fails with std::bad_alloc on the calling thread,
// or gets done, and the process goes on.
TEST(ParallelChunksOutOfMemoryTest, AddressSpaceUsedUp_WorkFailsCleanlyOnTheCallingThread)
{
    if (!inChildProcess("NORVA_PARALLEL_OUT_OF_MEMORY_CHILD", NORVA_TEST_EXECUTABLE,
                        "ParallelChunksOutOfMemoryTest.*"))
        return;
    allocatingWork(1 << 12);
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
    rlimit lowered = kept;
    lowered.rlim_cur = rlim_t(addressSpaceInUse() + 256 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    // Used up, from large blocks down to the smallest; a few small ones given back, for the
    // calling thread to hand out the work with.
    std::vector<void*> held;
    held.reserve(1 << 20);
    for (size_t size = 64 << 20; size >= 16; size /= 2) {
        const size_t first = held.size();
        while (held.size() < held.capacity()) {
            void* block = std::malloc(size);
            if (!block)
                break;
            held.push_back(block);
        }
        if (size <= 512) {
            for (size_t i = 0; i < 64 && held.size() > first; ++i) {
                std::free(held.back());
                held.pop_back();
            }
        }
    }
    int failed = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            allocatingWork(1 << 12);
        } catch (const std::bad_alloc&) {
            ++failed;
        }
    }
    for (void* block : held)
        std::free(block);
    setrlimit(RLIMIT_AS, &kept);
    RecordProperty("failed", failed);
    // Still working as before.
    allocatingWork(1 << 12);
}
