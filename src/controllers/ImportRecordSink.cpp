#include "ImportRecordSink.h"

#include "CurrentRecordEngine.h"
#include "DatafileChanges.h"
#include "DatafileSettingsData.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "ParallelChunks.h"
#include "Presenter.h"
#include "StringFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace {

// Fewer records are not worth a thread.
constexpr qsizetype ValuesMadeTogether = 2048;

QStringList fieldIdentifiers(const DatafileSettingsData& settings)
{
    QStringList identifiers;
    for (const PlistValue& field : settings.fields()) {
        const PlistDictionary* definition = field.asDictionary();
        identifiers.append(definition
                               ? definition->stringForKey(DatafileSettingsData::FieldIdentifierKey)
                               : QString());
    }
    return identifiers;
}

// The fields the values fill: none for an empty one.
QStringList identifiersOfValues(const QStringList& identifiers, const QStringList& values)
{
    QStringList filled = identifiers;
    for (qsizetype k = 0; k < std::min(filled.size(), values.size()); ++k)
        if (values[k].isEmpty())
            filled[k].clear();
    return filled;
}

} // namespace

qint64 ImportRecordSink::add(FeatureContext& target, const QList<Record>& records,
                             const Flags& flags, const std::function<bool()>& stopRequested)
{
    return add(
        target, records.size(),
        [&](qsizetype begin, qsizetype end) { return records.mid(begin, end - begin); }, flags,
        stopRequested);
}

qint64 ImportRecordSink::add(FeatureContext& target, qsizetype count, const Slices& slice,
                             const Flags& flags, const std::function<bool()>& stopRequested)
{
    CurrentRecordEngine* engine = target.hasCurrentRecordEngine() ? &target.engine() : nullptr;
    if (engine && flags.goToLastRecordFirst)
        engine->goToLastRecord();
    if (count == 0) {
        reportNothingImported(target.window());
        target.host().addRecord();
        return 0;
    }
    if (count <= AtOnce) {
        insert(target, slice(0, count));
    } else {
        QList<std::shared_ptr<RecordData>> added;
        try {
            for (qsizetype begin = 0; begin < count; begin += SliceSize) {
                if (begin > 0 && stopRequested && stopRequested())
                    break;
                added += insert(target, slice(begin, std::min(count, begin + SliceSize)));
                target.progress().incrementProgressPanel(stringWithFormat(
                    localized(QStringLiteral("Importing...  %d")), qint64(added.size())));
                QCoreApplication::processEvents();
            }
        } catch (const std::bad_alloc&) {
            target.changes().removeRecords(added);
            throw;
        }
        count = added.size();
    }
    finish(target, flags.mergeIntoCurrent);
    return count;
}

QList<std::shared_ptr<RecordData>> ImportRecordSink::insert(FeatureContext& target,
                                                            const QList<Record>& records)
{
    const std::shared_ptr<DatafileSettingsData> settings = target.settings();
    // Typing in the records shown next starts in the datafile's font. The view's own text
    // is left alone: a change there would count as the user's edit of the current record.
    if (FreeformTextView* text = target.host().freeformTextView())
        text->setTextFont(settings->textFont());
    const QStringList identifiers = fieldIdentifiers(*settings);
    // The records' values are made on all cores; the window's thread only hands them over.
    std::vector<std::optional<PlistDictionary>> values(size_t(records.size()));
    forEachChunk(
        records.size(),
        [&](qsizetype begin, qsizetype end) {
            // Each thread's keys share a text of their own: all sharing one, every thread
            // would wait on its count of holders.
            QStringList keys;
            keys.reserve(identifiers.size());
            for (const QString& identifier : identifiers)
                keys.append(QString(identifier.constData(), identifier.size()));
            for (qsizetype index = begin; index < end; ++index) {
                const Record& incoming = records.at(index);
                values[size_t(index)] = DatafileChanges::filledValues(
                    incoming.emptyValuesUnset ? identifiersOfValues(keys, incoming.values) : keys,
                    incoming.values);
            }
        },
        ValuesMadeTogether);
    DatafileChanges& changes = target.changes();
    return changes.addRecords(records.size(), DatafileChanges::Placement::AtEnd,
                              [&](const std::shared_ptr<RecordData>& record, qsizetype index) {
                                  const Record& incoming = records.at(index);
                                  changes.fillNewRecord(record, *std::move(values[size_t(index)]),
                                                        incoming.text, incoming.rtfd,
                                                        DatafileChanges::Kind::Edit);
                                  values[size_t(index)].reset();
                              });
}

void ImportRecordSink::finish(FeatureContext& target, bool mergeIntoCurrent)
{
    target.catalog()->rebuildSelectedIdentifiers();
    target.host().selectAllRecords();
    if (mergeIntoCurrent)
        target.host().stripDuplicateRecords(false);
    if (target.hasCurrentRecordEngine()) {
        CurrentRecordEngine& engine = target.engine();
        engine.setLastHitField(CurrentRecordEngine::NoHit);
        // Over the next record and back: the first stays current and a blank record that
        // was current before goes.
        engine.goToFirstRecord();
        engine.goToNextRecord();
        engine.goToFirstRecord();
    }
}

void ImportRecordSink::reportNothingImported(QWidget* window, const QString& informativeText)
{
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("No records were imported."));
    alert.informativeText = informativeText;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

void ImportRecordSink::reportNothingImported(QWidget* window)
{
    reportNothingImported(window, localized(QStringLiteral(
                                      "Either the file was empty, or it had the wrong format.")));
}
