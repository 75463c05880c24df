/*
 * Turns another datafile's property list into what a merge reads from it. The top level must be a
 * dictionary holding a settings dictionary and a records dictionary; when a check fails, a
 * localized reason goes into m_damage and nothing else is filled in. Otherwise the field
 * identifiers are kept by definition position, the records dictionary is copied whole, and the
 * catalog's identifiers give the merge order. Records are converted only when recordAt asks for
 * one by catalog index, which looks its identifier up in the copied records.
 */
#include "IncomingDatafile.h"

#include "DatafileFormat.h"
#include "DatafileSettingsData.h"
#include "Localization.h"
#include "PropertyList.h"
#include "RecordData.h"
#include "SortedData.h"
#include "StringFormat.h"

#include <algorithm>

namespace {

// The dictionary stored under the key; nullptr when there is none.
const PlistDictionary* dictionaryAt(const PlistDictionary& dictionary, const QString& key)
{
    const PlistValue* stored = dictionary.find(key);
    return stored ? stored->asDictionary() : nullptr;
}

// Text and RTFD are taken only when stored as a string and as data. Field values that are strings
// are kept as they are, numbers are stored as their string value, and every other kind is dropped,
// so the record's fields hold only strings.
IncomingDatafile::Record recordOf(const PlistDictionary& stored)
{
    IncomingDatafile::Record record;
    if (const PlistValue* text = stored.find(RecordData::TextStringKey); text && text->asString())
        record.textString = *text->asString();
    if (const PlistValue* rtfd = stored.find(RecordData::TextRTFDKey); rtfd && rtfd->asData())
        record.textRTFD = *rtfd->asData();
    if (const PlistValue* fields = stored.find(RecordData::FieldsKey)) {
        if (const PlistDictionary* values = fields->asDictionary()) {
            for (const PlistDictionary::Entry& entry : *values) {
                if (entry.value.asString())
                    record.fields.insert(entry.key, entry.value);
                else if (entry.value.isNumber())
                    record.fields.insert(entry.key, PlistValue(entry.value.stringValue()));
            }
        }
    }
    return record;
}

} // namespace

IncomingDatafile IncomingDatafile::read(QByteArrayView bytes)
{
    return of(readPropertyList(bytes));
}

IncomingDatafile IncomingDatafile::read(QIODevice& device)
{
    return of(readPropertyList(device));
}

IncomingDatafile IncomingDatafile::of(const PlistReadResult& read)
{
    IncomingDatafile incoming;
    // Each failed check returns with only m_damage set, so fieldCount, recordCount and mergeCount
    // all report zero for a damaged file.
    if (!read.ok()) {
        incoming.m_damage = stringWithFormat(
            localized(QStringLiteral("The file is not a datafile or is damaged (%@).")),
            read.error->toString());
        return incoming;
    }
    const PlistDictionary* top = read.value.asDictionary();
    if (!top) {
        incoming.m_damage = localized(QStringLiteral("The file is not a datafile."));
        return incoming;
    }
    if (!dictionaryAt(*top, DatafileFormat::SettingsKey)) {
        incoming.m_damage = localized(QStringLiteral("The datafile has no settings."));
        return incoming;
    }
    if (!dictionaryAt(*top, DatafileFormat::RecordsKey)) {
        incoming.m_damage = localized(QStringLiteral("The datafile has no records."));
        return incoming;
    }

    if (const PlistDictionary* settings = dictionaryAt(*top, DatafileFormat::SettingsKey)) {
        const PlistValue* stored = settings->find(DatafileSettingsData::FieldsKey);
        if (const PlistArray* fields = stored ? stored->asArray() : nullptr) {
            // Every definition keeps its position, so the values after it land in the
            // right fields.
            for (const PlistValue& field : *fields) {
                const PlistDictionary* definition = field.asDictionary();
                incoming.m_fieldIdentifiers.append(
                    definition ? definition->stringForKey(DatafileSettingsData::FieldIdentifierKey)
                               : QString());
            }
        }
    }
    if (const PlistDictionary* records = dictionaryAt(*top, DatafileFormat::RecordsKey))
        incoming.m_records = *records;
    const PlistValue* storedCatalog = top->find(DatafileFormat::CatalogKey);
    if (const PlistArray* catalog = storedCatalog ? storedCatalog->asArray() : nullptr) {
        // Entries that are no dictionary are passed over, so catalog index k counts only
        // dictionary entries.
        for (const PlistValue& entry : *catalog) {
            if (const PlistDictionary* dictionary = entry.asDictionary())
                incoming.m_catalog.append(
                    dictionary->stringForKey(SortedData::IdentifierKey));
        }
    }
    return incoming;
}

qsizetype IncomingDatafile::mergeCount() const
{
    // For example, a catalog of 5 identifiers over 3 stored records gives 3 records to merge.
    return std::min(m_records.size(), m_catalog.size());
}

IncomingDatafile::Record IncomingDatafile::recordAt(qsizetype k) const
{
    // An index out of range, a catalog identifier missing from the records, or a stored record
    // that is no dictionary each gives an empty Record rather than an error.
    if (k < 0 || k >= m_catalog.size())
        return {};
    const PlistValue* stored = m_records.find(m_catalog.at(k));
    const PlistDictionary* record = stored ? stored->asDictionary() : nullptr;
    return record ? recordOf(*record) : Record();
}
