// Merging another datafile's records into this one, field by field position.
#include "EditorDatafileController.h"

#include "CombineFilesSheetController.h"
#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "IncomingDatafile.h"
#include "Localization.h"
#include "ParallelChunks.h"
#include "Presenter.h"
#include "RegularFile.h"
#include "StringFormat.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

namespace {

// The progress sheet is redrawn at most this often: redrawing for each of many records
// would take longer than the merge.
constexpr qint64 ProgressInterval = 100; // ms

// Shows an informational sheet with a single OK button on the given window; its response handler
// does nothing, so the caller goes on without waiting for the user's answer.
void showResult(QWidget* window, const QString& title, const QString& message)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

// The title every refused merge shows: the file name in double quotes after the localized prefix,
// e.g. Cannot merge "Old Notes.nv3".
QString cannotMergeTitle(const QString& fileName)
{
    return localized(QStringLiteral("Cannot merge ")) + QLatin1Char('"') + fileName +
           QLatin1Char('"');
}

} // namespace

void EditorDatafileController::mergeDatafiles()
{
    // A clone engine is never merged into: the user hears a beep and no sheet appears.
    if (m_context.engine().isClone()) {
        Presenter::shared().beep();
        return;
    }
    auto* sheet = VKSheetController::controller<CombineFilesSheetController>();
    // The window may close with the sheet up; its did-end then has no one to tell.
    const QPointer<EditorDatafileController> self(this);
    // The combining mode is read from the sheet in the callback, after the user has chosen, not
    // when the sheet opens.
    sheet->beginCombineFilesForWindow(m_context.window(), [self, sheet](QWidget*, int returnCode) {
        if (self)
            self->combineFilesDidEnd(returnCode, sheet->combiningMode());
    });
}

void EditorDatafileController::combineFilesDidEnd(int returnCode, int combiningMode)
{
    // Only return code 1 goes on; any other answer ends the merge with nothing changed and the
    // stored combining mode kept.
    if (returnCode != 1)
        return;
    // Stored here because combineDatafile, reached through combineDatafiles, reads it to place the
    // new records and decide on removing duplicates.
    m_combiningMode = combiningMode;
    combineDatafiles();
}

void EditorDatafileController::combineDatafiles()
{
    OpenPanelRequest request;
    request.message = localized(QStringLiteral("Select a Datafile to Merge"));
    // Only a datafile of this window's own kind can be picked: nvm in a mobile datafile, nv3
    // otherwise.
    request.fileTypes = {m_context.isMobile() ? QStringLiteral("nvm") : QStringLiteral("nv3")};
    request.resolvesAliases = true;
    const QList<QUrl> chosen = Presenter::shared().runOpenPanel(request, m_context.window());
    // Cancelling, or choosing anything but exactly one file, ends the merge with nothing done.
    if (chosen.size() != 1)
        return;
    m_mergedURL = chosen.front();

    CurrentRecordEngine& engine = m_context.engine();
    engine.updateCurrentRecord();
    engine.autoSaveChanges(false);
    const QString fileName = QFileInfo(m_mergedURL.toLocalFile()).fileName();
    // Refused before anything waits: a pipe would hold every window until a writer came.
    RegularFile file(m_mergedURL.toLocalFile());
    const RegularFile::Opened opened = file.openForReading();
    // Only a NotRegular refusal stops the merge here; any other failure to open still goes on,
    // with an empty IncomingDatafile below.
    if (opened.refusal == RegularFile::Refusal::NotRegular) {
        showResult(m_context.window(), cannotMergeTitle(fileName),
                   RegularFile::notRegularFileMessage());
        return;
    }
    // The panel opened here is closed by combineDatafile on each of its paths: damage, a field
    // count mismatch, or after the records are added.
    m_context.progress().startIndeterminateProgressPanel(
        localized(QStringLiteral("Reading Datafile")));
    // A file that cannot be read holds no fields and no records.
    const IncomingDatafile incoming = opened ? IncomingDatafile::read(file) : IncomingDatafile();
    file.close();
    combineDatafile(incoming, fileName);
}

void EditorDatafileController::combineDatafile(const IncomingDatafile& incoming,
                                               const QString& fileName)
{
    CurrentRecordEngine& engine = m_context.engine();
    DatafileDocument* document = m_context.document();
    // Fields are matched by position only, so the check is on their count: a file with 5 fields
    // against 4 here is refused with "(5)" and "(4)" in the message, while one with 4 fields of
    // other meaning is merged field for field.
    const qint64 fieldCount = engine.currentRecordNumberOfFields();
    if (!incoming.damage().isEmpty()) {
        m_context.progress().endIndeterminateProgressPanel();
        showResult(m_context.window(), cannotMergeTitle(fileName), incoming.damage());
        return;
    }
    if (incoming.fieldCount() != fieldCount) {
        m_context.progress().endIndeterminateProgressPanel();
        showResult(m_context.window(), cannotMergeTitle(fileName),
                   stringWithFormat(localized(QStringLiteral(
                                        "The number of fields (%d) does not match\nthe number "
                                        "of fields in this datafile (%d).")),
                                    qint64(incoming.fieldCount()), fieldCount));
        return;
    }
    // Kept so that a merge whose records all go again can mark the document unchanged, when it was
    // unchanged before and the count is back where it was.
    const bool wasEdited = document->isDocumentEdited();
    const qsizetype countBefore = document->datafileRecords()->count();
    m_context.host().endEditing();
    m_context.host().selectAllRecords();
    engine.goToLastRecord();

    // This datafile's field identifiers by position; the incoming file's field at the same
    // position goes under each. A field with no information gets an empty identifier.
    QStringList fieldIdentifiers;
    for (qint64 index = 0; index < fieldCount; ++index) {
        const std::optional<PlistDictionary> field = engine.fieldInformationAtIndex(index);
        fieldIdentifiers.append(
            field ? field->stringForKey(DatafileSettingsData::FieldIdentifierKey) : QString());
    }
    // What each new record will hold, made side by side from the file's records: adding
    // them is then one write each.
    struct Contents {
        PlistDictionary values;
        QString plainText;
        QByteArray rtfd;
    };
    // One slot per incoming record, filled by index from the chunks side by side: no two chunks
    // write the same slot.
    std::vector<Contents> contents(size_t(incoming.mergeCount()));
    forEachChunk(incoming.mergeCount(), [&](qsizetype begin, qsizetype end) {
        // Scratch space per chunk, so chunks running side by side never share it.
        QList<const QString*> values(fieldCount);
        for (qsizetype k = begin; k < end; ++k) {
            IncomingDatafile::Record stored = incoming.recordAt(k);
            for (qint64 field = 0; field < fieldCount; ++field) {
                const PlistValue* value = stored.fields.find(incoming.fieldIdentifiers().at(field));
                // A field the stored record lacks is passed as null, as is whatever asString gives
                // null for.
                values[field] = value ? value->asString() : nullptr;
            }
            contents[size_t(k)] = {DatafileChanges::writtenValues(fieldIdentifiers, values),
                                   std::move(stored.textString), std::move(stored.textRTFD)};
        }
    });
    QStringList added;
    added.reserve(incoming.mergeCount());
    QElapsedTimer sinceShown;
    DatafileChanges& changes = document->changes();
    // Only NewRecordsOnTop puts the records at the beginning; every other mode, the one removing
    // duplicates included, appends them.
    const DatafileChanges::Placement placement =
        m_combiningMode == CombineFilesSheetController::NewRecordsOnTop
            ? DatafileChanges::Placement::AtBeginning
            : DatafileChanges::Placement::AtEnd;
    // The new records, in the file's order, all placed at once and announced once.
    changes.addRecords(
        incoming.mergeCount(), placement,
        [&](const std::shared_ptr<RecordData>& record, qsizetype k) {
            // The timer is first started here, so the k == 0 test must come before elapsed() is
            // read; after that the panel changes at most every 100 ms.
            if (k == 0 || sinceShown.elapsed() >= ProgressInterval) {
                m_context.progress().incrementProgressPanel(stringWithFormat(
                    localized(QStringLiteral("Record Number: %u")), qint64(k + 1)));
                sinceShown.start();
            }
            Contents& made = contents[size_t(k)];
            // Each slot is moved from once, as every index is added once.
            changes.writeNewRecord(record, std::move(made.values), std::move(made.plainText),
                                   std::move(made.rtfd), DatafileChanges::Kind::Bulk);
            record->modified();
            // Collected so that, after duplicates are removed, the merged records that stayed can
            // be counted by looking each one up.
            added.append(record->identifier());
        });
    m_context.progress().endIndeterminateProgressPanel();

    qint64 removed = 0;
    if (m_combiningMode == CombineFilesSheetController::AppendThenRemoveDuplicates) {
        m_context.progress().startIndeterminateProgressPanel(
            localized(QStringLiteral("Removing Duplicate Records...")));
        // The count returned covers records removed from those here before and from those just
        // merged.
        removed = m_context.host().stripDuplicateRecords(true);
        m_context.progress().endIndeterminateProgressPanel();
    }
    // What the merge did: the merged records that stayed, and the records that were here
    // and went as duplicates of others.
    qint64 stayed = 0;
    for (const QString& identifier : std::as_const(added)) {
        if (document->datafileRecords()->recordForIdentifier(identifier))
            ++stayed;
    }
    // Merged records that went are added.size() minus stayed; the rest of the removals were here
    // before. E.g. 10 merged, 4 removed, 7 of the merged still found: removedHere = 4 - (10 - 7) =
    // 1.
    const qint64 removedHere = removed - (qint64(added.size()) - stayed);

    m_context.host().selectAllRecords();
    engine.goToFirstRecord();
    // Any merged record kept, or any older record removed as a duplicate, marks the datafile
    // changed.
    if (stayed > 0 || removedHere > 0) {
        m_context.host().reloadStatusBar();
        engine.setDatafileChanged();
    } else if (!wasEdited && document->datafileRecords()->count() == countBefore) {
        // Every merged record went again: the datafile holds what it held.
        document->updateChangeCount(Document::ChangeType::Cleared);
    }
    // E.g. 7 merged records kept gives "Added 7 new record(s)." with no further text.
    if (stayed > 0)
        showResult(m_context.window(),
                   stringWithFormat(localized(QStringLiteral("Added %d new record(s).")), stayed),
                   QString());
    else
        showResult(m_context.window(), localized(QStringLiteral("No new records were added.")),
                   localized(QStringLiteral("Either there were no unique records,or there was \na "
                                            "problem with the format of the incoming datafile.")));
}
