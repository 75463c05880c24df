#pragma once

// While one lives, jemalloc returns freed pages to the system on a thread of its own
// instead of on whichever thread allocates next. For the operations that free a lot and
// then work on several threads; the rest of the program purges as jemalloc does by
// default. Does nothing when the program does not allocate through jemalloc.
class BackgroundPurging {
public:
    BackgroundPurging();
    ~BackgroundPurging();
    BackgroundPurging(const BackgroundPurging&) = delete;
    BackgroundPurging& operator=(const BackgroundPurging&) = delete;

private:
    bool m_started = false;
};
