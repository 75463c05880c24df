#include "BackgroundPurging.h"

#include <cstddef>

// jemalloc's control, when the executable links it; the tests and sanitizer builds
// allocate through the C library's malloc and leave this null.
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                       std::size_t newLength) __attribute__((weak));

namespace {

bool setBackgroundThread(bool on, bool* was)
{
    if (!mallctl)
        return false;
    std::size_t length = sizeof(bool);
    return mallctl("background_thread", was, was ? &length : nullptr, &on, sizeof(bool)) == 0;
}

} // namespace

BackgroundPurging::BackgroundPurging()
{
    bool was = true;
    m_started = setBackgroundThread(true, &was) && !was;
}

BackgroundPurging::~BackgroundPurging()
{
    if (m_started)
        setBackgroundThread(false, nullptr);
}
