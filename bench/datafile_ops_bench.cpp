// Merge Datafiles, Remove Duplicate Records and Split Datafile on generated datafiles of
// 100,000 records, from the panel's answer (or the menu command) to the result shown,
// with the peak memory.
//
//   datafile_ops_bench [--split | --dups]
//
// --split times Split Datafile alone; --dups times the merges and Remove Duplicate Records
// alone.
#include "BenchMain.h"
#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "DatafileGenerator.h"
#include "DocumentController.h"
#include "EditorDatafileController.h"
#include "EditorWindowController.h"
#include "PropertyList.h"
#include "RichTextRecords.h"
#include "SafeFileWriter.h"
#include "ScriptedPresenter.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>


#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// Each generated datafile holds 100,000 records; the split below selects half of them, 50,000.
constexpr int RecordCount = 100'000;

// Generates a datafile from the seed, gives its records rich text and writes it as an XML property
// list; false when the write fails. The two files use seeds 1 and 2, so they are made from
// different seeds.
bool writeGenerated(const QString& path, quint32 seed)
{
    PlistValue datafile = DatafileGenerator(seed).datafile(RecordCount);
    giveRecordsRichText(datafile);
    return SafeFileWriter::write(path, [&](QIODevice& device) {
               return writePropertyList(datafile, device, PlistFormat::Xml);
           }).ok;
}

// Reads the file as a pro datafile, then makes and shows its windows. It turns the event loop once
// so the editor is set up before any timing starts. Returns nullptr when the read fails, and then
// no window is made.
std::unique_ptr<DatafileDocument> open(const QString& path)
{
    auto document = std::make_unique<DatafileDocument>();
    document->setFileType(DatafileDocument::ProDatafileType);
    document->setFileURL(QUrl::fromLocalFile(path));
    if (!document->readFromURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType))
        return nullptr;
    document->makeWindowControllers();
    document->showWindows();
    QCoreApplication::processEvents();
    return document;
}

EditorWindowController* editorOf(DatafileDocument& document)
{
    // The cast relies on the editor factory set in runBenchmark, which makes every window
    // controller an EditorWindowController. The engine is allowed to save changes before any
    // action runs on it.
    auto* editor = static_cast<EditorWindowController*>(document.windowControllers().front().get());
    editor->engine().setCanSaveChanges(true);
    return editor;
}

// User and system time of the whole process so far.
double cpuSeconds()
{
    // Adds user and system time from getrusage; timeval microseconds are scaled by 1e6.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of the calling thread alone: the part no other thread can take over.
double threadCpuSeconds()
{
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread. Set against cpuSeconds, it shows how
    // much of a step ran on other threads.
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Merges the other file, duplicates removed, into a fresh copy of the first.
void timeMerge(const QString& into, const QString& other, const char* what,
               ScriptedPresenter& presenter)
{
    std::unique_ptr<DatafileDocument> document = open(into);
    if (!document)
        return;
    EditorWindowController* editor = editorOf(*document);
    // The scripted presenter answers the coming open panel with the other file, so the merge runs
    // without a user.
    presenter.answerOpenPanel({QUrl::fromLocalFile(other)});
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    const double mainBefore = threadCpuSeconds();
    // The timer starts just before the panel's ending is handled, so the figure covers the span
    // from the answer to the merged result.
    timer.start();
    editor->datafileController().combineFilesDidEnd(1, 0);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The record count after the merge and the last alert's text show what the merge did. The
    // alert text comes from the presenter, since no dialog appears.
    std::printf("Merge Datafiles, duplicates removed, %d records into %d, %s: %.2f s, %lld "
                "records after (\"%s\"); peak RSS %.0f MB; CPU %.2f s, main thread %.2f s\n",
                RecordCount, RecordCount, what, seconds,
                qlonglong(editor->engine().catalog()->count()),
                qPrintable(presenter.lastAlert().request.messageText), peakRssMB(),
                cpuSeconds() - cpuBefore, threadCpuSeconds() - mainBefore);
    document->close();
    // Runs the closed window's deferred deletion now, so its memory is gone before the next
    // measurement. The document itself is freed when it leaves scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Remove Duplicate Records with every tenth record a copy of the one before it.
void timeRemovingDuplicates(const QString& path, ScriptedPresenter& presenter)
{
    std::unique_ptr<DatafileDocument> document = open(path);
    if (!document)
        return;
    EditorWindowController* editor = editorOf(*document);
    CurrentRecordEngine& engine = editor->engine();
    DatafileChanges& changes = document->changes();
    const PlistArray fields = document->datafileSettings()->fields();
    // Copies each record at index 10k into the one after it. For example, with 100,000 selected
    // this makes the pairs (0,1), (10,11) through (99990,99991), which is 10,000 copies. The index
    // + 1 bound keeps every copy within range.
    for (qint64 index = 0; index + 1 < engine.selectedRecordCount(); index += 10) {
        const std::shared_ptr<RecordData> source = engine.recordAtIndex(index);
        const std::shared_ptr<RecordData> copy = engine.recordAtIndex(index + 1);
        for (const PlistValue& field : fields) {
            const QString identifier = field.asDictionary()->stringForKey(QStringLiteral("Identifier"));
            changes.writeField(copy, identifier, source->fields().stringForKey(identifier),
                               DatafileChanges::Kind::Bulk);
        }
        changes.writeText(copy, source->textString(), source->textRTFD(),
                          DatafileChanges::Kind::Bulk);
    }
    // The first record is loaded and events are processed so the bulk edits have settled before
    // the timer starts.
    engine.loadRecordAtIndex(0);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    const double mainBefore = threadCpuSeconds();
    timer.start();
    editor->performAction(QStringLiteral("removeDuplicateRecords:"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("Remove Duplicate Records, every tenth of %d a copy: %.3f s (\"%s\"); peak RSS "
                "%.0f MB; CPU %.2f s, main thread %.3f s\n",
                RecordCount, seconds, qPrintable(presenter.lastAlert().request.messageText),
                peakRssMB(), cpuSeconds() - cpuBefore, threadCpuSeconds() - mainBefore);
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    // Only the first argument is looked at; any other value runs every measurement.
    const bool splitOnly = argc > 1 && std::string_view(argv[1]) == "--split";
    const bool dupsOnly = argc > 1 && std::string_view(argv[1]) == "--dups";
    ScriptedPresenter presenter;
    Presenter::setShared(&presenter);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    UserDefaults::setStandardUserDefaults(&defaults);
    // Installed before any file opens, so that open's makeWindowControllers yields the controller
    // editorOf casts to.
    DatafileDocument::setEditorFactory(
        [](DatafileDocument&) { return std::make_unique<EditorWindowController>(); });
    // The split's new datafile opens as the user's files do.
    DocumentController::shared().registerDocumentType(
        {DatafileDocument::ProDatafileType, {QStringLiteral("nv3")},
         [] { return std::make_unique<DatafileDocument>(); }});

    const QString first = folder.filePath(QStringLiteral("First.nv3"));
    const QString second = folder.filePath(QStringLiteral("Second.nv3"));
    if (!writeGenerated(first, 1))
        return 1;
    // With --split, the second file and all three merge and duplicate timings are skipped. Merging
    // the first file with itself gives every record a duplicate.
    if (!splitOnly) {
        if (!writeGenerated(second, 2))
            return 1;
        timeMerge(first, second, "none alike", presenter);
        timeMerge(first, first, "every one a duplicate", presenter);
        timeRemovingDuplicates(first, presenter);
    }
    // Clears the shared presenter, defaults and editor factory before returning, since the objects
    // they point at are about to be destroyed.
    if (dupsOnly) {
        DatafileDocument::setEditorFactory(nullptr);
        UserDefaults::setStandardUserDefaults(nullptr);
        Presenter::setShared(nullptr);
        return 0;
    }

    // Split Datafile with 50,000 records selected: the new file written and opened, the
    // records deleted and the datafile saved.
    std::unique_ptr<DatafileDocument> document = open(first);
    if (!document)
        return 1;
    EditorWindowController* editor = editorOf(*document);
    const std::shared_ptr<SubsetSortedData> catalog = editor->engine().catalog();
    // Keeps the first 50,000 of the selected identifiers as the selection.
    catalog->setSelectedIdentifiers(catalog->selectedIdentifiers().mid(0, RecordCount / 2));
    // The save panel the split asks for is answered with a new file in the temporary folder.
    presenter.answerSavePanel(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Half.nv3"))));
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    editor->performAction(QStringLiteral("splitDatafile:"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The processor time of every thread, which other programs' load changes less.
    std::printf("Split Datafile, %d of %d records selected: %.2f s (%lld left); peak RSS %.0f MB; "
                "CPU %.2f s\n",
                RecordCount / 2, RecordCount, seconds, qlonglong(catalog->count()), peakRssMB(),
                cpuSeconds() - cpuBefore);

    // Closes every document the controller holds, which includes the datafile the split opened. It
    // walks a copy of the list, so closing one does not change the list being walked.
    for (Document* open : std::vector<Document*>(DocumentController::shared().documents()))
        open->close();
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The shared pointers are cleared before the presenter, defaults and folder go out of scope on
    // return.
    DatafileDocument::setEditorFactory(nullptr);
    UserDefaults::setStandardUserDefaults(nullptr);
    Presenter::setShared(nullptr);
    return 0;
}
