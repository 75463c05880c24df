#include "ImportRecordSink.h"

#include "CurrentRecordEngine.h"
#include "DatafileChanges.h"
#include "DatafileSettingsData.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "MemoryReserve.h"
#include "Presenter.h"
#include "StringFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <optional>

namespace {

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
    Additions additions(target);
    const bool sliced = count > AtOnce;
    if (sliced)
        additions.reserve(count);
    const qsizetype sliceSize = sliced ? SliceSize : count;
    for (qsizetype begin = 0; begin < count; begin += sliceSize) {
        if (begin > 0 && stopRequested && stopRequested())
            break;
        QList<Record> records;
        try {
            records = slice(begin, std::min(count, begin + sliceSize));
        } catch (const std::bad_alloc&) {
            additions.fail();
        }
        additions.insert(std::move(records));
        if (sliced) {
            target.progress().incrementProgressPanel(stringWithFormat(
                localized(QStringLiteral("Importing...  %d")), qint64(additions.count())));
            QCoreApplication::processEvents();
        }
    }
    finish(target, flags.mergeIntoCurrent);
    return additions.count();
}

void ImportRecordSink::Additions::reserve(qsizetype count)
{
    try {
        m_target.changes().reserveForNewRecords(count);
        m_added.reserve(m_added.size() + count);
    } catch (const std::bad_alloc&) {
        fail();
    }
}

void ImportRecordSink::Additions::insert(QList<Record> records)
{
    try {
        // Out of memory meanwhile, here or elsewhere: what is held back then takes the
        // records out again.
        m_memory.check();
        // Room to note them before they go in: noted they can be taken out again.
        m_added.reserve(m_added.size() + records.size());
        m_added += ImportRecordSink::insert(m_target, std::move(records));
    } catch (const std::bad_alloc&) {
        fail();
    }
}

void ImportRecordSink::Additions::fail()
{
    MemoryReserve::release();
    takeOut();
    throw std::bad_alloc();
}

void ImportRecordSink::Additions::takeOut()
{
    // From the last, a slice at a time, the windows answering between: taking out a million
    // records at once keeps the window's thread for seconds. Each slice is then the end of
    // the datafile, cut off without a look at the records before it.
    DatafileChanges& changes = m_target.changes();
    while (!m_added.isEmpty()) {
        const qsizetype count = std::min(m_added.size(), SliceSize);
        changes.takeBackNewRecords(m_added.last(count));
        m_added.resize(m_added.size() - count);
        QCoreApplication::processEvents();
    }
    m_added = {};
}

QList<std::shared_ptr<RecordData>> ImportRecordSink::insert(FeatureContext& target,
                                                            QList<Record> records)
{
    const std::shared_ptr<DatafileSettingsData> settings = target.settings();
    // Typing in the records shown next starts in the datafile's font. The view's own text
    // is left alone: a change there would count as the user's edit of the current record.
    if (FreeformTextView* text = target.host().freeformTextView())
        text->setTextFont(settings->textFont());
    const QStringList identifiers = fieldIdentifiers(*settings);
    DatafileChanges& changes = target.changes();
    // Values of records held nowhere else move into the new records: the window's thread
    // would otherwise let go of every one of them after the records are made.
    Record* owned = records.isDetached() ? records.data() : nullptr;
    // The records are made and filled on all cores; the window's thread only places them.
    return changes.addRecordsFilledSideBySide(
        records.size(), DatafileChanges::Placement::AtEnd, [&]() -> DatafileChanges::Filler {
            // Each run's keys share a text of their own: all sharing one, every thread
            // would wait on its count of holders.
            QStringList keys;
            keys.reserve(identifiers.size());
            for (const QString& identifier : identifiers)
                keys.append(QString(identifier.constData(), identifier.size()));
            return [&records, owned, &changes, keys](const std::shared_ptr<RecordData>& record,
                                                     qsizetype index) {
                const Record& incoming = records.at(index);
                const QStringList& filled =
                    incoming.emptyValuesUnset ? identifiersOfValues(keys, incoming.values) : keys;
                // The values take the field rule, which leaves stray controls out; the text
                // leaves them out too.
                std::optional<QString> text = incoming.text;
                if (text && !incoming.textWithoutStrayControls)
                    text = RecordData::withoutStrayControls(std::move(*text));
                changes.fillNewRecord(
                    record,
                    owned ? DatafileChanges::filledValues(filled, std::move(owned[index].values))
                          : DatafileChanges::filledValues(filled, incoming.values),
                    text, incoming.rtfd, DatafileChanges::Kind::Edit);
            };
        });
}

void ImportRecordSink::finish(FeatureContext& target, bool mergeIntoCurrent)
{
    // The door keeps the selection up to date as records come in.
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
