#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QByteArray;
class QIODevice;

// The one way a user's file is written: into a temporary file beside it that then
// replaces it, keeping its permission bits and, where the system allows, its owner and
// group. A failed write, at any point, leaves the old file byte-identical, and the
// error says why the system refused it ("No space left on device").
class SafeFileWriter {
public:
    struct Result {
        bool ok = false;
        QString errorString; // empty on success
        bool stopped = false; // the caller's stop ended it
    };
    // Writes into the device; false stops the write and keeps the old file.
    using Serializer = std::function<bool(QIODevice&)>;

    static Result write(const QString& path, const QByteArray& bytes);
    static Result write(const QString& path, const Serializer& serialize);
    // The same, ended at the next write once `stop` is set, or before the new file takes
    // the old one's place: the old file then stays as it was.
    static Result write(const QString& path, const Serializer& serialize,
                        const std::atomic<bool>& stop);
    // The file becomes a copy of another, read a piece at a time; a source that cannot be
    // read whole keeps the old file.
    static Result copy(const QString& path, const QString& sourcePath);

    // The same bytes, serialised once, to a file and to a copy of it elsewhere: both are
    // written side by side, so the disk takes them in one stretch, and the copy replaces
    // its old file only once the file has replaced its own. Whatever fails, the file is
    // never older than the copy: a failed file keeps both old files, a failed copy only
    // its own.
    struct PairResult {
        Result file;
        Result copy;
    };
    static PairResult writeWithCopy(const QString& path, const QString& copyPath,
                                    const Serializer& serialize);

    // Makes every write fail once that many bytes are written, as a full disk would;
    // nullopt writes normally again.
    static void setFailAfterBytesForTesting(std::optional<qint64> bytes);
    // Makes every write to that path alone fail at once, as a full disk would; an empty
    // path writes normally again.
    static void setFailWritesToForTesting(const QString& path);
    // The same for the copy of writeWithCopy alone.
    static void setFailCopyAfterBytesForTesting(std::optional<qint64> bytes);
    // Makes every write() wait that long before it puts its file in place, as a large
    // file keeps the disk busy; 0 writes at once again.
    static void setDelayBeforeReplacingForTesting(int milliseconds);
    // Told the path of every file write() and writeWithCopy() have just put in place (not
    // copy()'s, whose bytes are another file's), on the thread that wrote it, so that tests
    // can read back what the program saves; none to stop.
    static void setWrittenObserverForTesting(std::function<void(const QString& path)> observer);
};
