// New datafiles made from this one: the whole datafile as the other kind, or the
// selected records as a desktop datafile.
#include "EditorDatafileController.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "FeatureContext.h"
#include "FileURL.h"
#include "Localization.h"
#include "ParallelChunks.h"
#include "PlistXmlWriter.h"
#include "Presenter.h"
#include "PropertyList.h"
#include "RichText.h"
#include "StringFormat.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "VKFilePathStringCategories.h"
#include "WindowController.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace {

using VKFilePathStringCategories::titleByReplacingExtension;

// The file kinds the save panels ask for: nv3 for the desktop kind, nvm for the mobile kind.
const QString ProExtension = QStringLiteral("nv3");
const QString MobileExtension = QStringLiteral("nvm");
// A binary megabyte: MobileSizeLimit / 1,048,576 is exactly 400, the figure the warning shows.
constexpr double BytesPerMegabyte = 1'048'576.0;

// A record of its own for a datafile made from this one: new identifier, dates and user,
// the source's values and this text. It changes no record of this datafile.
std::shared_ptr<RecordData> freshRecord(const RecordData& source, const QString& textString,
                                        const QByteArray& textRTFD = {})
{
    // deepCopy keeps the new record's field values apart from the source's, which remains in this
    // datafile.
    return RecordData::record(source.fields().deepCopy(), textString, textRTFD);
}

DatafileFormat::Parts datafileOf(std::shared_ptr<DatafileSettingsData> settings,
                                 const PlistDictionary& records)
{
    // The settings passed in are changed in place, so callers hand in a copy; the new datafile
    // gets an empty sync ID and a catalog built from its own records.
    settings->setSyncID(QStringLiteral(""));
    return {settings->dictionary(), records, DatafileFormat::catalogForRecords(records)};
}

// A new catalog entry, shown now and before.
PlistDictionary shownEntry(const QString& identifier)
{
    PlistDictionary entry;
    entry.insert(SortedData::IdentifierKey, identifier);
    entry.insert(SubsetSortedData::CurrentlySelectedKey, true);
    entry.insert(SubsetSortedData::PreviouslySelectedKey, true);
    return entry;
}

} // namespace

std::optional<QUrl> EditorDatafileController::askForNewDatafile(const QString& title,
                                                                const QString& extension,
                                                                const QString& proposedName,
                                                                QWidget* window)
{
    SavePanelRequest request;
    request.title = title;
    request.allowedFileTypes = {extension};
    // The panel opens in the folder named by the DatafilesFolderURL user default; with no such
    // default, folderPath gets an empty string.
    request.directory = FileURL::folderPath(UserDefaults::standardUserDefaults()
                                                .stringForKey(QStringLiteral("DatafilesFolderURL"))
                                                .value_or(QString()));
    request.nameFieldValue = proposedName;
    return Presenter::shared().runSavePanel(request, window);
}

bool EditorDatafileController::writeNewDatafile(
    const QUrl& url, const std::function<std::optional<QString>(const QString& path)>& write,
    QWidget* window)
{
    // An open datafile's file is never replaced from here: its window would go on showing,
    // and later save, what the file no longer holds.
    if (DocumentController::shared().documentForURL(url)) {
        Document::presentSaveFailure(
            url,
            localized(
                QStringLiteral("The datafile is open. Close it first, or choose another name.")),
            window);
        return false;
    }
    // The write function returns a reason only when it failed; that reason is shown to the user as
    // the save failure on the window.
    if (const std::optional<QString> reason = write(url.toLocalFile())) {
        Document::presentSaveFailure(url, *reason, window);
        return false;
    }
    return true;
}

bool EditorDatafileController::writeAndOpen(const QUrl& url, const DatafileFormat::Parts& datafile,
                                            QWidget* window)
{
    const QString path = url.toLocalFile();
    if (!writeNewDatafile(
            url, [&](const QString& to) { return DatafileDocument::writeDatafileToPath(to, datafile); },
            window))
        return false;
    QString failure;
    // Once the file is written the result is true even when it cannot be opened: that failure goes
    // only to the system log.
    if (!DocumentController::shared().openDocumentWithContentsOfURL(url, true, failure))
        SystemLog::log(stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, failure));
    return true;
}

// Saving as the other kind

void EditorDatafileController::saveAsOtherFormatDatafile()
{
    // A mobile datafile saves as the desktop kind, and a desktop datafile as the mobile kind.
    if (m_context.isMobile())
        saveAsNorva3Datafile();
    else
        saveAsNorvaMobileDatafile();
}

void EditorDatafileController::saveAsNorvaMobileDatafile()
{
    saveAsOtherKind(true);
}

void EditorDatafileController::saveAsNorva3Datafile()
{
    saveAsOtherKind(false);
}

QString EditorDatafileController::mobileText(const RecordData& record)
{
    QString text = record.textString();
    // The record's own plain text wins; the rich text is parsed only when the plain text is empty,
    // and a failed parse leaves the text empty.
    if (text.isEmpty() && !record.textRTFD().isEmpty()) {
        const RichTextResult rich = RichText::fromRtfd(record.textRTFD());
        if (rich.ok() && rich.document)
            text = RichText::plainText(*rich.document);
    }
    // One line feed for each line break, whichever way it was written.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Windows line ends go first: done the other way round, "\r\n" would turn into "\n\n".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void EditorDatafileController::saveAsOtherKind(bool toMobile)
{
    CurrentRecordEngine& engine = m_context.engine();
    // Editing is ended and the current record saved first, so the copies below carry the user's
    // latest changes.
    m_context.host().endEditing();
    engine.saveIfDifferentRecord(nullptr);
    const QString title = m_context.host().windowTitle();
    // The proposed name swaps the extension: a window titled "Notes.nv3" proposes "Notes.nvm" for
    // the mobile kind, and "Notes.nvm" proposes "Notes.nv3" for the desktop kind.
    const std::optional<QUrl> url =
        toMobile ? askForNewDatafile(localized(QStringLiteral("Save as Norva Mobile Datafile...")),
                                     MobileExtension,
                                     titleByReplacingExtension(title, QStringLiteral(".nv3"),
                                                               QStringLiteral(".nvm")),
                                     m_context.window())
                 : askForNewDatafile(localized(QStringLiteral("Save as Norva Pro Datafile...")),
                                     ProExtension,
                                     titleByReplacingExtension(title, QStringLiteral(".nvm"),
                                                               QStringLiteral(".nv3")),
                                     m_context.window());
    if (!url)
        return;

    // A copy, so this datafile's own settings keep their version and sync ID; the data version is
    // 2 for the mobile kind and 1 for the desktop kind.
    auto settings = std::static_pointer_cast<DatafileSettingsData>(m_context.settings()->copy());
    settings->setDataVersion(toMobile ? 2 : 1);
    // Every record, selected or not, in the datafile's order.
    PlistDictionary records;
    const std::shared_ptr<SubsetSortedData>& catalog = engine.catalog();
    records.reserve(catalog->count());
    for (qint64 index = 0; index < catalog->count(); ++index) {
        const std::shared_ptr<RecordData> source = engine.recordAtCatalogIndex(index);
        // A catalog index with no record behind it is skipped, so the new datafile can hold fewer
        // records than the catalog lists.
        if (!source)
            continue;
        const std::shared_ptr<RecordData> record =
            freshRecord(*source, toMobile ? mobileText(*source) : source->textString());
        records.insert(record->identifier(), record->dictionary());
    }
    // When the file could not be written the user has been told why, and this datafile stays open.
    if (!writeAndOpen(*url, datafileOf(std::move(settings), records), m_context.window()))
        return;
    if (toMobile) {
        // The size is read from the file just written, and only a mobile datafile over the limit
        // is reported.
        if (const std::optional<QString> size = tooLargeSizeText(QFileInfo(url->toLocalFile()).size()))
            reportFileTooLarge(*size);
    }
    // The datafile goes as the user closes it, asked first about what is not saved; this
    // controller may go with it.
    DatafileDocument* document = m_context.document();
    if (!document->windowControllers().empty())
        document->windowControllers().front()->performClose();
}

std::optional<QString> EditorDatafileController::tooLargeSizeText(qint64 bytes)
{
    // A file of exactly MobileSizeLimit bytes is within the limit and gives nothing.
    if (bytes <= MobileSizeLimit)
        return std::nullopt;
    // Cut, not rounded, after the first digit behind the point.
    const QString megabytes = QString::asprintf("%f", double(float(double(bytes) / BytesPerMegabyte)));
    const qsizetype point = megabytes.indexOf(QLatin1Char('.'));
    return point < 0 ? megabytes : megabytes.left(point + 2);
}

void EditorDatafileController::reportFileTooLarge(const QString& sizeText)
{
    AlertRequest alert;
    alert.messageText =
        stringWithFormat(localized(QStringLiteral("This Norva Mobile datafile is %@ MB.")), sizeText);
    // The limit in the text is a separate localized string, not derived from MobileSizeLimit.
    alert.informativeText = stringWithFormat(
        localized(QStringLiteral(
            "Please note that datafiles larger than %@ may be sluggish or unstable on the iPhone. "
            "If you find this to be the case, you can remove data from the datafile, or use "
            "Split Datafile... (under the File menu) to split it into two or more smaller "
            "datafiles.")),
        localized(QStringLiteral("400 MB")));
    alert.buttons = {localized(QStringLiteral("OK"))};
    // Shown on the host's front window, not on m_context.window().
    Presenter::shared().beginAlertSheet(alert, m_context.host().frontWindow(),
                                        [](const AlertResponse&) {});
}

// Saving the selected records

bool EditorDatafileController::performSaveSelectedAs()
{
    // Copying, not moving: no sources list is asked for, and this datafile keeps its records.
    return saveSelectedRecords(false);
}

bool EditorDatafileController::saveSelectedRecords(bool moving,
                                                   QList<std::shared_ptr<RecordData>>* sources)
{
    CurrentRecordEngine& engine = m_context.engine();
    m_context.host().endEditing();
    engine.saveIfDifferentRecord(nullptr);
    // Either extension goes, so that the new desktop file is not named as a mobile one.
    QString name = titleByReplacingExtension(m_context.host().windowTitle(), QStringLiteral(".nv3"),
                                             QString());
    name = titleByReplacingExtension(name, QStringLiteral(".nvm"), QString());
    const std::optional<QUrl> url =
        askForNewDatafile(localized(QStringLiteral("Save Selected Records to New File")),
                          ProExtension, name + QStringLiteral("-Selected"), m_context.window());
    if (!url)
        return false;
    // This datafile is saved before the new one is written.
    m_context.document()->saveDocument();

    // Fresh settings holding only a deep copy of this datafile's fields and an empty sync ID; no
    // other setting carries over.
    const std::shared_ptr<DatafileSettingsData> settings = DatafileSettingsData::settings();
    settings->setFields(m_context.settings()->fields().deepCopy());
    settings->setSyncID(QStringLiteral(""));
    // The rich text goes along only from a desktop datafile; from a mobile one the new records get
    // no RTFD.
    const bool keepRichText = !m_context.isMobile();
    // The selected records are found and the new ones made side by side: each reads a
    // record scattered in memory, and a large selection's lookups cost more than the rest.
    // Records that move take over the values of the ones they leave, which go from here
    // at once; records that are copied get values of their own.
    const QStringList selected = engine.catalog()->selectedIdentifiers();
    std::vector<std::shared_ptr<RecordData>> found(size_t(selected.size()));
    std::vector<std::shared_ptr<RecordData>> newRecords(found.size());
    std::vector<PlistValue> shown(found.size());
    forEachChunk(selected.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            std::shared_ptr<RecordData> source = engine.recordForIdentifier(selected.at(index));
            // An identifier with no record leaves its slots empty; the loop below skips it, so the
            // new datafile can hold fewer records than were selected.
            if (!source)
                continue;
            std::shared_ptr<RecordData> record = RecordData::record(
                moving ? source->fields() : source->fields().deepCopy(), source->textString(),
                keepRichText ? source->textRTFD() : QByteArray());
            // The new datafile's catalog shows each new record, as currently and previously
            // selected.
            shown[size_t(index)] = shownEntry(record->identifier());
            newRecords[size_t(index)] = std::move(record);
            found[size_t(index)] = std::move(source);
        }
    });
    QHash<QString, std::shared_ptr<RecordData>> made;
    made.reserve(selected.size());
    PlistArray::Items entries;
    entries.reserve(found.size());
    if (sources)
        sources->reserve(selected.size());
    // Gathered one by one in index order, so the catalog entries and sources keep the selection's
    // order, with missing records left out.
    for (size_t index = 0; index < found.size(); ++index) {
        if (!found[index])
            continue;
        entries.push_back(std::move(shown[index]));
        made.insert(newRecords[index]->identifier(), std::move(newRecords[index]));
        if (sources)
            sources->append(std::move(found[index]));
    }
    auto records = std::make_shared<DatafileRecordsData>();
    records->setCollection(made);
    // The new datafile's catalog lists the records in the selection's order; the records
    // themselves are keyed by identifier.
    return writeAndOpen(*url, settings->dictionary(), records, PlistArray(std::move(entries)),
                        m_context.window());
}

bool EditorDatafileController::writeAndOpen(const QUrl& url, const PlistDictionary& settings,
                                            const std::shared_ptr<DatafileRecordsData>& records,
                                            const PlistArray& catalog, QWidget* window)
{
    const QString path = url.toLocalFile();
    if (!writeNewDatafile(url,
                          [&](const QString& to) {
                              return DatafileDocument::writeDatafileToPath(to, settings, *records,
                                                                           catalog);
                          },
                          window))
        return false;
    // The new datafile opens from the records in memory, as the file holds them: the times
    // to the second, the settings read back.
    for (const std::shared_ptr<RecordData>& record : records->collection()) {
        record->setCreatedDate(PlistXmlWriter::writtenDate(record->createdDate()));
        record->setModifiedDate(PlistXmlWriter::writtenDate(record->modifiedDate()));
        record->setViewedDate(PlistXmlWriter::writtenDate(record->viewedDate()));
    }
    // The settings go through XML and back so the opened document gets them as a read from the
    // file would; when the document is not a DatafileDocument, or the settings cannot be read
    // back, it reads the file from disk instead.
    const auto read = [&](Document& document, const QString& type) {
        auto* datafile = dynamic_cast<DatafileDocument*>(&document);
        const PlistReadResult settingsRead =
            readPropertyList(propertyListBytes(settings, PlistFormat::Xml));
        const PlistDictionary* settingsAsRead =
            settingsRead.ok() ? settingsRead.value.asDictionary() : nullptr;
        std::shared_ptr<DatafileSettingsData> readSettings =
            settingsAsRead ? DatafileSettingsData::settingsWithDictionary(*settingsAsRead) : nullptr;
        if (!datafile || !readSettings)
            return document.readFromURL(url, type);
        // records and catalog are passed as they are, not written and read again.
        return datafile->readFromContents(url, type, {std::move(readSettings), records, catalog, true});
    };
    QString failure;
    // As in the other overload, a datafile written but not opened only logs the failure and still
    // returns true.
    if (!DocumentController::shared().openDocumentWithContentsOfURL(url, true, failure, read))
        SystemLog::log(stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, failure));
    return true;
}
