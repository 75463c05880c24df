#include "SafeFileWriter.h"

#include "BackgroundRelease.h"
#include "WorkerThreads.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

std::optional<qint64> failAfterBytes;
std::optional<qint64> failCopyAfterBytes;
QString failingPath;
std::atomic<int> delayBeforeReplacing{0};
std::function<void(const QString&)> writtenObserver;

SafeFileWriter::Result told(const QString& path, const SafeFileWriter::Result& result)
{
    if (result.ok && writtenObserver)
        writtenObserver(path);
    return result;
}

// A large file's bytes past its first stretch go to the disk straight from memory of our
// own (O_DIRECT), in blocks of a whole number of pages: filling the system's cache with
// them costs a fresh page per page, and a file and its copy written together double that.
// The last part of a block goes through the cache as before, so a file's length needs no
// alignment; the commit's sync makes both durable before the rename. A file system
// without direct writes is written through the cache.
class DirectWriter {
public:
    static constexpr qint64 kAlignment = 4096;
    static constexpr qint64 kBlockSize = 8 << 20;

    explicit DirectWriter(int fd) : m_fd(fd) {}
    ~DirectWriter()
    {
        if (m_mapping)
            munmap(m_mapping, size_t(kMappingSize));
    }
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // Starts writing directly at this (aligned) offset; false when the file cannot.
    bool start()
    {
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_DIRECT) != 0)
            return false;
        if (!mapBlock()) {
            stopDirect();
            return false;
        }
        return true;
    }

    // Takes the bytes; 0 when they are kept, otherwise the errno of a failed write.
    int put(const char* data, qint64 length)
    {
        while (length > 0) {
            const qint64 piece = std::min(length, kBlockSize - m_filled);
            std::memcpy(static_cast<char*>(m_block) + m_filled, data, size_t(piece));
            m_filled += piece;
            data += piece;
            length -= piece;
            if (m_filled == kBlockSize) {
                if (const int error = writeBlock(kBlockSize))
                    return error;
            }
        }
        return 0;
    }

    // Writes what is kept: its whole pages directly, the rest through the cache.
    int finish()
    {
        const qint64 aligned = m_filled / kAlignment * kAlignment;
        if (aligned > 0) {
            if (const int error = writeBlock(aligned))
                return error;
        }
        stopDirect();
        return writeAll(static_cast<const char*>(m_block), m_filled);
    }

private:
    static constexpr qint64 kHugePage = 2 << 20;
    static constexpr qint64 kMappingSize = kBlockSize + kHugePage;

    // The block on huge pages: the disk takes a direct write in requests of a limited
    // number of pieces of memory, and on ordinary pages each piece is one page, which
    // cuts an 8 MB write into many small requests.
    bool mapBlock()
    {
        void* mapping = mmap(nullptr, size_t(kMappingSize), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        m_mapping = mapping;
        const auto start = (reinterpret_cast<quintptr>(mapping) + quintptr(kHugePage) - 1) /
                           quintptr(kHugePage) * quintptr(kHugePage);
        m_block = reinterpret_cast<void*>(start);
        madvise(m_block, size_t(kBlockSize), MADV_HUGEPAGE);
        return true;
    }

    // Writes the first `length` bytes kept and keeps the rest at the start.
    int writeBlock(qint64 length)
    {
        if (const int error = writeAll(static_cast<const char*>(m_block), length))
            return error;
        std::memmove(m_block, static_cast<const char*>(m_block) + length,
                     size_t(m_filled - length));
        m_filled -= length;
        return 0;
    }

    int writeAll(const char* data, qint64 length)
    {
        while (length > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(length));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EINVAL && m_direct) {
                // Alignment this file system does not take: through the cache instead.
                stopDirect();
                continue;
            }
            if (written < 0)
                return errno;
            if (written == 0)
                return EIO;
            data += written;
            length -= written;
        }
        return 0;
    }

    void stopDirect()
    {
        if (!m_direct)
            return;
        m_direct = false;
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            fcntl(m_fd, F_SETFL, flags & ~O_DIRECT);
    }

    int m_fd;
    bool m_direct = true;
    void* m_mapping = nullptr;
    void* m_block = nullptr; // within the mapping, at a huge page's start
    qint64 m_filled = 0;
};

// Passes each write on whole, asking the file for the rest after a short write: a full
// disk says why only when asked again, and the reason is kept in errorString(). Once a
// write failed, every later one fails, so a serializer that goes on cannot commit a
// partial file. With a budget, writes beyond it fail as a full disk does.
class WholeWriteDevice : public QIODevice {
public:
    // direct: a large file's bytes past its first stretch go straight to the disk.
    WholeWriteDevice(QFileDevice& target, std::optional<qint64> budget, bool direct)
        : m_target(target), m_budget(budget), m_mayWriteDirectly(direct)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool failed() const { return m_failed; }

    // Writes what is still held back; false when that failed.
    bool finish()
    {
        if (m_failed || !m_direct)
            return !m_failed;
        const int error = std::exchange(m_direct, nullptr)->finish();
        if (error)
            fail(QString::fromLocal8Bit(std::strerror(error)));
        return !m_failed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failed)
            return -1;
        qint64 done = 0;
        while (done < length) {
            qint64 piece = length - done;
            if (m_budget) {
                if (*m_budget == 0)
                    return fail(QString::fromLocal8Bit(std::strerror(ENOSPC)));
                piece = std::min(piece, *m_budget);
            }
            const qint64 written = put(data + done, piece);
            if (written <= 0)
                return -1;
            done += written;
            if (m_budget)
                *m_budget -= written;
        }
        return length;
    }

private:
    // Takes up to `length` bytes; how many, or -1 once failed.
    qint64 put(const char* data, qint64 length)
    {
        if (m_direct) {
            if (const int error = m_direct->put(data, length))
                return fail(QString::fromLocal8Bit(std::strerror(error)));
            return length;
        }
        // Through the cache up to where direct writes may start, at a page boundary.
        if (m_written < kDirectFrom)
            length = std::min(length, kDirectFrom - m_written);
        const qint64 written = m_target.write(data, length);
        if (written <= 0) {
            return fail(m_target.error() != QFileDevice::NoError
                            ? m_target.errorString()
                            : QStringLiteral("the data could not be written"));
        }
        startWriteBack(written);
        if (m_mayWriteDirectly && m_written == kDirectFrom && m_target.handle() >= 0) {
            auto direct = std::make_unique<DirectWriter>(m_target.handle());
            if (direct->start())
                m_direct = std::move(direct);
        }
        return written;
    }

    // The disk starts on what has been written while the rest is being made, so that the
    // commit's sync waits for the last stretch only.
    void startWriteBack(qint64 length)
    {
        m_written += length;
        if (m_written - m_writeBackFrom < kWriteBackStep || m_target.handle() < 0)
            return;
        sync_file_range(m_target.handle(), m_writeBackFrom, m_written - m_writeBackFrom,
                        SYNC_FILE_RANGE_WRITE);
        m_writeBackFrom = m_written;
    }

    static constexpr qint64 kWriteBackStep = 16 << 20;
    // Files up to this size are written through the cache alone.
    static constexpr qint64 kDirectFrom = 16 << 20;

    qint64 fail(const QString& reason)
    {
        m_failed = true;
        setErrorString(reason);
        return -1;
    }

    QFileDevice& m_target;
    std::optional<qint64> m_budget;
    bool m_failed = false;
    qint64 m_written = 0;
    qint64 m_writeBackFrom = 0;
    bool m_mayWriteDirectly;
    std::unique_ptr<DirectWriter> m_direct;
};

// A file of a shared group stays shared: the new file gets the owner and group of the
// one it replaces where the system allows it (giving a file away needs root; a member
// may set its group), and its permission bits always.
void keepOwnerAndPermissions(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not allowed: the saver's own group stays.
    }
    // After the change of owner, which may clear bits.
    if (fchmod(fd, old.st_mode & 0777) != 0) {
        // QSaveFile has set them as near as it can.
    }
}

// The file a commit replaces, held open across the rename and let go of on the release
// thread: dropping the last link of a large file frees its cached pages and its blocks,
// which would keep the rename busy for a good part of a second.
class ReplacedFile {
public:
    explicit ReplacedFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(),
                      O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
    {
        struct stat info {};
        if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)))
            close();
    }
    ~ReplacedFile() { close(); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    static void releaseLater(std::unique_ptr<ReplacedFile> file)
    {
        if (file->m_fd >= 0)
            BackgroundRelease::release(std::shared_ptr<const ReplacedFile>(std::move(file)));
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

// One file being written: QSaveFile writes to a temporary file in the same folder and
// renames it over the target only on commit. Unbuffered: every write reaches the file at
// once, so a failure is seen, with its reason, where it happens.
class Target {
public:
    Target(const QString& path, std::optional<qint64> budget, bool direct = false)
        : m_path(path), m_file(path)
    {
        // The file replaced, through any symbolic link, as QSaveFile resolves it.
        struct stat old {};
        const bool replacing =
            stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_openError = m_file.errorString();
            return;
        }
        if (replacing)
            keepOwnerAndPermissions(m_file.handle(), old);
        m_device.emplace(m_file, budget, direct);
    }

    bool isOpen() const { return m_device.has_value(); }
    QIODevice& device() { return *m_device; }
    bool failed() const { return !m_device || m_device->failed(); }

    SafeFileWriter::Result failure(const QString& reason) const
    {
        return {false, QStringLiteral("Cannot write %1: %2").arg(m_path, reason)};
    }
    // Why the bytes did not all arrive; the serializer's own refusal when nothing else.
    SafeFileWriter::Result cancel()
    {
        const QString reason = !m_device            ? m_openError
                               : m_device->failed() ? m_device->errorString()
                               : m_file.error() != QFileDevice::NoError
                                   ? m_file.errorString()
                                   : QStringLiteral("the data could not be written");
        if (m_device)
            m_file.cancelWriting();
        return failure(reason);
    }
    SafeFileWriter::Result commit()
    {
        if (failed() || !m_device->finish())
            return cancel();
        auto replaced = std::make_unique<ReplacedFile>(m_path);
        if (!m_file.commit())
            return failure(m_file.errorString());
        ReplacedFile::releaseLater(std::move(replaced));
        return {true, {}};
    }

private:
    QString m_path;
    QSaveFile m_file;
    QString m_openError;
    std::optional<WholeWriteDevice> m_device;
};

// Writes the copy's pieces on a thread of its own while the caller writes the file's:
// copying into the system's cache is most of a large save, and the two files take it
// side by side. Without a thread to be had, the copy is written on the caller's.
class CopyWriter {
public:
    explicit CopyWriter(Target& copy) : m_copy(copy)
    {
        m_thread = WorkerThreads::tryRun([this] { run(); });
    }
    ~CopyWriter()
    {
        if (m_thread) {
            const std::lock_guard guard(m_lock);
            m_stop = true;
            m_changed.notify_all();
        }
    }
    CopyWriter(const CopyWriter&) = delete;
    CopyWriter& operator=(const CopyWriter&) = delete;

    // Starts writing the bytes, which stay valid until wait() returns.
    void start(const char* data, qint64 length)
    {
        if (!m_thread || length < kSideBySideLength) {
            write(data, length);
            return;
        }
        const std::lock_guard guard(m_lock);
        m_data = data;
        m_length = length;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_data == nullptr; });
    }

private:
    // Shorter pieces are written at once: handing them over would cost more.
    static constexpr qint64 kSideBySideLength = 64 << 10;

    void write(const char* data, qint64 length)
    {
        if (!m_copy.failed())
            m_copy.device().write(data, length);
    }

    void run()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [&] { return m_stop || m_data != nullptr; });
            if (m_stop)
                return;
            guard.unlock();
            write(m_data, m_length);
            guard.lock();
            m_data = nullptr;
            m_changed.notify_all();
        }
    }

    Target& m_copy;
    std::mutex m_lock;
    std::condition_variable m_changed;
    const char* m_data = nullptr; // the piece being written, until it is
    qint64 m_length = 0;
    bool m_stop = false;
    WorkerThreads::Job m_thread; // last: it stops before the rest goes
};

// Hands every write to the file and to its copy. The copy failing leaves the file to go
// on alone; the file failing stops the serializer.
class TeeDevice : public QIODevice {
public:
    TeeDevice(Target& file, Target& copy) : m_file(file), m_copyWriter(copy)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        m_copyWriter.start(data, length);
        const bool written = m_file.device().write(data, length) == length;
        m_copyWriter.wait();
        return written ? length : -1;
    }

private:
    Target& m_file;
    CopyWriter m_copyWriter;
};

// Refuses every write once the stop is set, so that the serializer ends at its next one.
class StoppableDevice : public QIODevice {
public:
    StoppableDevice(QIODevice& target, const std::atomic<bool>& stop)
        : m_target(target), m_stop(stop)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_stop.load(std::memory_order_relaxed))
            return -1;
        return m_target.write(data, length);
    }

private:
    QIODevice& m_target;
    const std::atomic<bool>& m_stop;
};

bool isStopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// The file written and put in place, untold.
SafeFileWriter::Result writeTarget(const QString& path, const SafeFileWriter::Serializer& serialize,
                                   const std::atomic<bool>* stop = nullptr)
{
    Target file(path, !failingPath.isEmpty() && path == failingPath ? std::optional<qint64>(0)
                                                                    : failAfterBytes);
    if (!file.isOpen())
        return file.cancel();
    bool serialized = false;
    if (stop) {
        StoppableDevice device(file.device(), *stop);
        serialized = serialize(device);
    } else {
        serialized = serialize(file.device());
    }
    for (int waited = 0; serialized && !isStopped(stop) && waited < delayBeforeReplacing;
         waited += 10)
        QThread::msleep(10);
    if (isStopped(stop)) {
        SafeFileWriter::Result stopped = file.cancel();
        stopped.stopped = true;
        return stopped;
    }
    if (!serialized)
        return file.cancel();
    return file.commit();
}

} // namespace

void SafeFileWriter::setFailAfterBytesForTesting(std::optional<qint64> bytes)
{
    failAfterBytes = bytes;
}

SafeFileWriter::Result SafeFileWriter::write(const QString& path, const QByteArray& bytes)
{
    return write(path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

void SafeFileWriter::setFailCopyAfterBytesForTesting(std::optional<qint64> bytes)
{
    failCopyAfterBytes = bytes;
}

void SafeFileWriter::setFailWritesToForTesting(const QString& path)
{
    failingPath = path;
}

void SafeFileWriter::setWrittenObserverForTesting(std::function<void(const QString&)> observer)
{
    writtenObserver = std::move(observer);
}

SafeFileWriter::Result SafeFileWriter::write(const QString& path, const Serializer& serialize)
{
    return told(path, writeTarget(path, serialize));
}

SafeFileWriter::Result SafeFileWriter::write(const QString& path, const Serializer& serialize,
                                             const std::atomic<bool>& stop)
{
    return told(path, writeTarget(path, serialize, &stop));
}

void SafeFileWriter::setDelayBeforeReplacingForTesting(int milliseconds)
{
    delayBeforeReplacing = milliseconds;
}

SafeFileWriter::Result SafeFileWriter::copy(const QString& path, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return {false, source.errorString()};
    constexpr qint64 pieceSize = 4 << 20;
    Result result = writeTarget(path, [&source](QIODevice& device) {
        QByteArray piece;
        while (!(piece = source.read(pieceSize)).isEmpty())
            if (device.write(piece) != piece.size())
                return false;
        return source.error() == QFileDevice::NoError;
    });
    if (!result.ok && result.errorString.isEmpty())
        result.errorString = source.errorString();
    return result;
}

SafeFileWriter::PairResult SafeFileWriter::writeWithCopy(const QString& path,
                                                         const QString& copyPath,
                                                         const Serializer& serialize)
{
    // A file and its copy are written directly: two large files filling the cache at once
    // are what makes a paired save slow.
    const auto failing = [](const QString& target, std::optional<qint64> after) {
        return !failingPath.isEmpty() && target == failingPath ? std::optional<qint64>(0) : after;
    };
    Target file(path, failing(path, failAfterBytes), true);
    if (!file.isOpen()) {
        const Result failed = file.cancel();
        return {failed, failed};
    }
    Target copy(copyPath,
                failing(copyPath, failCopyAfterBytes ? failCopyAfterBytes : failAfterBytes), true);
    TeeDevice both(file, copy);
    if (!serialize(both) || file.failed()) {
        const Result failed = file.cancel();
        copy.cancel();
        return {failed, {false, failed.errorString}};
    }
    const Result written = told(path, file.commit());
    if (!written.ok) {
        copy.cancel();
        return {written, {false, written.errorString}};
    }
    return {written, told(copyPath, copy.commit())};
}
