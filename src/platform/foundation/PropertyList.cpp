#include "PropertyList.h"

#include "PlistBinaryReader.h"
#include "PlistBinaryWriter.h"
#include "PlistOpenStepReader.h"
#include "PlistOpenStepWriter.h"
#include "PlistXmlReader.h"
#include "PlistXmlWriter.h"

#include "ParallelChunks.h"

#include <QFileDevice>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Files up to this size are read in one piece on the calling thread.
constexpr qsizetype kParallelReadPiece = 16 << 20;

// Memory of its own for a file's bytes, so that the XML reader may give pages back as it
// passes them. A copy, not a mapping of the file: a mapped file that is truncated while
// it is read kills the process.
class FileBuffer {
public:
    explicit FileBuffer(size_t size) : m_size(size)
    {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        madvise(memory, size, MADV_HUGEPAGE);
        m_data = static_cast<char*>(memory);
    }
    ~FileBuffer()
    {
        if (m_data)
            munmap(m_data, m_size);
    }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    char* data() const { return m_data; }
    QByteArrayView bytes() const { return QByteArrayView(m_data, qsizetype(m_size)); }

private:
    char* m_data = nullptr;
    size_t m_size;
};

// Reads a large file's pieces into page-aligned memory: what the system's cache holds is
// copied from it, the rest comes from the disk straight into the memory (O_DIRECT), so
// that a file not read lately costs no cache pages on the way. Where the file cannot be
// read so, it is read through the cache.
class DirectReader {
public:
    DirectReader(int fd, size_t size) : m_fd(fd)
    {
        if (size < size_t(kDirectFrom))
            return;
        // The same file opened again, as only a descriptor of its own may read directly.
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        m_direct = ::open(path.constData(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat mine {}, theirs {};
        if (m_direct >= 0 && (fstat(m_direct, &mine) != 0 || fstat(fd, &theirs) != 0 ||
                              mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino)) {
            ::close(m_direct);
            m_direct = -1;
        }
    }
    ~DirectReader()
    {
        if (m_direct >= 0)
            ::close(m_direct);
    }
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    // Reads [begin, end) into the same place of the memory, which reaches to the next
    // page boundary after the file's end; begin is page-aligned. 0, ENODATA when the file
    // ends early, or the errno of a failed read.
    int read(char* memory, size_t begin, size_t end) const
    {
        size_t done = begin;
        if (m_direct >= 0) {
            // First what the cache holds, without waiting for the disk.
            while (done < end) {
                iovec piece{memory + done, end - done};
                const ssize_t n = preadv2(m_fd, &piece, 1, off_t(done), RWF_NOWAIT);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            // Then the rest from the page where the cache stopped, in whole pages.
            for (done = done / kAlignment * kAlignment; done < end;) {
                const size_t length = (end - done + kAlignment - 1) / kAlignment * kAlignment;
                const ssize_t n = pread(m_direct, memory + done, length, off_t(done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || size_t(n) % kAlignment != 0) {
                    if (n > 0)
                        done += size_t(n);
                    break; // the file's end, or a file that takes no direct reads
                }
                done += size_t(n);
            }
        }
        while (done < end) {
            const ssize_t n = pread(m_fd, memory + done, end - done, off_t(done));
            if (n < 0 && errno != EINTR)
                return errno;
            if (n == 0)
                return ENODATA;
            if (n > 0)
                done += size_t(n);
        }
        return 0;
    }

private:
    static constexpr size_t kAlignment = 4096;
    // Smaller files are read through the cache alone.
    static constexpr qsizetype kDirectFrom = 64 << 20;

    int m_fd;
    int m_direct = -1;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads the whole file behind the descriptor into memory of its size, from its start.
PlistReadResult readFile(int fd, const QString& name, const PlistXmlReader::Handover* handover)
{
    struct stat before {};
    if (fstat(fd, &before) != 0)
        return PlistReadResult::failure(systemError(errno), -1);
    // A device or a pipe has no end to read to: /dev/zero would fill the memory and a
    // pipe would wait for its writer.
    if (!S_ISREG(before.st_mode))
        return PlistReadResult::failure(QStringLiteral("%1 is not a regular file").arg(name), -1);
    const auto size = size_t(before.st_size);
    const QString changed = QStringLiteral("%1 changed while it was read").arg(name);
    if (size == 0) {
        char extra = 0;
        if (pread(fd, &extra, 1, 0) > 0)
            return PlistReadResult::failure(changed, -1);
        return readPropertyList(QByteArrayView());
    }

    FileBuffer buffer(size);
    if (!buffer.data())
        return PlistReadResult::failure(systemError(ENOMEM), -1);
    // Fresh memory costs a page fault per page, and copying it on one thread is a good
    // part of opening a large datafile: large files are read in pieces side by side.
    // What the system's cache lacks comes straight from the disk into the buffer.
    const DirectReader direct(fd, size);
    std::atomic<int> readError = 0;
    std::atomic<bool> shrank = false;
    const auto pieces = qsizetype((size + size_t(kParallelReadPiece) - 1) / size_t(kParallelReadPiece));
    forEachChunk(
        pieces,
        [&](qsizetype first, qsizetype last) {
            for (qsizetype piece = first; piece < last && !readError && !shrank; ++piece) {
                const auto begin = size_t(piece) * size_t(kParallelReadPiece);
                const size_t end = std::min(size, begin + size_t(kParallelReadPiece));
                if (const int error = direct.read(buffer.data(), begin, end))
                    error == ENODATA ? void(shrank = true) : void(readError = error);
            }
        },
        1);
    if (readError)
        return PlistReadResult::failure(systemError(readError), -1);
    if (shrank)
        return PlistReadResult::failure(changed, -1);
    char extra = 0;
    struct stat after {};
    if (pread(fd, &extra, 1, off_t(size)) > 0 || fstat(fd, &after) != 0 || !sameFile(before, after))
        return PlistReadResult::failure(changed, -1);

    const QByteArrayView bytes = buffer.bytes();
    if (PlistBinaryReader::isBinary(bytes))
        return PlistBinaryReader::read(bytes);
    return PlistXmlReader::readReleasingPages(bytes, handover);
}

// Either format, told apart by the first bytes; only XML hands over.
PlistReadResult readBytes(QByteArrayView bytes, const PlistXmlReader::Handover* handover)
{
    if (PlistBinaryReader::isBinary(bytes))
        return PlistBinaryReader::read(bytes);
    return PlistXmlReader::read(bytes, handover);
}

PlistReadResult readDevice(QIODevice& device, const PlistXmlReader::Handover* handover)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && file->isOpen() && file->handle() >= 0)
        return readFile(file->handle(), file->fileName(), handover);
    const QByteArray bytes = device.readAll();
    if (file && file->error() != QFileDevice::NoError)
        return PlistReadResult::failure(file->errorString(), -1);
    return readBytes(bytes, handover);
}

} // namespace

PlistReadResult readPropertyList(QByteArrayView bytes)
{
    return readBytes(bytes, nullptr);
}

PlistReadResult readPropertyList(QByteArrayView bytes, const PlistXmlReader::Handover& handover)
{
    return readBytes(bytes, &handover);
}

PlistReadResult readPropertyList(QIODevice& device)
{
    return readDevice(device, nullptr);
}

PlistReadResult readPropertyList(QIODevice& device, const PlistXmlReader::Handover& handover)
{
    return readDevice(device, &handover);
}

PlistReadResult readOpenStepPropertyList(QByteArrayView bytes)
{
    return PlistOpenStepReader::read(bytes);
}

bool writePropertyList(const PlistValue& value, QIODevice& device, PlistFormat format)
{
    switch (format) {
    case PlistFormat::Binary:
        return PlistBinaryWriter::write(value, device);
    case PlistFormat::OpenStep:
        return PlistOpenStepWriter::write(value, device);
    case PlistFormat::Xml:
        break;
    }
    return PlistXmlWriter::write(value, device);
}

QByteArray propertyListBytes(const PlistValue& value, PlistFormat format)
{
    switch (format) {
    case PlistFormat::Binary:
        return PlistBinaryWriter::toBytes(value);
    case PlistFormat::OpenStep:
        return PlistOpenStepWriter::toBytes(value);
    case PlistFormat::Xml:
        break;
    }
    return PlistXmlWriter::toBytes(value);
}
