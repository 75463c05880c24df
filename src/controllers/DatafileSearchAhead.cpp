#include "DatafileSearchAhead.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

struct DatafileSearchAhead::Shared {
    Shared(RecordKeySearch search, QStringList paths, qsizetype first, qsizetype ahead)
        : search(std::move(search)), paths(std::move(paths)), ahead(ahead),
          results(size_t(this->paths.size())), next(first), wanted(first)
    {
    }

    // Under the lock: whether a worker may start the next file.
    bool mayStartNext() const
    {
        if (paused || next >= paths.size() || next >= wanted + ahead)
            return false;
        // The file waited for always starts.
        return next == wanted || bytesBeingRead < BytesReadAhead;
    }

    const RecordKeySearch search;
    const QStringList paths;
    const qsizetype ahead;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::optional<UnopenedDatafileSearch::Result>> results;
    qint64 bytesBeingRead = 0;
    qsizetype next;        // the next file to start
    qsizetype wanted;      // the file last taken
    qsizetype working = 0; // workers not yet through
    bool paused = false;
    bool stopping = false;
};

DatafileSearchAhead::DatafileSearchAhead(RecordKeySearch search, QStringList paths, qsizetype first,
                                         int ahead)
    : m_shared(std::make_shared<Shared>(std::move(search), std::move(paths), first,
                                        std::max<qsizetype>(1, ahead)))
{
    for (qsizetype worker = 0; worker < m_shared->ahead; ++worker) {
        try {
            {
                const std::lock_guard lock(m_shared->lock);
                ++m_shared->working;
            }
            m_workers.emplace_back([shared = m_shared] { work(shared); });
        } catch (const std::system_error&) {
            const std::lock_guard lock(m_shared->lock);
            --m_shared->working;
            break; // the workers there are do the rest
        }
    }
}

DatafileSearchAhead::~DatafileSearchAhead()
{
    bool through = false;
    {
        std::unique_lock lock(m_shared->lock);
        m_shared->stopping = true;
        m_shared->changed.notify_all();
        through =
            m_shared->changed.wait_for(lock, EndWaitLimit, [&] { return m_shared->working == 0; });
    }
    // A worker still in a file that does not end goes on alone, with what it shares.
    for (std::thread& worker : m_workers)
        through ? worker.join() : worker.detach();
}

UnopenedDatafileSearch::Result DatafileSearchAhead::take(qsizetype position)
{
    return *take(position, [] { return true; });
}

std::optional<UnopenedDatafileSearch::Result>
DatafileSearchAhead::take(qsizetype position, const std::function<bool()>& keepWaiting)
{
    Shared& shared = *m_shared;
    if (position < 0 || position >= shared.paths.size())
        return UnopenedDatafileSearch::Result();
    std::unique_lock lock(shared.lock);
    shared.wanted = position;
    shared.paused = false;
    // Files before it, passed over by the caller, are not searched any more.
    shared.next = std::max(shared.next, position);
    if (m_workers.empty())
        return UnopenedDatafileSearch::Result();
    shared.changed.notify_all();
    const auto searched = [&] { return shared.results[size_t(position)].has_value(); };
    while (!shared.changed.wait_for(lock, WaitSlice, searched)) {
        lock.unlock();
        const bool goOn = keepWaiting();
        lock.lock();
        if (!goOn)
            return std::nullopt;
    }
    return std::move(*std::exchange(shared.results[size_t(position)], std::nullopt));
}

void DatafileSearchAhead::pause()
{
    const std::lock_guard lock(m_shared->lock);
    m_shared->paused = true;
}

void DatafileSearchAhead::work(const std::shared_ptr<Shared>& owned)
{
    Shared& shared = *owned;
    // Each worker reads into memory of its own, kept from one file to the next.
    UnopenedDatafileSearch files(shared.search);
    std::unique_lock lock(shared.lock);
    for (;;) {
        shared.changed.wait(lock, [&] { return shared.stopping || shared.mayStartNext(); });
        if (shared.stopping)
            break;
        const qsizetype position = shared.next++;
        const QString path = shared.paths.at(position);
        // Counted before another worker weighs starting a file.
        const qint64 size = path.isEmpty() ? 0 : QFileInfo(path).size();
        shared.bytesBeingRead += size;
        lock.unlock();
        UnopenedDatafileSearch::Result result;
        try {
            if (!path.isEmpty())
                result = files.searchFile(path);
        } catch (const std::bad_alloc&) {
            // Left to the datafile's own reading, which says what it lacks.
        }
        lock.lock();
        shared.bytesBeingRead -= size;
        shared.results[size_t(position)] = std::move(result);
        shared.changed.notify_all();
    }
    --shared.working;
    shared.changed.notify_all();
}
