#include "UnopenedDatafileSearch.h"

#include "DatafileFormat.h"
#include "DatafileSettingsData.h"
#include "ParallelChunks.h"
#include "PlistBinaryReader.h"
#include "RecordData.h"
#include "RecordKeySearch.h"
#include "RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

// Pieces of a file copied side by side.
constexpr qsizetype kReadPiece = 16 << 20;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

bool UnopenedDatafileSearch::Result::certainlyMissed() const
{
    return missed && DatafileSettingsData::settingsWithDictionary(settings);
}

UnopenedDatafileSearch::UnopenedDatafileSearch(const RecordKeySearch& search) : m_search(search)
{
}

UnopenedDatafileSearch::~UnopenedDatafileSearch() = default;

UnopenedDatafileSearch::Result UnopenedDatafileSearch::searchFile(const QString& path)
{
    // A device or a pipe is left to the datafile's reading, which refuses it.
    RegularFile file(path);
    if (!file.openForReading(QIODevice::Unbuffered))
        return {};
    const int fd = file.handle();
    struct stat before {};
    if (fstat(fd, &before) != 0 || before.st_size <= 0)
        return {};
    const auto size = qsizetype(before.st_size);
    if (size > m_capacity) {
        m_buffer.reset(new (std::nothrow) char[size_t(size)]);
        m_capacity = m_buffer ? size : 0;
        if (!m_buffer)
            return {};
    }
    char* buffer = m_buffer.get();
    std::atomic<bool> failed = false;
    forEachChunk(
        size,
        [&](qsizetype begin, qsizetype end) {
            while (begin < end && !failed) {
                const ssize_t n = pread(fd, buffer + begin, size_t(end - begin), off_t(begin));
                if (n > 0)
                    begin += n;
                else if (n == 0 || errno != EINTR)
                    failed = true;
            }
        },
        kReadPiece);
    // A file that changed while it was read is left to its reading too.
    char extra = 0;
    struct stat after {};
    if (failed || pread(fd, &extra, 1, off_t(size)) != 0 || fstat(fd, &after) != 0 ||
        !sameFile(before, after))
        return {};
    Result result = searchBytes(QByteArrayView(buffer, size));
    // The memory of a very large file is not held on to.
    if (m_capacity > KeptBufferSize) {
        m_buffer.reset();
        m_capacity = 0;
    }
    return result;
}

UnopenedDatafileSearch::Result UnopenedDatafileSearch::searchBytes(QByteArrayView bytes) const
{
    // A binary file hands no record over: its records are made as it is opened.
    if (PlistBinaryReader::isBinary(bytes))
        return {};
    std::atomic<bool> mayHold = false;
    PlistXmlReader::Handover handover{
        DatafileFormat::RecordsKey,
        [&](const QString&, PlistDictionary&& record) {
            if (!mayHold.load(std::memory_order_relaxed) && mayHoldKey(record))
                mayHold = true;
            return PlistUid{0};
        },
        false};
    DatafileFormat::Result<DatafileFormat::Parts> parts = DatafileFormat::readParts(bytes, handover);
    // A catalog that does not list the records is offered for correction when the
    // datafile opens, and searched as the user chooses.
    if (!parts.ok() || mayHold ||
        !DatafileFormat::catalogMatchesRecords(parts.value->catalog, parts.value->records))
        return {};
    return {true, std::move(parts.value->settings)};
}

bool UnopenedDatafileSearch::mayHoldKey(const PlistDictionary& record) const
{
    // Every text a record made from the dictionary may be searched in: its field values
    // that are text, whichever fields the datafile defines, and its plain text.
    if (const PlistValue* fields = record.find(RecordData::FieldsKey)) {
        if (const PlistDictionary* values = fields->asDictionary()) {
            for (const PlistDictionary::Entry& value : *values) {
                if (const QString* text = value.value.asString(); text && m_search.holdsIn(*text))
                    return true;
            }
        }
    }
    const PlistValue* text = record.find(RecordData::TextStringKey);
    return text && text->asString() && m_search.holdsIn(*text->asString());
}
