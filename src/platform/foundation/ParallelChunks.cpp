#include "ParallelChunks.h"

#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How many chunks a thread's share of the work is cut into, at the least size allowing.
constexpr qsizetype ChunksPerThread = 16;

} // namespace

void forEachChunk(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)>& work,
                  qsizetype minimumChunk)
{
    minimumChunk = std::max<qsizetype>(1, minimumChunk);
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype threads = std::min(cores, (count + minimumChunk - 1) / minimumChunk);
    if (threads <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    // Many chunks per thread, each thread taking the next chunk left until none is: records
    // of uneven size even out, and so do threads the system lets run less, on a machine
    // busy with other work, as the others take what they have not begun.
    const qsizetype chunk = std::max(minimumChunk, count / (threads * ChunksPerThread) + 1);
    std::atomic<qsizetype> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto takeChunks = [&] {
        try {
            for (qsizetype begin = next.fetch_add(chunk); begin < count;
                 begin = next.fetch_add(chunk))
                work(begin, std::min(count, begin + chunk));
        } catch (...) {
            // Handed to the caller as if the work had run on its thread; the rest stops.
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::vector<WorkerThreads::Job> helpers;
    helpers.reserve(size_t(threads - 1));
    for (qsizetype i = 1; i < threads; ++i) {
        WorkerThreads::Job helper = WorkerThreads::tryRun(takeChunks);
        if (!helper)
            break; // no more threads to be had: the ones running take what is left
        helpers.push_back(std::move(helper));
    }
    takeChunks();
    // A helper not let run yet finds nothing left: it is not waited for.
    for (WorkerThreads::Job& helper : helpers)
        helper.withdrawOrJoin();
    if (failure)
        std::rethrow_exception(failure);
}

void forEachChunkTakenInOrder(qsizetype count,
                              const std::function<void(qsizetype begin, qsizetype end)>& make,
                              const std::function<void(qsizetype begin, qsizetype end)>& take,
                              qsizetype minimumChunk)
{
    minimumChunk = std::max<qsizetype>(1, minimumChunk);
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype threads = std::min(cores, (count + minimumChunk - 1) / minimumChunk);
    if (threads <= 1) {
        if (count > 0) {
            make(0, count);
            take(0, count);
        }
        return;
    }
    // Small chunks: the first must be made before any is taken, and the last is taken
    // after all are made.
    const qsizetype chunk = std::max(minimumChunk, count / (threads * ChunksPerThread) + 1);
    const qsizetype chunks = (count + chunk - 1) / chunk;
    std::vector<std::atomic<bool>> made(static_cast<size_t>(chunks));
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    // Keeps the first failure and wakes the taker wherever it waits.
    const auto fail = [&](std::exception_ptr thrown) {
        {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::move(thrown);
        }
        stopped = true;
        next = chunks;
        for (std::atomic<bool>& done : made) {
            done = true;
            done.notify_all();
        }
    };
    const auto makeChunk = [&](qsizetype index) {
        make(index * chunk, std::min(count, (index + 1) * chunk));
        made[size_t(index)] = true;
        made[size_t(index)].notify_all();
    };
    const auto makeChunks = [&] {
        try {
            for (qsizetype index = next++; index < chunks && !stopped; index = next++)
                makeChunk(index);
        } catch (...) {
            fail(std::current_exception());
        }
    };
    std::vector<WorkerThreads::Job> helpers;
    helpers.reserve(size_t(threads - 1));
    for (qsizetype i = 1; i < threads; ++i) {
        WorkerThreads::Job helper = WorkerThreads::tryRun(makeChunks);
        if (!helper)
            break; // no more threads to be had: the calling thread makes what is left
        helpers.push_back(std::move(helper));
    }
    try {
        for (qsizetype index = 0; index < chunks && !stopped; ++index) {
            std::atomic<bool>& done = made[size_t(index)];
            while (!done) {
                const qsizetype own = next++;
                if (own < chunks)
                    makeChunk(own);
                else
                    done.wait(false);
            }
            // A failure elsewhere marks every chunk made: nothing more is taken.
            if (stopped)
                break;
            take(index * chunk, std::min(count, (index + 1) * chunk));
        }
    } catch (...) {
        fail(std::current_exception());
    }
    stopped = true;
    for (WorkerThreads::Job& helper : helpers)
        helper.withdrawOrJoin();
    if (failure)
        std::rethrow_exception(failure);
}
