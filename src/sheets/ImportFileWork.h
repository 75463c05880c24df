#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// An import's file read and parsed on a worker while the window stays painted and answers:
// a panel in front with a moving bar keeps the user from starting anything else meanwhile.
class ImportFileWork {
public:
    static inline const QString NotAFileFormat = QStringLiteral("%@ is not a file.");
    static inline const QString CannotReadFormat = QStringLiteral("Cannot read %@: %@");
    static inline const QString OutOfMemoryFormat =
        QStringLiteral("There was not enough memory to import %@.");

    struct Read {
        QByteArray bytes;
        // Why the file could not be read, in the user's words; empty when it was.
        QString failure;
    };

    enum class Outcome { Done, Stopped, OutOfMemory };

    // Starts the imports' worker now, as the program starts, rather than at the first
    // import, when memory may be short (WorkerThreads says why a thread is made early).
    static void startWorker();

    // The whole file, on any thread. What is no regular file (a folder, a named pipe, a
    // device) is refused before it is opened for reading, since that can wait for ever,
    // and so is a file the address space left could not hold as records (the memory
    // message). Read a piece at a time, it ends early, with nothing, once `stop` is set.
    static Read readFile(const QString& path, const std::atomic<bool>* stop = nullptr);

    // The work on the imports' one worker, this thread serving events under the panel
    // until it is through; false when the work ran out of memory (whatever it made is its
    // own to drop).
    static bool run(const QString& message, const std::function<void()>& work);
    // The same with Cancel on the panel: it or Escape sets `stop`, which the work looks at
    // between its pieces. Stopped once asked, even when the work got through meanwhile:
    // the user saw the panel and said no. A worker that cannot be had is out of memory.
    // With a delay, the panel comes only once the work takes longer: until then this
    // thread paints and holds back the user's input, as under a sheet.
    static Outcome runStoppable(const QString& message,
                                const std::function<void(const std::atomic<bool>& stop)>& work,
                                int panelAfterMilliseconds = 0);

    // The work on the same worker for a caller whose own sheet shows the progress: this
    // thread paints meanwhile but holds back the user's input until the work is through,
    // so that nothing the work relies on goes away. False as `run` says it.
    static bool runUnderSheet(const std::function<void()>& work);

private:
    enum class Panel { None, Shown, Stoppable };
    static Outcome runWork(const QString& message, Panel panel,
                           const std::function<void(const std::atomic<bool>& stop)>& work,
                           int panelAfterMilliseconds = 0);
};
