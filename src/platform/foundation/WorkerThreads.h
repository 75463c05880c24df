#pragma once

#include <functional>
#include <memory>

// A team of threads made once and kept for the life of the process, lent to the work that is
// done side by side. The allocator sets up a thread's own cache at its first allocation and,
// should the address space be used up just then, lets the thread run on without it until it
// crashes; so the team is made while the program starts, memory still plentiful, and no work
// later needs a thread of its own.
class WorkerThreads {
public:
    class Job;

    // Makes the team, a thread for each core, unless it is made: the program does so as it
    // starts; anything else gets it at the first work lent a thread. Returns once every
    // thread has made its first allocation.
    static void start();

    // The work on a thread of the team that is idle; an empty job, the work not run, when
    // none is (or none could be made), and the caller does the work itself. The work must
    // not throw: like a thread's own function, an exception ends the program.
    static Job tryRun(std::function<void()> work);

    // How many threads the team has: none before it is made.
    static int size();
};

// One piece of work lent a thread of the team. Joined when it goes, as std::jthread is.
class WorkerThreads::Job {
public:
    struct State;

    Job() = default;
    explicit Job(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    Job(Job&&) noexcept = default;
    Job& operator=(Job&& other) noexcept
    {
        join();
        m_state = std::move(other.m_state);
        return *this;
    }
    ~Job() { join(); }

    // Whether a thread took the work.
    explicit operator bool() const { return m_state != nullptr; }
    // Waits until the work is done; nothing for an empty job.
    void join();
    // Takes the work back when no thread has begun it, else waits until it is done, as
    // join(): for work that others share out among themselves, so that a thread the system
    // has not yet let run holds nobody up once the rest have done it all.
    void withdrawOrJoin();

private:
    std::shared_ptr<State> m_state;
};
