#pragma once

#include "RecordKeySearch.h"
#include "UnopenedDatafileSearch.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Searches the datafiles of a list without opening them, as UnopenedDatafileSearch does,
// on worker threads that keep a few files ahead of the one the caller waits for, so that
// a search through many datafiles reads the next while it deals with this one. Results
// are taken in the list's order; each file is read once, when its turn nears.
class DatafileSearchAhead {
public:
    // A file ahead of the one waited for starts only while those being read hold fewer
    // bytes than this, so that large datafiles are not all held at once.
    static constexpr qint64 BytesReadAhead = 512 << 20;

    // The files by position in the list; an empty path is passed over. At most `ahead`
    // files are searched at once, from `first` on.
    DatafileSearchAhead(RecordKeySearch search, QStringList paths, qsizetype first, int ahead);
    // Starts no other file and waits for those being searched.
    ~DatafileSearchAhead();
    DatafileSearchAhead(const DatafileSearchAhead&) = delete;
    DatafileSearchAhead& operator=(const DatafileSearchAhead&) = delete;

    // The result for the file at the position, once it is searched. Positions are taken
    // in increasing order; the files before the one taken are searched no longer.
    UnopenedDatafileSearch::Result take(qsizetype position);
    // No file is started until the next take, while the caller reads one itself.
    void pause();

private:
    // Under the lock: whether a worker may start the next file.
    bool mayStartNext() const;
    void work();

    const RecordKeySearch m_search;
    const QStringList m_paths;
    const qsizetype m_ahead;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::optional<UnopenedDatafileSearch::Result>> m_results;
    qint64 m_bytesBeingRead = 0;
    qsizetype m_next;   // the next file to start
    qsizetype m_wanted; // the file last taken
    bool m_paused = false;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
