/*
 * A single process-wide ReleaseThread, made on first use, holds a queue of references and a
 * detached thread that pops each one and drops it outside the lock, so whatever the last reference
 * frees is freed there rather than on the caller's thread. The BackgroundRelease functions forward
 * to it, and release skips null pointers. While keeping is on, handed-over references go to a list
 * that is never emptied. One mutex and one condition variable guard the queue, the in-flight flag
 * and the started flag.
 */
#include "BackgroundRelease.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ReleaseThread {
public:
    void start()
    {
        const std::lock_guard hold(m_lock);
        startLocked();
    }

    void release(std::shared_ptr<const void> value)
    {
        const std::lock_guard hold(m_lock);
        // Kept values never enter m_waiting, so waitUntilReleased does not wait for them.
        if (m_keeping) {
            m_kept.push_back(std::move(value));
            return;
        }
        m_waiting.push_back(std::move(value));
        startLocked();
        // All waiters are woken because the run loop and waitUntilReleased share one condition
        // variable; waking just one could wake a waiter and leave the thread asleep.
        m_changed.notify_all();
    }

    void setKeeping(bool keeping)
    {
        const std::lock_guard hold(m_lock);
        m_keeping = keeping;
    }

    void waitUntilReleased()
    {
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [this] { return m_waiting.empty() && !m_releasing; });
    }

private:
    void startLocked()
    {
        if (m_started)
            return;
        // Never joined: it waits for work for the life of the process.
        std::thread([this] { run(); }).detach();
        m_started = true;
    }

    void run()
    {
        // The allocator sets up this thread's cache at its first allocation: now.
        ::operator delete(::operator new(1));
        std::unique_lock hold(m_lock);
        for (;;) {
            m_changed.wait(hold, [this] { return !m_waiting.empty(); });
            std::shared_ptr<const void> value = std::move(m_waiting.front());
            m_waiting.pop_front();
            // With the queue already empty, this flag keeps waitUntilReleased waiting until reset
            // has returned.
            m_releasing = true;
            // Unlocked so callers can queue more while a large value is freed, and so a destructor
            // that calls release does not block on the non-recursive mutex.
            hold.unlock();
            value.reset();
            hold.lock();
            m_releasing = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<const void>> m_waiting;
    std::vector<std::shared_ptr<const void>> m_kept;
    bool m_keeping = false;
    bool m_releasing = false;
    bool m_started = false;
};

// Never destroyed: the thread may be at work while the process exits.
ReleaseThread& releaseThread()
{
    static auto* thread = new ReleaseThread;
    return *thread;
}

} // namespace

void BackgroundRelease::start()
{
    releaseThread().start();
}

void BackgroundRelease::release(std::shared_ptr<const void> value)
{
    if (value)
        releaseThread().release(std::move(value));
}

void BackgroundRelease::setKeeping(bool keeping)
{
    releaseThread().setKeeping(keeping);
}

void BackgroundRelease::waitUntilReleased()
{
    releaseThread().waitUntilReleased();
}
