/*
 * Computes stable 64-bit digests of records and of their identifiers, and keeps them in the
 * datafile settings as one data value: the digests sorted, each once, eight little-endian bytes
 * apiece. storedFor digests every record anew, storedWith adds only the changed records' digests
 * to what the settings already hold, and of reads the stored bytes back for contains to test.
 * Digester reuses a digest a record noted when it was made, if it was made under the same field
 * list and rich-text choice, and noter gives the callback that notes it.
 */
#include "SyncCopyDigests.h"

#include "DatafileDocument.h"
#include "ParallelChunks.h"

#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// A digest of our own rather than qHash: the same bytes give the same digest on every
// machine and every version, as the datafile moves between them.
class Digest {
public:
    // Mixes the byte count first, then each full eight-byte word read little-endian, then the
    // leftover bytes packed low to high into one word: for 11 bytes that is the word 11, bytes 0
    // to 7, and bytes 8 to 10 shifted by 0, 8 and 16. The tail word is added even when empty, so a
    // size that is a multiple of eight still ends with a zero word.
    void add(const void* data, qsizetype size)
    {
        addWord(quint64(size));
        const auto* bytes = static_cast<const uchar*>(data);
        qsizetype at = 0;
        for (; at + 8 <= size; at += 8)
            addWord(qFromLittleEndian<quint64>(bytes + at));
        quint64 tail = 0;
        for (qsizetype shift = 0; at < size; ++at, shift += 8)
            tail |= quint64(bytes[at]) << shift;
        addWord(tail);
    }
    void add(const QString& text)
    {
        // Code units as little-endian pairs of bytes, whatever the machine's order.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            add(text.constData(), text.size() * qsizetype(sizeof(QChar)));
        } else {
            QByteArray units(text.size() * 2, Qt::Uninitialized);
            qToLittleEndian<quint16>(text.utf16(), text.size(), units.data());
            add(units.constData(), units.size());
        }
    }
    void addWord(quint64 word)
    {
        // Each step is one-to-one for a given word: inputs that differ in one word never meet.
        m_state = (m_state ^ word) * 0x9E3779B97F4A7C15ull;
        m_state ^= m_state >> 29;
    }
    // Scrambles the state once more before handing it out; the state itself is untouched, so more
    // can still be added and value taken again.
    quint64 value() const
    {
        quint64 mixed = m_state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        return mixed ^ (mixed >> 31);
    }

private:
    quint64 m_state = 0x6A09E667F3BCC908ull;
};

// Sorted, each once, as the settings keep them.
QByteArray storedBytes(std::vector<quint64>& digests)
{
    // std::unique only drops adjacent repeats, so the sort must come first.
    std::sort(digests.begin(), digests.end());
    digests.erase(std::unique(digests.begin(), digests.end()), digests.end());
    QByteArray stored(qsizetype(digests.size() * 8), Qt::Uninitialized);
    for (size_t index = 0; index < digests.size(); ++index)
        qToLittleEndian<quint64>(digests[index], stored.data() + index * 8);
    return stored;
}

} // namespace

SyncCopyDigests SyncCopyDigests::of(const DatafileSettingsData& settings)
{
    SyncCopyDigests digests;
    // A missing key, a value that is not data, or a byte count that is not a multiple of eight
    // leaves the set empty, so contains answers false for every digest.
    const PlistValue stored = settings.objectForKey(SettingsKey, PlistValue());
    const QByteArray* bytes = stored.asData();
    if (!bytes || bytes->size() % 8 != 0)
        return digests;
    std::vector<quint64> digestsRead(size_t(bytes->size() / 8));
    for (size_t index = 0; index < digestsRead.size(); ++index)
        digestsRead[index] = qFromLittleEndian<quint64>(bytes->constData() + index * 8);
    digests.m_digests = DigestSet(std::move(digestsRead));
    return digests;
}

QByteArray SyncCopyDigests::storedFor(const DatafileDocument& document)
{
    const QStringList fields = sortedFieldIdentifiers(document.datafileSettings()->fields());
    // Mobile documents leave the rich text out, so their digests only match digests made the same
    // way.
    const bool withRichText = !document.isMobile();
    std::vector<std::pair<const QString*, const RecordData*>> records;
    const auto& collection = document.datafileRecords()->collection();
    records.reserve(size_t(collection.size()));
    // Records with a null value are skipped and take no slots in digests.
    for (auto record = collection.cbegin(); record != collection.cend(); ++record)
        if (record.value())
            records.emplace_back(&record.key(), record.value().get());
    // Two slots per record, values then identifier; each index is written by one chunk only, so
    // the chunks never write the same slot.
    std::vector<quint64> digests(records.size() * 2);
    forEachChunk(qsizetype(records.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            const auto& [identifier, record] = records[size_t(index)];
            digests[size_t(index) * 2] = digestOf(*identifier, *record, fields, withRichText);
            digests[size_t(index) * 2 + 1] = identifierDigestOf(*identifier);
        }
    });
    // A record deleted since the last copy was written there all the same.
    for (const PlistValue& deleted : document.datafileSettings()->deletedIdentifiers())
        if (const QString* identifier = deleted.asString())
            digests.push_back(identifierDigestOf(*identifier));
    return storedBytes(digests);
}

QByteArray SyncCopyDigests::storedWith(const PlistValue& stored, const DatafileDocument& document,
                                       const QSet<QString>& changed)
{
    const QByteArray* bytes = stored.asData();
    // Falls back to a full storedFor when the stored value is not whole digests or would grow past
    // three per record plus 64. With 100 records, 125 stored digests and 10 changed records give
    // 145, under 364, so the update goes on.
    const qsizetype records = document.datafileRecords()->count();
    // Two for each record: its values and its identifier.
    if (!bytes || bytes->size() % 8 != 0 ||
        bytes->size() / 8 + 2 * changed.size() > 3 * records + 64)
        return storedFor(document);
    std::vector<quint64> kept(size_t(bytes->size() / 8));
    for (size_t index = 0; index < kept.size(); ++index)
        kept[index] = qFromLittleEndian<quint64>(bytes->constData() + index * 8);
    // Sorting when needed keeps binary_search and set_union below valid even for bytes not written
    // by storedBytes.
    if (!std::is_sorted(kept.begin(), kept.end()))
        std::sort(kept.begin(), kept.end());
    // Digests stored before identifiers were kept beside them lack them for records
    // unchanged since: a few of those tell.
    int looked = 0;
    const auto& collection = document.datafileRecords()->collection();
    // Checks at most four unchanged records; one whose identifier digest is missing means the
    // stored set has no identifier digests, and it is rebuilt whole.
    for (auto record = collection.cbegin(); record != collection.cend() && looked < 4; ++record) {
        if (!record.value() || changed.contains(record.key()))
            continue;
        ++looked;
        if (!std::binary_search(kept.begin(), kept.end(), identifierDigestOf(record.key())))
            return storedFor(document);
    }
    const QStringList fields = sortedFieldIdentifiers(document.datafileSettings()->fields());
    const bool withRichText = !document.isMobile();
    std::vector<quint64> added;
    added.reserve(size_t(changed.size()) * 2);
    for (const QString& identifier : changed) {
        // A changed identifier without a record now adds nothing; whatever was stored for it stays
        // among the kept digests.
        if (const auto record = document.datafileRecords()->recordForIdentifier(identifier)) {
            added.push_back(digestOf(identifier, *record, fields, withRichText));
            added.push_back(identifierDigestOf(identifier));
        }
    }
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    std::vector<quint64> digests;
    digests.reserve(kept.size() + added.size());
    // set_union needs both ranges sorted, and its result stays sorted, in the same order
    // storedBytes writes.
    std::set_union(kept.begin(), kept.end(), added.begin(), added.end(),
                   std::back_inserter(digests));
    QByteArray joined(qsizetype(digests.size() * 8), Qt::Uninitialized);
    for (size_t index = 0; index < digests.size(); ++index)
        qToLittleEndian<quint64>(digests[index], joined.data() + index * 8);
    return joined;
}

// Fields go in sortedFields order, each a 1 before a string value or a lone 0 when absent or not a
// string, so an empty string and a missing field give different digests.
quint64 SyncCopyDigests::digestOf(const QString& identifier, const RecordData& record,
                                  const QStringList& sortedFields, bool withRichText)
{
    Digest digest;
    digest.add(identifier);
    digest.add(record.textString());
    if (withRichText)
        digest.add(record.textRTFD().constData(), record.textRTFD().size());
    for (const QString& field : sortedFields) {
        const PlistValue* value = record.fields().find(field);
        if (const QString* text = value ? value->asString() : nullptr) {
            digest.addWord(1);
            digest.add(*text);
        } else {
            digest.addWord(0);
        }
    }
    return digest.value();
}

quint64 SyncCopyDigests::identifierDigestOf(const QString& identifier)
{
    Digest digest;
    // A word no record's digest begins with: a record's begins with its identifier's length.
    digest.addWord(~quint64(0));
    digest.add(identifier);
    return digest.value();
}

// The kind digests the rich-text choice and the sorted field list, so a noted digest is reused
// only under the same fields and choice.
SyncCopyDigests::Digester::Digester(const DatafileDocument& datafile)
    : m_fields(sortedFieldIdentifiers(datafile.datafileSettings()->fields())),
      m_withRichText(!datafile.isMobile())
{
    // Digests noted under other fields or without the rich text are not these.
    Digest kind;
    kind.addWord(m_withRichText);
    for (const QString& field : std::as_const(m_fields))
        kind.add(field);
    // The kind is held at 1 or more, so no field list yields a kind of 0.
    m_kind = std::max<quint64>(1, kind.value());
}

quint64 SyncCopyDigests::Digester::operator()(const QString& identifier,
                                              const RecordData& record) const
{
    // Uses the digest noted when the record was made, when notedDigest has one for this kind; else
    // computes it exactly as digestOf does for storedFor.
    if (const std::optional<quint64> noted = record.notedDigest(m_kind))
        return *noted;
    return digestOf(identifier, record, m_fields, m_withRichText);
}

DatafileFormat::RecordMade SyncCopyDigests::Digester::noter() const
{
    // The lambda holds its own copy of the digester, so it stays usable after this Digester is
    // gone.
    return [digester = *this](const QString& identifier, RecordData& record) {
        record.noteDigest(digester.m_kind,
                          digestOf(identifier, record, digester.m_fields, digester.m_withRichText));
    };
}

QStringList SyncCopyDigests::sortedFieldIdentifiers(const PlistArray& fields)
{
    QStringList identifiers;
    for (const PlistValue& field : fields)
        if (const PlistDictionary* definition = field.asDictionary())
            identifiers.append(definition->stringForKey(DatafileSettingsData::FieldIdentifierKey));
    // Sorting makes the digests independent of the order in which fields are defined; field
    // entries that are not dictionaries are skipped.
    identifiers.sort();
    return identifiers;
}

// A lookup in the set that of read, empty when the settings held no usable digests.
bool SyncCopyDigests::contains(quint64 digest) const
{
    return m_digests.contains(digest);
}
