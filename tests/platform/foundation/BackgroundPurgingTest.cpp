#include "BackgroundPurging.h"

#include <gtest/gtest.h>

#include <jemalloc/jemalloc.h>

namespace {

bool backgroundThread()
{
    bool on = false;
    size_t length = sizeof(on);
    EXPECT_EQ(mallctl("background_thread", &on, &length, nullptr, 0), 0);
    return on;
}

} // namespace

// Linked with the program's allocator and its settings: purging stays inline except while
// an operation asks for it, and an inner request does not end an outer one's.
TEST(BackgroundPurgingTest, TurnsJemallocsThreadOnOnlyWhileItLives)
{
    ASSERT_FALSE(backgroundThread());
    {
        const BackgroundPurging outer;
        EXPECT_TRUE(backgroundThread());
        {
            const BackgroundPurging inner;
            EXPECT_TRUE(backgroundThread());
        }
        EXPECT_TRUE(backgroundThread());
    }
    EXPECT_FALSE(backgroundThread());
}
