#include "DatafileSearchAhead.h"

#include <QFileInfo>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

DatafileSearchAhead::DatafileSearchAhead(RecordKeySearch search, QStringList paths,
                                         qsizetype first, int ahead)
    : m_search(std::move(search)), m_paths(std::move(paths)),
      m_ahead(std::max<qsizetype>(1, ahead)), m_results(size_t(m_paths.size())), m_next(first),
      m_wanted(first)
{
    for (qsizetype worker = 0; worker < m_ahead; ++worker) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break; // the workers there are do the rest
        }
    }
}

DatafileSearchAhead::~DatafileSearchAhead()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

UnopenedDatafileSearch::Result DatafileSearchAhead::take(qsizetype position)
{
    if (position < 0 || position >= m_paths.size())
        return {};
    std::unique_lock lock(m_lock);
    m_wanted = position;
    m_paused = false;
    // Files before it, passed over by the caller, are not searched any more.
    m_next = std::max(m_next, position);
    if (m_workers.empty())
        return {};
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_results[size_t(position)].has_value(); });
    return std::move(*std::exchange(m_results[size_t(position)], std::nullopt));
}

void DatafileSearchAhead::pause()
{
    const std::lock_guard lock(m_lock);
    m_paused = true;
}

bool DatafileSearchAhead::mayStartNext() const
{
    if (m_paused || m_next >= m_paths.size() || m_next >= m_wanted + m_ahead)
        return false;
    // The file waited for always starts.
    return m_next == m_wanted || m_bytesBeingRead < BytesReadAhead;
}

void DatafileSearchAhead::work()
{
    // Each worker reads into memory of its own, kept from one file to the next.
    UnopenedDatafileSearch files(m_search);
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || mayStartNext(); });
        if (m_stopping)
            return;
        const qsizetype position = m_next++;
        const QString path = m_paths.at(position);
        // Counted before another worker weighs starting a file.
        const qint64 size = path.isEmpty() ? 0 : QFileInfo(path).size();
        m_bytesBeingRead += size;
        lock.unlock();
        UnopenedDatafileSearch::Result result;
        try {
            if (!path.isEmpty())
                result = files.searchFile(path);
        } catch (const std::bad_alloc&) {
            // Left to the datafile's own reading, which says what it lacks.
        }
        lock.lock();
        m_bytesBeingRead -= size;
        m_results[size_t(position)] = std::move(result);
        m_changed.notify_all();
    }
}
