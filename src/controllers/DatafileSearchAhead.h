#pragma once

#include "RecordKeySearch.h"
#include "UnopenedDatafileSearch.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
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
    // The longest a caller waits for a result before it is asked whether to go on waiting.
    static constexpr std::chrono::milliseconds WaitSlice{50};
    // The longest the end of the search waits for files still being read; a file still
    // read after that is finished alone and its result dropped.
    static constexpr std::chrono::milliseconds EndWaitLimit{500};

    // The files by position in the list; an empty path is passed over. At most `ahead`
    // files are searched at once, from `first` on.
    DatafileSearchAhead(RecordKeySearch search, QStringList paths, qsizetype first, int ahead);
    // Starts no other file and waits for those being searched, at most EndWaitLimit.
    ~DatafileSearchAhead();
    DatafileSearchAhead(const DatafileSearchAhead&) = delete;
    DatafileSearchAhead& operator=(const DatafileSearchAhead&) = delete;

    // The result for the file at the position, once it is searched. Positions are taken
    // in increasing order; the files before the one taken are searched no longer.
    UnopenedDatafileSearch::Result take(qsizetype position);
    // The same for a caller that must keep answering, a window: after each WaitSlice
    // without the result, keepWaiting is asked (and may let events through); nothing once
    // it says no.
    std::optional<UnopenedDatafileSearch::Result> take(qsizetype position,
                                                       const std::function<bool()>& keepWaiting);
    // No file is started until the next take, while the caller reads one itself.
    void pause();

private:
    // What the workers share with the search, kept by a worker still reading a file when
    // the search ends.
    struct Shared;
    static void work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_workers;
};
