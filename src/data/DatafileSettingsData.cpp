/*
 * Implements the datafile settings on top of the keyed-accessor base. Most getters read a key with
 * a default, and most setters write the key back. The field definitions and the deleted
 * identifiers are changed in three steps: the stored array is copied out, the copy is edited, and
 * the whole copy is stored again. After any such change the key is therefore stored, even if it
 * was absent before. Change tracking combines an explicit flag with two lists of window frames
 * that count as unchanged. Lowering the flag resets those lists, and that also happens right after
 * settings are read from a dictionary.
 */
#include "DatafileSettingsData.h"

#include "ColorArchive.h"
#include "Localization.h"
#include "UserDefaults.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace {

// Family used when the user defaults give no font name. fontNamed then falls back again to the
// application font if the system has no such family.
const QString defaultFontFamily = QStringLiteral("Helvetica");

// Removes every element equal to the value; the array is changed in place.
void removeAll(PlistArray& array, const std::function<bool(const PlistValue&)>& matches)
{
    // Walks from the last index down, so a removal never shifts an index still to be visited. For
    // [a, b, a] with a predicate matching a, index 2 and then index 0 go, leaving [b]. An empty
    // array starts at -1 and skips the loop.
    for (qsizetype index = array.size() - 1; index >= 0; --index) {
        if (matches(array.at(index)))
            array.removeAt(index);
    }
}

// Any size of zero or below becomes 12, so a stored 0 or -5 still gives a usable font. An unknown
// family keeps the application font's family but takes the size given.
QFont fontNamed(const QString& family, qint64 size)
{
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QGuiApplication::font();
    font.setPointSizeF(size > 0 ? qreal(size) : 12.0);
    return font;
}

} // namespace

// Made by the default constructor only. Unlike settingsWithDictionary, nothing resets the flag or
// the frame lists: they keep their initial false and single empty string.
std::shared_ptr<DatafileSettingsData> DatafileSettingsData::settings()
{
    return std::make_shared<DatafileSettingsData>();
}

// createWithDictionary yields null for data that is too new, and that null is passed on unchanged.
// On success the flag is lowered, which resets each frame list to the frame just read, so the
// file's own frames never count as a change.
std::shared_ptr<DatafileSettingsData>
DatafileSettingsData::settingsWithDictionary(const std::optional<PlistDictionary>& dictionary)
{
    std::shared_ptr<DatafileSettingsData> settings =
        createWithDictionary<DatafileSettingsData>(dictionary);
    // Read as stored: nothing in it is a change yet.
    if (settings)
        settings->setDatafileSettingsDidChange(false);
    return settings;
}

// Returns an object of this subtype, so code in the base class that makes instances through this
// override gets settings rather than a plain accessor.
std::shared_ptr<VKKeyedAccessorData> DatafileSettingsData::newInstance() const
{
    return std::make_shared<DatafileSettingsData>();
}

// Read from the user defaults on every call, not cached, so a changed preference applies to the
// next datafileSettingsDidChange query.
bool DatafileSettingsData::noUpdateForViewChanges()
{
    return UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("GeneralNoUpdateForViewChanges"));
}

// Falls back to defaultFontFamily only when stringForKey gives no value at all. A value the
// defaults do give is returned as it is.
QString DatafileSettingsData::defaultFontName(const QString& userDefaultsKey)
{
    return UserDefaults::standardUserDefaults()
        .stringForKey(userDefaultsKey)
        .value_or(defaultFontFamily);
}

// Any size of zero or below becomes 12: -3 and 0 both give 12, while 14 stays 14.
qint64 DatafileSettingsData::defaultFontSize(const QString& userDefaultsKey)
{
    const qint64 size = UserDefaults::standardUserDefaults().integerForKey(userDefaultsKey);
    return size > 0 ? size : 12;
}

// A value under the key that is not an array reads as an empty array. It stays stored until a
// change writes an array over it.
PlistArray DatafileSettingsData::storedArray(const QString& key) const
{
    const PlistValue* stored = mutableDictionary().find(key);
    return stored && stored->isArray() ? *stored->asArray() : PlistArray();
}

// The lambda edits a copy, and setObject then writes the result whole. That replaces a non-array
// value under the key, and it creates the key if it was absent.
void DatafileSettingsData::changeStoredArray(const QString& key,
                                             const std::function<void(PlistArray&)>& change)
{
    PlistArray stored = storedArray(key);
    change(stored);
    setObject(stored, key); // stores it when the key was absent
}

PlistArray DatafileSettingsData::fields() const
{
    return storedArray(FieldsKey);
}

// Replaces the whole list; nothing checks that the elements are dictionaries.
void DatafileSettingsData::setFields(const PlistArray& fields)
{
    setObject(fields, FieldsKey);
}

void DatafileSettingsData::addField(const PlistDictionary& definition)
{
    changeStoredArray(FieldsKey, [&](PlistArray& fields) { fields.append(definition); });
}

// Matches on the Identifier key only. Elements that are not dictionaries, or that lack the key,
// are kept. Every definition sharing the identifier is removed, not just the first.
void DatafileSettingsData::removeField(const QString& identifier)
{
    changeStoredArray(FieldsKey, [&](PlistArray& fields) {
        removeAll(fields, [&](const PlistValue& definition) {
            const PlistDictionary* asDictionary = definition.asDictionary();
            return asDictionary &&
                   asDictionary->value(FieldIdentifierKey) == PlistValue(identifier);
        });
    });
}

// A missing Width gives 100, and so does a reading that is infinite or NaN. Any other value goes
// through doubleValue.
double DatafileSettingsData::fieldWidth(const PlistDictionary& definition)
{
    const PlistValue* width = definition.find(FieldWidthKey);
    const double reading = width ? width->doubleValue() : DefaultFieldWidth;
    return std::isfinite(reading) ? reading : DefaultFieldWidth;
}

// Backs the split heights and the text column width. Their defaults (-1, -1 and 300) replace any
// non-finite reading.
float DatafileSettingsData::finiteFloatForKey(const QString& key, float defaultValue) const
{
    // A stored real beyond float's range reads as infinite, and is refused with the rest.
    const float reading = floatForKey(key, defaultValue);
    return std::isfinite(reading) ? reading : defaultValue;
}

PlistArray DatafileSettingsData::deletedIdentifiers() const
{
    return storedArray(DeletedRecordsKey);
}

void DatafileSettingsData::setDeletedIdentifiers(const PlistArray& identifiers)
{
    setObject(identifiers, DeletedRecordsKey);
}

// Appends without a duplicate check, so one identifier can appear twice; removeDeletedIdentifier
// later removes every copy.
void DatafileSettingsData::addDeletedIdentifier(const QString& identifier)
{
    changeStoredArray(DeletedRecordsKey,
                      [&](PlistArray& identifiers) { identifiers.append(identifier); });
}

// Reserves once for the combined size, so the copy grows a single time however many identifiers
// are added.
void DatafileSettingsData::addDeletedIdentifiers(const QStringList& identifiers)
{
    changeStoredArray(DeletedRecordsKey, [&](PlistArray& stored) {
        stored.reserve(stored.size() + identifiers.size());
        for (const QString& identifier : identifiers)
            stored.append(identifier);
    });
}

void DatafileSettingsData::removeDeletedIdentifier(const QString& identifier)
{
    changeStoredArray(DeletedRecordsKey, [&](PlistArray& identifiers) {
        removeAll(identifiers,
                  [&](const PlistValue& value) { return value == PlistValue(identifier); });
    });
}

// The criteria object is built from the stored value through the base class each time this is
// called.
std::shared_ptr<SubsetSortCriteriaData> DatafileSettingsData::criteria() const
{
    return keyedAccessorForKey<SubsetSortCriteriaData>(CriteriaKey);
}

void DatafileSettingsData::setCriteria(const std::shared_ptr<SubsetSortCriteriaData>& criteria)
{
    setKeyedAccessor(criteria.get(), CriteriaKey);
}

// Only a data value counts. A string, a number or an absent key all give nothing.
std::optional<QByteArray> DatafileSettingsData::storedData(const QString& key) const
{
    const PlistValue stored = objectForKey(key, PlistValue());
    if (const QByteArray* data = stored.asData())
        return *data;
    return std::nullopt;
}

std::optional<QByteArray> DatafileSettingsData::addressBlockLayout() const
{
    return storedData(AddressBlockLayoutKey);
}

// An empty optional writes a default-constructed PlistValue under the key; it does not skip the
// write.
void DatafileSettingsData::setAddressBlockLayout(const std::optional<QByteArray>& layout)
{
    setObject(layout ? PlistValue(*layout) : PlistValue(), AddressBlockLayoutKey);
}

QString DatafileSettingsData::basicViewFrame() const
{
    return stringForKey(BasicViewFrameKey, QStringLiteral(""));
}

void DatafileSettingsData::setBasicViewFrame(const QString& frame, bool preparing)
{
    setFrame(frame, BasicViewFrameKey, preparing);
}

QString DatafileSettingsData::listViewFrame() const
{
    return stringForKey(ListViewFrameKey, QStringLiteral(""));
}

void DatafileSettingsData::setListViewFrame(const QString& frame, bool preparing)
{
    setFrame(frame, ListViewFrameKey, preparing);
}

// The frame is stored first in every case. When preparing, it is also added once to the unchanged
// list for that view, so the window later returning to it is no change. Any key other than
// BasicViewFrameKey goes to the List View list.
void DatafileSettingsData::setFrame(const QString& frame, const QString& key, bool preparing)
{
    setString(frame, key);
    // A frame the window takes while it opens is no change of the user's; the window may
    // still settle where the file put it.
    if (preparing) {
        QStringList& unchanged =
            key == BasicViewFrameKey ? m_unchangedBasicViewFrames : m_unchangedListViewFrames;
        if (!unchanged.contains(frame))
            unchanged.append(frame);
    }
}

// The explicit flag wins. Otherwise, unless the user turned view tracking off, either current
// frame missing from its list means a change. Example: the file holds A, the window is prepared at
// B, and the user moves it to C, which is in neither list, so this reports a change. Moving back
// to A or B reports none.
bool DatafileSettingsData::datafileSettingsDidChange() const
{
    if (m_datafileSettingsDidChange)
        return true;
    if (noUpdateForViewChanges())
        return false;
    return !m_unchangedBasicViewFrames.contains(basicViewFrame()) ||
           !m_unchangedListViewFrames.contains(listViewFrame());
}

// Lowering the flag resets each list to the current frame alone, dropping the frames noted while
// preparing. Raising it leaves the lists as they are.
void DatafileSettingsData::setDatafileSettingsDidChange(bool changed)
{
    m_datafileSettingsDidChange = changed;
    if (!changed) {
        m_unchangedBasicViewFrames = {basicViewFrame()};
        m_unchangedListViewFrames = {listViewFrame()};
    }
}

QString DatafileSettingsData::defaultTemplateName() const
{
    return stringForKey(DefaultTemplateNameKey, QStringLiteral(""));
}

void DatafileSettingsData::setDefaultTemplateName(const QString& name)
{
    setString(name, DefaultTemplateNameKey);
    // Raises the flag directly, unlike the other setters in this file, so this change counts even
    // when view changes are set not to.
    m_datafileSettingsDidChange = true;
}

QFont DatafileSettingsData::fieldsFont() const
{
    return fontNamed(fieldsFontName(), fieldsFontSize());
}

QFont DatafileSettingsData::findBoxFont() const
{
    return fontNamed(findBoxFontName(), findBoxFontSize());
}

QFont DatafileSettingsData::textFont() const
{
    return fontNamed(textFontName(), textFontSize());
}

QColor DatafileSettingsData::backgroundFTAcolor() const
{
    // No stored colour is the usual case, not a fault worth a log line.
    const std::optional<QByteArray> stored = storedData(FTAbackgrouneColorKey);
    // Any stored data goes to ColorArchive, with white as its fallback there too.
    return stored ? ColorArchive::colorFromArchive(*stored, Qt::white) : QColor(Qt::white);
}

void DatafileSettingsData::setBackgroundFTAcolor(const QColor& color)
{
    setObject(ColorArchive::archiveForColor(color), FTAbackgrouneColorKey);
}

// Nothing when the key holds no data; otherwise whatever PrintInfo::fromArchive makes of the
// bytes.
std::optional<PrintInfo> DatafileSettingsData::printInfoForKey(const QString& key) const
{
    const std::optional<QByteArray> data = storedData(key);
    return data ? PrintInfo::fromArchive(*data) : std::nullopt;
}

void DatafileSettingsData::setPrintInfo(const std::optional<PrintInfo>& printInfo,
                                        const QString& key)
{
    setObject(printInfo ? PlistValue(printInfo->toArchive()) : PlistValue(), key);
}

std::optional<PrintInfo> DatafileSettingsData::basicViewPrintInfo() const
{
    return printInfoForKey(BasicViewPrintInfoKey);
}

void DatafileSettingsData::setBasicViewPrintInfo(const std::optional<PrintInfo>& printInfo)
{
    setPrintInfo(printInfo, BasicViewPrintInfoKey);
}

std::optional<PrintInfo> DatafileSettingsData::listViewPrintInfo() const
{
    return printInfoForKey(ListViewPrintInfoKey);
}

void DatafileSettingsData::setListViewPrintInfo(const std::optional<PrintInfo>& printInfo)
{
    setPrintInfo(printInfo, ListViewPrintInfoKey);
}
