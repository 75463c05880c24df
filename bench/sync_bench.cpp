// A local sync on a generated datafile of 100,000 records and its sync file, each changed
// in 1,000 records (100 of them deleted) that the other side left alone: the time of
// each step from opening the sync file to writing it back, the longest the event loop
// waited during each (what the user feels of the window), and the peak memory. Then the
// same through Dropbox, against the tests' service in a process of its own on this machine.
//
//   sync_bench [--in-window] [--added N] [--local-only | --dropbox-only] [--three-writes]
//
// --three-writes: the end of a sync as it was before the marks got a file of their own:
// the merge saved with the marks, the copy written without them, then the datafile takes
// the copy's bytes; to set beside the build of before, in the same build.
//
// Records added there used to be placed one at a time, each with passes over the whole
// catalog; placed together (load 2 to 6, local only):
//   --added 1000   merge 7.26 s  ->  0.12-0.16 s, longest wait 41 -> 50-71 ms
//   --added 5000   merge 35.5 s  ->  0.38-0.58 s, longest wait 51 -> 53-79 ms
//
// The sync marks stay on disk until the sync file is known to hold the copy, so the
// datafile is written three times instead of two (with the marks, the copy, then the
// copy's bytes). Old and new alternately, two pairs each, load 4 to 8:
//   local only     total 1.06-1.39 s  ->  1.69-1.81 s, longest wait 30 -> 28 ms
//   Dropbox        total 2.66-3.44 s  ->  5.00-5.41 s
// The marks now wait in a small file beside the datafile while the copy is on its way, and
// the datafile and the copy are written in one stretch: twice the file's size again. Two
// writes against --three-writes, alternated, two pairs each, on a machine under heavy load
// (load 20 to 25 on 8 cores; the figures spread widely):
//   local only     save and write-back 3.90, 3.22 s  against  7.22, 2.64 s
//                  total 10.46, 7.24 s  against  12.03, 4.72 s; two-write floor 1.3-2.0 s
//   Dropbox        total 14.67, 7.73 s  against  16.99, 6.23 s; two-write floor 1.2-2.3 s
// Data in the file decoded faster (four cores beside four busy processes, load 7 to 12,
// before and after alternated, three pairs):
//   local only     open 3.20, 2.41, 2.81 s  ->  3.13, 2.28, 2.19 s
//   Dropbox        open and merge 3.84, 4.42, 2.90 s  ->  3.47, 3.09, 2.38 s
// Each sync now also keeps in the copy's settings a digest of every record as written, and
// the merge compares the sync file with them unless it carries the same ones (a copy written
// here): the records changed since the last copy are read again, nothing else. Before and
// after alternated, load 9 to 14, files of 506 and 508 MB:
//   local only     merge 0.09, 0.15 s  ->  0.08, 0.09 s; total 2.09, 2.51 s  ->  1.74, 2.67 s
//   Dropbox alone  total 6.48, 5.01, 5.61 s  ->  6.65, 6.42, 5.43 s
// The first sync of files without digests compares every record and digests every one:
// some 0.25 s more in the merge and 0.2 s in the save, once.
// A copy that carries the same digests is compared record by record too (whatever wrote it
// may have kept the settings and changed records unflagged): every record of both files
// read once, in slices. Before and after alternated, three pairs, load 19 to 21 on 8 cores:
//   local only     merge 0.07, 0.08, 0.07 s  ->  0.52, 0.56, 0.74 s; longest wait in the
//                  merge 30 ms  ->  53, 56, 137 ms; total 4.07, 3.85, 3.57 s  ->  4.40, 4.45,
//                  4.86 s
//   Dropbox        total 8.58, 8.61, 7.99 s  ->  8.62, 9.45, 8.31 s
// On the same machine lightly loaded (load 4 to 8) the comparison costs some 0.13 s.
// Pinned to four cores beside four busy ones, alternated, three pairs, with the deletions:
//   local only     merge 0.07, 0.06, 0.05 s  ->  0.24, 0.26, 0.26 s; longest wait in the
//                  merge 30 ms  ->  34-39 ms; total 1.99, 2.00, 1.85 s  ->  2.14, 2.14, 1.99 s
// The digests now hold each record's identifier beside its values, and every record here is
// looked for in the sync file, in slices after the pull loop, to find those deleted in
// another copy. Before and after alternated, load 15 to 22, three pairs local, two Dropbox:
//   local only     merge 0.11, 0.13, 0.15 s  ->  0.22, 0.15, 0.22 s, longest wait in the
//                  merge 54, 36, 33 ms  ->  44, 30, 35 ms; total 4.05, 4.87, 3.70 s  ->
//                  4.86, 3.36, 4.63 s
//   Dropbox alone  total 11.86, 8.89 s  ->  11.63, 8.96 s
// Each record of the sync file is now digested as it is read, while its bytes are at hand, so
// the comparison asks the digests first and reads neither copy again; the records here are
// looked for among the copy's by a digest of their identifiers; the pull loop visits only
// the entries of records changed there, found first on every core. Against the build from
// before copies were compared record by record, alternated, five pairs, pinned to four cores
// beside four busy ones (load 2 to 5):
//   local only     open 0.60, 0.61, 0.61, 0.71, 0.62 s  ->  0.62, 0.62, 0.63, 0.64, 0.66 s
//                  merge 0.05, 0.05, 0.05, 0.07, 0.05 s  ->  0.06, 0.06, 0.06, 0.06, 0.07 s
//                  save and write-back 1.00, 0.98, 0.95, 0.99, 0.99 s  ->  0.97, 0.93, 1.05,
//                  0.93, 0.97 s; longest wait in the merge 30 ms  ->  30 ms
//                  total 1.65, 1.63, 1.61, 1.77, 1.66 s  ->  1.64, 1.61, 1.74, 1.62, 1.70 s
//                  (medians 1.65  ->  1.64 s)
//   --added 1000   merge 0.10, 0.09 s  ->  0.11, 0.11 s; total 1.68, 1.62 s  ->  1.67, 1.72 s
//   Dropbox alone  open and merge 1.39, 0.67, 0.67 s  ->  0.75, 0.74, 0.72 s; total 4.89,
//                  3.41, 2.88 s  ->  2.80, 2.95, 3.71 s (the upload's time spreads widely)
// The open is some 0.02 s longer for the digests taken there: a copy's records are read once.
#include "BenchMain.h"
#include "CurrentRecordEngine.h"
#include "DropboxClient.h"
#include "EditorRecordsController.h"
#include "EditorWindowController.h"
#include "ImportFileWork.h"
#include "MergeEngine.h"
#include "SafeFileWriter.h"
#include "SyncBenchData.h"
#include "SyncCopyDigests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using namespace sync_bench_data;

namespace {

// Turns the event loop until the flag is set.
void waitFor(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// As the sync opens its file: read and parsed on a worker while this thread serves
// events, then adopted here.
std::unique_ptr<DatafileDocument> openAsTheSyncDoes(const QString& path,
                                                    const DatafileDocument& local)
{
    DatafileDocument::FileContents read;
    const DatafileFormat::RecordMade noteDigest = SyncCopyDigests::Digester(local).noter();
    if (!ImportFileWork::runUnderSheet(
            [&] { read = DatafileDocument::readFile(path, noteDigest); }) ||
        !read.contents)
        return nullptr;
    auto document = std::make_unique<DatafileDocument>();
    document->setFileType(DatafileDocument::ProDatafileType);
    document->setFileURL(QUrl::fromLocalFile(path));
    document->setOpenedAsSyncFile(true);
    document->readFromContents(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType,
                               std::move(*read.contents));
    return document;
}

// As the sync notes what its copy holds, record by record, in the settings written with it:
// the records changed since the last copy read again.
void noteSyncCopyDigests(DatafileDocument& local, const MergeEngine& merge)
{
    QSet<QString> changed = merge.takenOver();
    changed.unite(local.heldSyncMarks().flagged);
    for (const auto& record : local.datafileRecords()->collection())
        if (record && record->needsSync())
            changed.insert(record->identifier());
    const std::shared_ptr<DatafileSettingsData> settings = local.datafileSettings();
    settings->setObject(PlistValue(SyncCopyDigests::storedWith(
                            settings->objectForKey(SyncCopyDigests::SettingsKey, PlistValue()),
                            local, changed)),
                        SyncCopyDigests::SettingsKey);
}

// What no sync of the file can go below: its bytes written safely twice (the datafile and
// the sync file), from memory, as every write of the program is.
double twoWriteFloor(SyncBench& bench, const QString& sample)
{
    QFile file(sample);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    QElapsedTimer timer;
    timer.start();
    for (const char* name : {"floor-1.nv3", "floor-2.nv3"})
        SafeFileWriter::write(bench.folder.filePath(QString::fromLatin1(name)), bytes);
    const double floor = seconds(timer);
    for (const char* name : {"floor-1.nv3", "floor-2.nv3"})
        QFile::remove(bench.folder.filePath(QString::fromLatin1(name)));
    return floor;
}

// The end of a sync as it was: the merge saved with the marks, the copy written without
// them, then, once the copy is confirmed, the datafile takes its bytes.
bool saveWithThreeWrites(DatafileDocument& local, const QString& localPath,
                         const QString& copyPath, const std::function<bool()>& confirm)
{
    local.holdSyncMarks();
    local.setRunnerOfNextSave(&ImportFileWork::runUnderSheet);
    if (!local.saveToURL(QUrl::fromLocalFile(localPath), DatafileDocument::ProDatafileType,
                         Document::SaveOperation::Save) ||
        local.writeSyncCopyToPath(copyPath, &ImportFileWork::runUnderSheet))
        return false;
    const bool confirmed = confirm();
    local.dropHeldSyncMarks();
    bool copied = false;
    ImportFileWork::runUnderSheet([&] { copied = SafeFileWriter::copy(localPath, copyPath).ok; });
    return confirmed && copied;
}

// The local sync of the bench's files; false when a file could not be read.
bool runLocalSync(SyncBench& bench, bool inWindow, bool threeWrites)
{
    const QString& localPath = bench.localPath;
    const QString& syncPath = bench.syncPath;
    std::unique_ptr<DatafileDocument>& local = bench.local;
    QElapsedTimer total;
    total.start();
    LoopWaits waits;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<DatafileDocument> remote = openAsTheSyncDoes(syncPath, *local);
    if (!remote)
        return false;
    const double openSeconds = seconds(timer);
    const qint64 openWait = waits.takeLongest();
    timer.restart();
    MergeEngine merge(*local, *remote);
    merge.setLookForChangesElsewhere(!threeWrites);
    const bool match = MergeEngine::goodMatchBetweenLocalDatafile(*local, *remote);
    EditorWindowController* editor = nullptr;
    if (inWindow) {
        DatafileDocument::setEditorFactory(
            [](DatafileDocument&) { return std::make_unique<EditorWindowController>(); });
        local->makeWindowControllers();
        local->showWindows();
        QCoreApplication::processEvents();
        editor = static_cast<EditorWindowController*>(local->windowControllers().front().get());
        CurrentRecordEngine& engine = editor->engine();
        merge.setDeletionStep([&engine](const QList<std::shared_ptr<RecordData>>& records) {
            return engine.deleteRecords(records);
        });
        merge.setOverwritten([&engine](const std::shared_ptr<RecordData>& record) {
            if (record == engine.currentRecord())
                engine.loadRecord(record);
        });
        waits.takeLongest();
        timer.restart();
    }
    const QStringList conflicts = mergeAsTheSyncDoes(merge);
    if (editor)
        editor->recordsController().selectAllRecords();
    const double mergeSeconds = seconds(timer);
    const qint64 mergeWait = waits.takeLongest();
    timer.restart();
    remote.reset();
    // As the local sync does it: the merge saved and the sync file written in one stretch,
    // both without the sync marks, which wait in their own file beside the datafile; once
    // the sync file holds the copy, that file goes.
    bool saved = false;
    DatafileDocument::SyncCopyOfSave written;
    if (threeWrites) {
        saved = saveWithThreeWrites(*local, localPath, syncPath, [] { return true; });
        written.written = saved;
    } else {
        local->holdSyncMarks();
        noteSyncCopyDigests(*local, merge);
        local->setRunnerOfNextSave(&ImportFileWork::runUnderSheet);
        local->setSyncCopyOfNextSave(syncPath);
        saved = local->saveToURL(QUrl::fromLocalFile(localPath), DatafileDocument::ProDatafileType,
                                 Document::SaveOperation::Save);
        written = local->takeSyncCopyOfLastSave();
    }
    const double saveSeconds = seconds(timer);
    const qint64 saveWait = waits.takeLongest();
    timer.restart();
    if (!threeWrites) {
        local->dropHeldSyncMarks();
        local->removeSyncMarksFile();
    }
    const double clearSeconds = seconds(timer);
    const qint64 clearWait = waits.takeLongest();
    const double totalSeconds = double(total.nsecsElapsed()) / 1e9;
    const double floor = twoWriteFloor(bench, syncPath);

    std::printf("Local sync (%s), %d records, %d changed on each side (%d deleted), match %s, "
                "%lld conflicts, %lld taken over, %lld deleted:\n"
                "  open %.2f s, merge %.2f s, save and write-back %.2f s, marks cleared %.2f s; "
                "total %.2f s (%s); two-write floor %.2f s, total %.2f x the floor; "
                "file %.0f MB; peak RSS %.0f MB\n"
                "  longest wait of the event loop: open %lld ms, merge %lld ms, save and "
                "write-back %lld ms, marks cleared %lld ms\n",
                threeWrites ? "three writes" : "two writes", RecordCount, ChangedPerSide,
                DeletedPerSide, match ? "yes" : "no",
                qlonglong(conflicts.size()), qlonglong(merge.overwrittenCount()),
                qlonglong(merge.deletedCount()), openSeconds, mergeSeconds, saveSeconds,
                clearSeconds, totalSeconds,
                !saved || !written.written || written.failure ? "a write failed" : "written",
                floor, totalSeconds / floor,
                double(QFileInfo(syncPath).size()) / (1024.0 * 1024.0), peakRssMB(),
                qlonglong(openWait), qlonglong(mergeWait), qlonglong(saveWait),
                qlonglong(clearWait));
    if (merge.addedCount() > 0)
        std::printf("  records added there, taken in by the merge: %lld\n",
                    qlonglong(merge.addedCount()));
    local.reset();
    return true;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    QByteArrayList options;
    for (int i = 1; i < argc; ++i)
        options.append(argv[i]);
    // --in-window: the datafile shown in its editor window, which deletes the records.
    const bool inWindow = options.contains("--in-window");
    // --dropbox-only: the Dropbox sync alone, on the files as first made.
    const bool dropboxOnly = options.contains("--dropbox-only");
    // --local-only: the local sync alone, without the Dropbox run.
    const bool localOnly = options.contains("--local-only");
    // --three-writes: the end of a sync as it was, for comparison.
    const bool threeWrites = options.contains("--three-writes");
    // --added N: the sync file also holds N records added there.
    const qsizetype addedAt = options.indexOf("--added");
    const int addedThere =
        addedAt >= 0 && addedAt + 1 < options.size() ? options.at(addedAt + 1).toInt() : 0;
    SyncBench bench(addedThere);
    const QString& localPath = bench.localPath;
    const QString& syncPath = bench.syncPath;
    std::unique_ptr<DatafileDocument>& local = bench.local;
    if (!local)
        return 1;
    if (!dropboxOnly && !runLocalSync(bench, inWindow, threeWrites))
        return 1;
    if (localOnly)
        return 0;

    // The same sync through Dropbox, from the same files: the sync file downloaded from a
    // service on this machine, merged, and this datafile uploaded in its place.
    if (!dropboxOnly)
        local = makeSyncPair(localPath, syncPath, addedThere);
    if (!local)
        return 1;
    // The service is a process of its own: the peak memory below is Norva's side alone.
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_dropbox_service"),
                  {QStringLiteral("bench"), QStringLiteral("/Local.nv3"), syncPath,
                   bench.folder.filePath(QStringLiteral("committed.nv3"))});
    if (!service.waitForStarted() || !service.waitForReadyRead(60'000))
        return 1;
    const QUrl base(QString::fromLatin1(service.readLine().trimmed()));
    const double peakBefore = peakRssMB();
    DropboxClient client(DropboxEndpoints::allAt(base), QStringLiteral("abcdefghij12345"),
                         {QStringLiteral("bench"), QString()}, nullptr);
    const QString downloadPath = bench.folder.filePath(QStringLiteral("download.nv3"));
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    timer.start();
    bool downloaded = false;
    bool downloadWritten = false;
    client.downloadToFile(QStringLiteral("/Local.nv3"), downloadPath,
                          [&](const DropboxDownloadResponse& response) {
                              downloadWritten = response.written;
                              downloaded = true;
                          });
    waitFor(downloaded);
    const double downloadSeconds = seconds(timer);
    const double peakAfterDownload = peakRssMB();
    std::unique_ptr<DatafileDocument> remote = openAsTheSyncDoes(downloadPath, *local);
    if (!downloadWritten || !remote)
        return 1;
    MergeEngine dropboxMerge(*local, *remote);
    dropboxMerge.setLookForChangesElsewhere(!threeWrites);
    const QStringList dropboxConflicts = mergeAsTheSyncDoes(dropboxMerge);
    const double dropboxMergeSeconds = seconds(timer);
    remote.reset();
    const QString copyPath = bench.folder.filePath(QStringLiteral("upload/Local.nv3"));
    QDir().mkpath(QFileInfo(copyPath).absolutePath());
    bool uploaded = false;
    bool committed = false;
    const auto upload = [&] {
        client.batchUploadFiles({{copyPath, DropboxCommitInfo{QStringLiteral("/Local.nv3")}}},
                                nullptr, [&](const DropboxBatchResponse& response) {
                                    committed = response.results &&
                                                response.results->front().second.success;
                                    uploaded = true;
                                });
        waitFor(uploaded);
        return committed;
    };
    bool dropboxSaved = false;
    bool copyWritten = false;
    double dropboxSaveSeconds = 0;
    double peakAfterSave = 0;
    if (threeWrites) {
        dropboxSaved = copyWritten = saveWithThreeWrites(*local, localPath, copyPath, [&] {
            dropboxSaveSeconds = seconds(timer);
            peakAfterSave = peakRssMB();
            return upload();
        });
    } else {
        local->holdSyncMarks();
        noteSyncCopyDigests(*local, dropboxMerge);
        local->setRunnerOfNextSave(&ImportFileWork::runUnderSheet);
        local->setSyncCopyOfNextSave(copyPath);
        dropboxSaved = local->saveToURL(QUrl::fromLocalFile(localPath),
                                        DatafileDocument::ProDatafileType,
                                        Document::SaveOperation::Save);
        const DatafileDocument::SyncCopyOfSave copy = local->takeSyncCopyOfLastSave();
        copyWritten = copy.written && !copy.failure;
        dropboxSaveSeconds = seconds(timer);
        peakAfterSave = peakRssMB();
        upload();
        local->dropHeldSyncMarks();
        local->removeSyncMarksFile();
    }
    const double uploadSeconds = seconds(timer);
    const double dropboxTotal = double(total.nsecsElapsed()) / 1e9;
    const double dropboxFloor = twoWriteFloor(bench, localPath);
    const double peakAfter = peakRssMB();
    service.closeWriteChannel();
    service.waitForFinished(60'000);
    QFile savedHere(localPath);
    QFile committedThere(bench.folder.filePath(QStringLiteral("committed.nv3")));
    const bool same = savedHere.open(QIODevice::ReadOnly) &&
                      committedThere.open(QIODevice::ReadOnly) &&
                      savedHere.readAll() == committedThere.readAll();
    std::printf(
        "Dropbox sync (%s) of the same files through a service in another process on 127.0.0.1, "
        "%lld conflicts:\n"
        "  download %.2f s, open and merge %.2f s, save and sync copy %.2f s, upload and marks "
        "cleared %.2f s; total %.2f s (%s); two-write floor %.2f s, total %.2f x the floor; "
        "peak RSS %.0f MB before, %.0f MB after the download, %.0f MB after the save, "
        "%.0f MB after the upload\n",
        threeWrites ? "three writes" : "two writes", qlonglong(dropboxConflicts.size()),
        downloadSeconds, dropboxMergeSeconds,
        dropboxSaveSeconds, uploadSeconds, dropboxTotal,
        !dropboxSaved || !copyWritten || !committed ? "a transfer failed"
        : same                      ? "uploaded, the same bytes there"
                                    : "uploaded, but other bytes there",
        dropboxFloor, dropboxTotal / dropboxFloor,
        peakBefore, peakAfterDownload, peakAfterSave, peakAfter);
    return 0;
}
