#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

struct WorkerThreads::Job::State {
    std::atomic<bool> done{false};
    // Whether a thread took the work; under the team's lock.
    bool begun = false;
};

namespace {

class Team {
public:
    explicit Team(int count)
    {
        int made = 0;
        for (; made < count; ++made) {
            try {
                // Never joined: it waits for work for the life of the process.
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                break; // the ones made do the work
            }
        }
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [&] { return m_idle == made; });
        m_size = made;
    }

    int size() const { return m_size; }

    std::shared_ptr<WorkerThreads::Job::State> tryRun(std::function<void()>& work)
    {
        auto state = std::make_shared<WorkerThreads::Job::State>();
        const std::lock_guard hold(m_lock);
        if (m_idle == 0)
            return nullptr;
        // Each task handed over has an idle thread of its own waiting for it.
        m_tasks.push_back({std::move(work), state});
        --m_idle;
        m_changed.notify_all();
        return state;
    }

    // Takes the work of the state back unless a thread has begun it; whether it did.
    bool withdraw(const std::shared_ptr<WorkerThreads::Job::State>& state)
    {
        // Let go of once the lock is: what the work holds may want it.
        Task withdrawn;
        {
            const std::lock_guard hold(m_lock);
            if (state->begun)
                return false;
            const auto task =
                std::find_if(m_tasks.begin(), m_tasks.end(),
                             [&](const Task& queued) { return queued.state == state; });
            if (task == m_tasks.end())
                return false;
            withdrawn = std::move(*task);
            m_tasks.erase(task);
            // The thread woken for it finds nothing and waits again, idle.
            ++m_idle;
        }
        return true;
    }

private:
    struct Task {
        std::function<void()> work;
        std::shared_ptr<WorkerThreads::Job::State> state;
    };

    void serve()
    {
        // The allocator sets up this thread's cache now, while memory is plentiful: calls
        // of their own, which the compiler keeps, unlike a new and delete that cancel out.
        ::operator delete(::operator new(1));
        std::unique_lock hold(m_lock);
        ++m_idle;
        m_changed.notify_all();
        for (;;) {
            m_changed.wait(hold, [&] { return !m_tasks.empty(); });
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            task.state->begun = true;
            hold.unlock();
            task.work();
            // What the work held goes before the caller hears it is done, and the thread
            // is idle again by then.
            task.work = nullptr;
            hold.lock();
            ++m_idle;
            task.state->done.store(true, std::memory_order_release);
            task.state->done.notify_all();
            task.state.reset();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    int m_idle = 0;
    int m_size = 0;
};

// Never destroyed: its threads wait for work to the end of the process.
std::atomic<Team*> g_team{nullptr};
std::once_flag g_made;

Team& team()
{
    std::call_once(g_made, [] {
        g_team = new Team(int(std::max(1u, std::thread::hardware_concurrency())));
    });
    return *g_team.load();
}

} // namespace

void WorkerThreads::start()
{
    team();
}

WorkerThreads::Job WorkerThreads::tryRun(std::function<void()> work)
{
    return Job(team().tryRun(work));
}

int WorkerThreads::size()
{
    const Team* made = g_team.load();
    return made ? made->size() : 0;
}

void WorkerThreads::Job::join()
{
    if (!m_state)
        return;
    m_state->done.wait(false, std::memory_order_acquire);
    m_state.reset();
}

void WorkerThreads::Job::withdrawOrJoin()
{
    if (!m_state)
        return;
    if (team().withdraw(m_state))
        m_state.reset();
    else
        join();
}
