/*
 * Imports files of older formats: importDatafile asks for one file in a panel of the chosen kind,
 * then hands the path to that kind's converter. Norva 2 datafiles and templates are read on a
 * worker as property lists, written out again as XML, and checked by the kind's own reader; a save
 * panel then places the copy, the menus are rebuilt, and a datafile copy is opened. Norva 1 and
 * Kestrowan files and Marlocan decks are read in full before a new datafile is made through the
 * stored Sender, so a file with no records leaves nothing behind. A Norva 1 import finishes
 * through a posted notification, whose single observer waits and then saves the new datafile. The
 * Sender passed to importDatafile is kept in g_sender until the next import and read by every
 * converter.
 */
#include "ImportDataFileController.h"

#include "CurrentRecordEngine.h"
#include "DatafileChanges.h"
#include "DatafileDocument.h"
#include "DatafileFormat.h"
#include "DialingClock.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "FeatureContext.h"
#include "FileURL.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "MarlocanDeckReader.h"
#include "MemoryReserve.h"
#include "Norva1DatafileReader.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "PropertyList.h"
#include "ResourceFork.h"
#include "ResourceForkLocator.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SubsetSortedData.h"
#include "SystemLog.h"
#include "TemplateFormat.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <new>

namespace {

// The application that started the latest old-format import.
ImportDataFileController::Sender g_sender;

// The resource type whose first entry holds a Norva 1 file's field names; convertNorva1File looks
// it up at index 1.
constexpr quint32 FieldNamesResource = ResourceFork::fourCharCode("Pfld");

struct KindOfFile {
    const char* message;
    QStringList fileTypes;
};

// The panel's prompt stays untranslated here and goes through localized in importDatafile. An
// unknown kind gets no file types, and importDatafile then does nothing once a file is chosen.
KindOfFile kindOfFile(int kind)
{
    switch (kind) {
    case ImportDataFileController::Norva2Datafile:
        return {"Select an Norva 2 Datafile to Import", {QStringLiteral("norva")}};
    case ImportDataFileController::Norva1Datafile:
        return {"Select a Datafile to Import",
                {"nV", "ID", "NV1", "nV1", "FF", "fields", "KW", "KW2", "KW3", ""}};
    case ImportDataFileController::MarlocanCardDeck:
        return {"Select a Card Deck to Import", {"ML", "ML2", "mlcn", ""}};
    case ImportDataFileController::Norva2Template:
        return {"Select an Norva 2 Template to Import", {"zenv", "zlabel"}};
    default:
        return {"Select a File to Import", {}};
    }
}

// The files of the types, then any file: type codes are gone, and "" stands for the
// files without an extension, which no pattern picks out.
QStringList nameFiltersFor(const QStringList& fileTypes)
{
    // For {"ML", "ML2", "mlcn", ""} the result is "*.ML *.ML2 *.mlcn" and "All Files (*)". A list
    // with no non-empty type, such as the default kind's, gives no filters at all.
    QStringList patterns;
    for (const QString& type : fileTypes)
        if (!type.isEmpty())
            patterns.append(QStringLiteral("*.") + type);
    if (patterns.isEmpty())
        return {};
    return {patterns.join(QLatin1Char(' ')),
            localized(QStringLiteral("All Files")) + QStringLiteral(" (*)")};
}

// Null when there is no main editor.
QWidget* mainWindow()
{
    EditorWindowController* main = EditorWindowController::mainEditor();
    return main ? main->featureContext().window() : nullptr;
}

// Only the two archive and cut-data-fork statuses get their own reason. Read, the default, and
// every other status fall back to the sink's general report, which also covers a readable file
// with no records.
void reportNothingImported(QWidget* window,
                           ResourceForkLocator::Status status = ResourceForkLocator::Status::Read)
{
    if (status == ResourceForkLocator::Status::UnreadableArchive)
        ImportRecordSink::reportNothingImported(
            window, localized(QStringLiteral("The file is a BinHex or StuffIt archive, not a "
                                             "datafile of this kind. Unpack it first.")));
    else if (status == ResourceForkLocator::Status::DataForkCut)
        ImportRecordSink::reportNothingImported(
            window, localized(QStringLiteral("The file is damaged: it ends inside its records, "
                                             "before the length its header gives them.")));
    else
        ImportRecordSink::reportNothingImported(window);
}

// Fills the shared out-of-memory format with the file's name.
QString outOfMemory(const QString& fileName)
{
    return stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName);
}

// The file read on a worker under a panel the user can stop; false when stopped or out of
// memory (the user is told).
bool readOnAWorker(const QString& path, const std::function<void(const std::atomic<bool>&)>& read)
{
    // A stop is not reported, since the user asked for it. The return after the switch covers
    // values outside the three outcomes.
    switch (ImportFileWork::runStoppable(localized(QStringLiteral("Reading...")), read)) {
    case ImportFileWork::Outcome::Done:
        return true;
    case ImportFileWork::Outcome::Stopped:
        return false;
    case ImportFileWork::Outcome::OutOfMemory:
        ImportRecordSink::reportNothingImported(mainWindow(),
                                                outOfMemory(QFileInfo(path).fileName()));
        return false;
    }
    return false;
}

// The sheets one after another on the window, each once the one before is answered; then
// the work.
void showSheetsThen(QWidget* window, QList<AlertRequest> sheets, std::function<void()> then)
{
    // With no sheets, the work runs at once, before this returns. Otherwise each sheet's answer
    // shows the next one. For two sheets, the first is shown, its answer shows the second, and
    // that answer runs then.
    if (sheets.isEmpty()) {
        then();
        return;
    }
    const AlertRequest first = sheets.takeFirst();
    Presenter::shared().beginAlertSheet(
        first, window,
        [window = QPointer<QWidget>(window), sheets = std::move(sheets),
         then = std::move(then)](const AlertResponse&) mutable {
            showSheetsThen(window, std::move(sheets), std::move(then));
        });
}

// The new datafile made for the file's records goes, none of them in it.
void dropOutOfMemory(FeatureContext& target, const QString& fileName)
{
    // The datafile was made for this import only, so it is closed before the user is told.
    if (DatafileDocument* made = target.document())
        made->close();
    ImportRecordSink::reportNothingImported(mainWindow(), outOfMemory(fileName));
}

} // namespace

const void* ImportDataFileController::notificationObject()
{
    // Only the address matters: a function-local static gives one fixed pointer for the whole run.
    static const char token = 0;
    return &token;
}

void ImportDataFileController::importDatafile(int kind, Sender sender)
{
    // Replaced at every import. The converters read it after the panel closes, and importFinished
    // runs after that.
    g_sender = std::move(sender);
    const KindOfFile file = kindOfFile(kind);
    OpenPanelRequest request;
    request.message = localized(QString::fromLatin1(file.message));
    request.fileTypes = file.fileTypes;
    request.nameFilters = nameFiltersFor(file.fileTypes);
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.resolvesAliases = true;
    const QList<QUrl> chosen = Presenter::shared().runOpenPanel(request, nullptr);
    // A cancelled panel, or a URL that is not a local file, ends the import quietly.
    if (chosen.isEmpty() || !chosen.constFirst().isLocalFile())
        return;
    const QString path = chosen.constFirst().toLocalFile();
    switch (kind) {
    case Norva2Datafile:
        convertNorva2File(path);
        break;
    case Norva1Datafile:
        convertNorva1File(path);
        break;
    case MarlocanCardDeck:
        convertMarlocan2File(path);
        break;
    case Norva2Template:
        convertNorva2Template(path);
        break;
    default:
        break;
    }
}

// Norva 2

void ImportDataFileController::convertNorva2File(const QString& path)
{
    convertNorva2(path, false);
}

void ImportDataFileController::convertNorva2Template(const QString& path)
{
    convertNorva2(path, true);
}

void ImportDataFileController::convertNorva2(const QString& path, bool isTemplate)
{
    // The copy as it will be written, refused unless the reader of its kind takes it: a file
    // that could not be opened would otherwise stand in the menus.
    QByteArray copy;
    QString refusal;
    // Runs on the worker. It fills refusal or copy, never both, so the main thread can tell the
    // outcomes apart once the panel closes.
    if (!readOnAWorker(path, [&](const std::atomic<bool>& stop) {
            ImportFileWork::Read file = ImportFileWork::readFile(path, &stop);
            // Stopped while reading: readOnAWorker returns false, so nothing is reported.
            if (stop)
                return;
            if (!file.failure.isEmpty()) {
                refusal = file.failure;
                return;
            }
            const auto cannot = [&](const QString& why) {
                refusal = stringWithFormat(localized(QStringLiteral("%@ cannot be imported. %@")),
                                           QFileInfo(path).fileName(), why);
            };
            if (file.bytes.isEmpty()) {
                cannot(localized(QStringLiteral("The file is empty.")));
                return;
            }
            const auto readerError = [isTemplate](QByteArrayView bytes) {
                return isTemplate ? TemplateFormat::read(bytes).error
                                  : DatafileFormat::read(bytes).error;
            };
            // When the bytes are not a property list, the kind's reader is run on them only to get
            // its own error message for the user.
            PlistReadResult read = readPropertyList(file.bytes);
            if (!read.ok()) {
                cannot(readerError(file.bytes).message);
                return;
            }
            // The raw bytes are dropped before the XML copy is made, so the two are not held at
            // once.
            file.bytes = QByteArray();
            copy = propertyListBytes(read.value, PlistFormat::Xml);
            read = {};
            // An empty error message means the kind's reader accepts the copy.
            if (const PlistError error = readerError(copy); !error.message.isEmpty()) {
                copy = QByteArray();
                cannot(error.message);
            }
        }))
        return;
    if (!refusal.isEmpty()) {
        ImportRecordSink::reportNothingImported(mainWindow(), refusal);
        return;
    }
    // No refusal and no copy means there is nothing to write and nothing to tell.
    if (copy.isEmpty())
        return;

    SavePanelRequest request;
    QString proposed = QFileInfo(path).fileName();
    if (isTemplate) {
        request.title = localized(QStringLiteral("Import Norva 2 Template"));
        request.allowedFileTypes = {QStringLiteral("zenv"), QStringLiteral("zlabel")};
    } else {
        request.title = localized(QStringLiteral("Import Norva 2 Datafile"));
        request.allowedFileTypes = {QStringLiteral("nv3")};
        // Matches anywhere in the name, ignoring case: "Clients.NORVA" becomes "Clients.nv3".
        proposed.replace(QStringLiteral(".norva"), QStringLiteral(".nv3"), Qt::CaseInsensitive);
    }
    // Without the stored key, the folder is made from an empty string.
    request.directory =
        FileURL::folderPath(UserDefaults::standardUserDefaults()
                                .stringForKey(isTemplate ? QStringLiteral("TemplatesFolderURL")
                                                         : QStringLiteral("DatafilesFolderURL"))
                                .value_or(QString()));
    request.nameFieldValue = proposed;
    const std::optional<QUrl> chosen = Presenter::shared().runSavePanel(request, nullptr);
    if (!chosen || !chosen->isLocalFile())
        return;
    const QString target = chosen->toLocalFile();
    const auto notWritten = [&target](const QString& why) {
        AlertRequest alert;
        alert.messageText = stringWithFormat(
            localized(QStringLiteral("The file \u201C%@\u201D could not be written.")),
            {QFileInfo(target).fileName()});
        alert.informativeText = why;
        alert.buttons = {localized(QStringLiteral("OK"))};
        Presenter::shared().runModalAlert(alert);
    };
    // An open document's file is not replaced: its window would go on showing, and later
    // save, what the file no longer holds.
    if (DocumentController::shared().documentForURL(*chosen)) {
        notWritten(stringWithFormat(
            localized(QStringLiteral("\u201C%@\u201D is open. Close it before replacing it.")),
            QFileInfo(target).fileName()));
        return;
    }

    // Copied as it stands: the current datafile and template formats are the same lists.
    const SafeFileWriter::Result written = SafeFileWriter::write(
        target, [&copy](QIODevice& device) { return device.write(copy) == copy.size(); });
    // The copy is freed before any alert or menu work.
    copy = QByteArray();
    if (!written.ok) {
        notWritten(written.errorString);
        return;
    }
    // Either menu function may be unset in the Sender; an unset one is skipped.
    if (g_sender.setupDatafilesMenu)
        g_sender.setupDatafilesMenu();
    if (g_sender.setupTemplatesMenu)
        g_sender.setupTemplatesMenu();
    // Templates are only written. A datafile copy is opened, and a failure to open it goes only to
    // the system log.
    if (isTemplate)
        return;
    QString failure;
    if (!DocumentController::shared().openDocumentWithContentsOfURL(*chosen, true, failure))
        SystemLog::log(
            stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), {target, failure}));
}

// Norva 1 and Kestrowan

void ImportDataFileController::convertNorva1File(const QString& path)
{
    ResourceForkLocator::Result forks;
    QStringList names;
    QString text;
    bool hasRecordEnd = false;
    bool fieldNamesLost = false;
    // The stop flag is not read inside; a stop still ends the import through readOnAWorker's
    // result.
    if (!readOnAWorker(path, [&](const std::atomic<bool>&) {
            forks = ResourceForkLocator::locate(path);
            if (forks.status != ResourceForkLocator::Status::Read || forks.dataFork.isEmpty())
                return;
            // The field names come only from a resource fork that exists, parses, and has the
            // entry. In every other case names stays empty.
            if (forks.resourceFork)
                if (const std::optional<ResourceFork> fork =
                        ResourceFork::read(*forks.resourceFork))
                    if (const std::optional<QByteArray> resource =
                            fork->get1IndResource(FieldNamesResource, 1))
                        names = Norva1DatafileReader::fieldNames(*resource);
            // A resource fork cut short is reported later, in processNorva1File, as lost field
            // names.
            fieldNamesLost = forks.resourceForkCut;
            // The fork is freed before the data fork is decoded, so both are not held at once.
            forks.resourceFork.reset();
            text = Norva1DatafileReader::dataForkText(forks.dataFork);
            hasRecordEnd = text.contains(QChar(Norva1DatafileReader::RecordTerminator));
        }))
        return;
    // A file without a single record end is none of this kind: nothing is made for it.
    if (forks.status != ResourceForkLocator::Status::Read || forks.dataFork.isEmpty() ||
        !hasRecordEnd) {
        reportNothingImported(mainWindow(), forks.status);
        return;
    }
    // Freed once decoded. Only the text goes on to the records.
    forks.dataFork = QByteArray();
    // Registered before the datafile is made, so the observer is in place before processNorva1File
    // posts its notification.
    registerImportFinished();
    // With no maker in the Sender, or when it makes no editor, the import ends quietly.
    EditorWindowController* editor =
        g_sender.createNewImportedDatafile
            ? g_sender.createNewImportedDatafile(names, std::nullopt, QFileInfo(path).fileName())
            : nullptr;
    if (!editor)
        return;
    processNorva1File(editor->featureContext(), std::move(text), QFileInfo(path).fileName(),
                      fieldNamesLost);
}

void ImportDataFileController::processNorva1File(FeatureContext& target, QString&& text,
                                                 const QString& fileName, bool fieldNamesLost)
{
    // The new datafile was made with the file's field names, so its field count is the one each
    // record is split into.
    const qsizetype fieldCount = target.settings()->fields().size();
    Norva1DatafileReader::Result read;
    // A stop keeps the records read so far, and the import finishes with them.
    const ImportFileWork::Outcome outcome = ImportFileWork::runStoppable(
        localized(QStringLiteral("Importing...")), [&](const std::atomic<bool>& stop) {
            // A stop makes the reader return the records it has so far.
            read = Norva1DatafileReader::records(text, fieldCount, [&stop] { return bool(stop); });
            text = QString();
        });
    // Cleared again on every outcome, including when the worker did not reach the line above.
    text = QString();
    // Only running out of memory drops the datafile. A stop carries on with what was read.
    if (outcome == ImportFileWork::Outcome::OutOfMemory) {
        dropOutOfMemory(target, fileName);
        return;
    }
    // The window travels as a QObject so importFinished can find its editor again.
    QVariantMap userInfo{
        {QStringLiteral("Window"), QVariant::fromValue(static_cast<QObject*>(target.window()))}};
    // Told before the save the finish asks for: its panel waits for the sheets.
    QList<AlertRequest> sheets;
    if (fieldNamesLost) {
        AlertRequest alert;
        alert.messageText = localized(QStringLiteral("The field names could not be read."));
        alert.informativeText = localized(
            QStringLiteral("The file ends inside its resource fork, where the field names are "
                           "kept. Each record was read whole into its text."));
        alert.buttons = {localized(QStringLiteral("OK"))};
        sheets.append(alert);
    }
    // With no records the user is told, but the sheets and the finishing notification still go.
    // importFinished then gives the empty datafile a blank record.
    if (!read.hasRecords) {
        ImportRecordSink::reportNothingImported(target.window());
    } else {
        target.progress().startIndeterminateProgressPanel(
            localized(QStringLiteral("Importing...")));
        try {
            // On bad_alloc the progress panel is closed before the datafile is dropped, so no
            // panel is left over a closed document.
            ImportRecordSink::add(target, sinkRecords(std::move(read.records)), {false, false});
        } catch (const std::bad_alloc&) {
            target.progress().endIndeterminateProgressPanel();
            dropOutOfMemory(target, fileName);
            return;
        }
        target.progress().endIndeterminateProgressPanel();
        // For 120 characters after the last end mark, the sheet says "The last 120 characters…".
        if (read.unfinishedLength > 0) {
            AlertRequest alert;
            alert.messageText = localized(QStringLiteral("The file ends inside a record."));
            alert.informativeText = stringWithFormat(
                localized(QStringLiteral("The last %lld characters come after the last record's "
                                         "end mark. They were kept as one more record, which "
                                         "may be unfinished.")),
                qint64(read.unfinishedLength));
            alert.buttons = {localized(QStringLiteral("OK"))};
            sheets.append(alert);
        }
    }
    // The notification is posted only after the last sheet is answered. With no sheets, it is
    // posted at once.
    showSheetsThen(target.window(), std::move(sheets), [userInfo] {
        NotificationCenter::defaultCenter().postNotification(ImportFinishedNotification,
                                                             notificationObject(), userInfo);
    });
}

// Takes the list by value, so each record's values and text are moved out, not copied.
QList<ImportRecordSink::Record>
ImportDataFileController::sinkRecords(QList<Norva1DatafileReader::Record> read)
{
    QList<ImportRecordSink::Record> records;
    records.reserve(read.size());
    for (Norva1DatafileReader::Record& record : read) {
        ImportRecordSink::Record incoming{std::move(record.values), std::move(record.text), {}};
        incoming.emptyValuesUnset = true;
        records.append(std::move(incoming));
    }
    return records;
}

void ImportDataFileController::registerImportFinished()
{
    // One registration however many imports ran.
    static NotificationObserver observer;
    // The static observer outlives each call. Removing it before adding again keeps exactly one
    // observer however many imports ran.
    NotificationCenter::defaultCenter().removeObserver(observer);
    observer = NotificationCenter::defaultCenter().addObserver(
        ImportFinishedNotification, notificationObject(),
        &ImportDataFileController::importFinished);
}

void ImportDataFileController::importFinished(const Notification& notification)
{
    // Ignores notifications posted with any other object.
    if (notification.object != notificationObject())
        return;
    // The import's own window, and nothing when it closed meanwhile. The program goes on
    // as the wait runs.
    auto* window = qobject_cast<QWidget*>(
        notification.userInfo.value(QStringLiteral("Window")).value<QObject*>());
    auto* found =
        window
            ? dynamic_cast<EditorWindowController*>(WindowController::controllerForWindow(window))
            : nullptr;
    // The editor may close during either wait. The QPointer turns null then, and the nested
    // callbacks see it.
    const QPointer<EditorWindowController> editor(found);
    if (!editor)
        return;
    // Two waits in a row: FinishPause, then FinishWait. The inner callback checks again that the
    // editor is still open before touching it.
    DialingClock::shared().wait(FinishPause, editor, [editor] {
        DialingClock::shared().wait(FinishWait, editor, [editor] {
            if (!ImportSheetBase::isOpenEditor(editor))
                return;
            FeatureContext& target = editor->featureContext();
            // An empty datafile gets a blank record and is not saved.
            if (target.catalog()->count() == 0) {
                target.host().addRecord();
                return;
            }
            CurrentRecordEngine& engine = target.engine();
            // Moves to the next record and back, ending on the first.
            engine.goToFirstRecord();
            engine.goToNextRecord();
            engine.goToFirstRecord();
            ImportSheetBase::bringToFront(target);
            target.document()->saveDocument();
        });
    });
}

// Marlocan card decks

void ImportDataFileController::convertMarlocan2File(const QString& path)
{
    // The deck is read before anything is made: one without cards leaves no datafile.
    std::optional<QStringList> cards;
    QString failure;
    const ImportFileWork::Outcome outcome = ImportFileWork::runStoppable(
        localized(QStringLiteral("Importing...")), [&](const std::atomic<bool>& stop) {
            // A stop returns before failure is set, and runStoppable reports Stopped for it.
            ImportFileWork::Read file = ImportFileWork::readFile(path, &stop);
            if (stop)
                return;
            failure = file.failure;
            // An empty file leaves cards unset, so it is reported like a deck without cards.
            if (failure.isEmpty() && !file.bytes.isEmpty())
                cards = MarlocanDeckReader::cards(file.bytes);
        });
    if (outcome == ImportFileWork::Outcome::Stopped)
        return;
    if (outcome == ImportFileWork::Outcome::OutOfMemory) {
        ImportRecordSink::reportNothingImported(mainWindow(),
                                                outOfMemory(QFileInfo(path).fileName()));
        return;
    }
    if (!failure.isEmpty()) {
        ImportRecordSink::reportNothingImported(mainWindow(), failure);
        return;
    }
    if (!cards || cards->isEmpty()) {
        ImportRecordSink::reportNothingImported(mainWindow());
        return;
    }
    EditorWindowController* editor =
        g_sender.createNewImportedDatafile
            ? g_sender.createNewImportedDatafile(std::nullopt, std::nullopt,
                                                 QFileInfo(path).fileName())
            : nullptr;
    if (!editor)
        return;
    FeatureContext& target = editor->featureContext();
    target.progress().startIndeterminateProgressPanel(localized(QStringLiteral("Importing...")));
    DatafileChanges& changes = target.changes();
    // A large deck goes in slices, between which the window is painted and the count shown.
    const qsizetype slice =
        cards->size() <= ImportRecordSink::AtOnce ? cards->size() : ImportRecordSink::SliceSize;
    // Out of memory on the way, the datafile made for the deck goes with what it holds.
    const MemoryReserve::Watch memory;
    try {
        for (qsizetype begin = 0; begin < cards->size(); begin += slice) {
            memory.check();
            // The last slice takes what remains. A slice of 1 000 over 2 500 cards gives counts of
            // 1 000, 1 000 and 500.
            const qsizetype count = std::min(slice, cards->size() - begin);
            changes.addRecords(count, DatafileChanges::Placement::AtEnd,
                               [&](const std::shared_ptr<RecordData>& record, qsizetype index) {
                                   // index counts within the slice, so begin is added to it.
                                   const QString& card = cards->at(begin + index);
                                   changes.fillNewRecord(
                                       record, {}, {},
                                       card.isEmpty() ? std::nullopt : std::optional<QString>(card),
                                       {}, DatafileChanges::Kind::Edit);
                               });
            // Progress is shown and events run only when there is more than one slice.
            if (slice < cards->size()) {
                target.progress().incrementProgressPanel(stringWithFormat(
                    localized(QStringLiteral("Importing...  %d")), qint64(begin + count)));
                QCoreApplication::processEvents();
            }
        }
    } catch (const std::bad_alloc&) {
        // The reserve is given back first, so the cleanup that follows has memory to work in.
        MemoryReserve::release();
        target.progress().endIndeterminateProgressPanel();
        dropOutOfMemory(target, QFileInfo(path).fileName());
        return;
    }
    CurrentRecordEngine& engine = target.engine();
    // The new records were added straight through the changes object. The datafile is then marked
    // changed, the selection is rebuilt, and everything is selected.
    engine.setDatafileChanged();
    engine.setLastHitField(CurrentRecordEngine::NoHit);
    target.catalog()->rebuildSelectedIdentifiers();
    target.host().selectAllRecords();
    // The blank record the new datafile started with goes, unless it is all there is.
    if (target.catalog()->count() < 2)
        Presenter::shared().beep();
    else
        engine.deleteCurrentRecord();
    target.progress().endIndeterminateProgressPanel();
    ImportSheetBase::bringToFront(target);
    // Saved at once, without the wait a Norva 1 import makes.
    target.document()->saveDocument();
}
