// CSV import of a large file into a new datafile: the text read and decoded, parsed and
// added through the record sink, each timed apart, beside Python's csv module reading the
// same file.
//   import_bench [benchmark options]       parse and sink of generated text
//   import_bench --generate OUT            100,000 rows of 10 values, about 50 MB
//   import_bench --measure FILE            the whole import timed once, read to datafile,
//                                          wall and processor time, its steps apart, then
//                                          Python's csv module reading the file from disk
//                                          into lists, the yardstick, and pandas where it
//                                          is installed; compared over the same work, the
//                                          file to its rows held, and the whole import
//   import_bench --measure-crowded FILE    the same on four cores shared with four busy
//                                          processes, as on a machine doing other work:
//                                          the bench, Python and the busy ones pinned to
//                                          the first four cores it may use
//   import_bench --generate-large OUT      1,500,000 shorter rows, about 200 MB
//   import_bench --measure-window FILE     read and parsed on a worker, added in slices, as
//                                          the window does it: the longest wait of the
//                                          event loop and the peak memory
//   import_bench --record-bytes            where an imported record's bytes go: per record
//                                          and per value, by value length

#include "BenchMain.h"
#include "CSVRecordReader.h"
#include "DatafileChanges.h"
#include "DatafileDocument.h"
#include "DocumentOnlyWindow.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "TextFileDecoding.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <jemalloc/jemalloc.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <string_view>
#include <vector>

namespace {

constexpr int RowCount = 100'000;
constexpr int LargeRowCount = 1'500'000;
constexpr int ColumnCount = 10;

// What the program's allocations hold now, in mebibytes as peakRssMB() counts: after an
// import, what its records take, the least its peak can be.
double allocatedMB()
{
    uint64_t epoch = 1;
    size_t size = sizeof(epoch);
    mallctl("epoch", &epoch, &size, &epoch, size);
    size_t allocated = 0;
    size = sizeof(allocated);
    if (mallctl("stats.allocated", &allocated, &size, nullptr, 0) != 0)
        return 0;
    return double(allocated) / (1024.0 * 1024.0);
}

// Peak memory in the unit of the file's size, decimal megabytes: peakRssMB() counts
// mebibytes.
double peakMegabytes()
{
    return peakRssMB() * 1024.0 * 1024.0 / 1e6;
}

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Rows of values as delimited export writes them, some holding commas, quotation marks
// and line ends; values of at least valueLength bytes, about 500 bytes a row at 40.
QByteArray generateCSV(int rows, int valueLength = 40)
{
    static const char* const words[] = {"alpha",   "bravo", "charlie", "delta", "echo",
                                        "foxtrot", "golf",  "hotel",   "india", "juliet"};
    QRandomGenerator random(58);
    QByteArray text;
    text.reserve(qsizetype(rows) * (valueLength + 12) * ColumnCount);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                text.append(',');
            QByteArray value;
            while (value.size() < valueLength)
                value.append(words[random.bounded(10)]).append(' ');
            const int kind = random.bounded(10);
            if (kind == 0) {
                text.append("\"" + value + ", said \"\"" + words[random.bounded(10)] + "\"\"\"");
            } else if (kind == 1) {
                text.append("\"" + value + "\nsecond line\"");
            } else {
                text.append(value);
            }
        }
        text.append('\n');
    }
    return text;
}

// A new datafile of numbered fields, headless, as the sink fills one.
struct NewDatafile {
    NewDatafile()
    {
        QStringList names;
        for (int column = 1; column <= ColumnCount; ++column)
            names.append(QString::number(column));
        document.datafileSettings()->setFields(DatafileDocument::arrayForFieldNames(names));
    }
    DatafileDocument document;
    DocumentOnlyWindow window{document};
    FeatureContext context{window};
};

// As the sheet hands them over: a slice at a time, the parsed lists moving into them.
qint64 addAsTheSheetDoes(NewDatafile& datafile, CSVRecordReader::Result& parsed)
{
    const qint64 added = ImportRecordSink::add(
        datafile.context, parsed.records.size(),
        [&](qsizetype begin, qsizetype end) {
            QList<ImportRecordSink::Record> records;
            records.reserve(end - begin);
            for (qsizetype index = begin; index < end; ++index)
                records.append({std::exchange(parsed.records[index], {}), std::nullopt, {}});
            return records;
        },
        {});
    parsed.records = {};
    return added;
}

QList<ImportRecordSink::Record> sinkRecords(const CSVRecordReader::Result& parsed)
{
    QList<ImportRecordSink::Record> records;
    records.reserve(parsed.records.size());
    for (const QStringList& values : parsed.records)
        records.append({values, std::nullopt, {}});
    return records;
}

void BM_ParseCSV(benchmark::State& state)
{
    const QString text = QString::fromUtf8(generateCSV(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(CSVRecordReader::convertCSVtoArrayOfRecords(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseCSV)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SinkCSV(benchmark::State& state)
{
    const CSVRecordReader::Result parsed = CSVRecordReader::convertCSVtoArrayOfRecords(
        QString::fromUtf8(generateCSV(int(state.range(0)))));
    const QList<ImportRecordSink::Record> records = sinkRecords(parsed);
    for (auto _ : state) {
        state.PauseTiming();
        auto datafile = std::make_unique<NewDatafile>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ImportRecordSink::add(datafile->context, records, {}));
        state.PauseTiming();
        datafile.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SinkCSV)->Arg(10'000)->Unit(benchmark::kMillisecond);

int generate(const QString& out, int rows, int valueLength)
{
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(generateCSV(rows, valueLength)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %d rows, %.1f MB\n", qPrintable(out), rows, double(file.size()) / 1e6);
    return 0;
}

// The import as the window runs it, with a timer on the main thread noting how long the
// event loop had to wait at most.
int measureWindow(const QString& path)
{
    const double fileMB = double(QFileInfo(path).size()) / 1e6;
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestWait = std::max(longestWait, sinceTick.restart()); });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticks.start();

    CSVRecordReader::Result parsed;
    QString failure;
    const bool enoughMemory = ImportFileWork::run(QStringLiteral("Reading..."), [&] {
        ImportFileWork::Read read = ImportFileWork::readFile(path);
        failure = read.failure;
        std::optional<QString> text = TextFileDecoding::decode(read.bytes);
        read.bytes = QByteArray();
        if (text)
            parsed = CSVRecordReader::convertCSVtoArrayOfRecords(*text);
    });
    if (!enoughMemory || !failure.isEmpty()) {
        std::fprintf(stderr, "cannot import %s: %s\n", qPrintable(path), qPrintable(failure));
        return 1;
    }
    const double parseSeconds = secondsSince(timer);
    const qint64 parseWait = longestWait;
    const double parsedPeakMB = peakMegabytes();

    NewDatafile datafile;
    timer.start();
    const qint64 added = addAsTheSheetDoes(datafile, parsed);
    QCoreApplication::processEvents();
    ticks.stop();
    const double sinkSeconds = secondsSince(timer);

    std::printf("%.1f MB, %lld records\n", fileMB, qlonglong(added));
    std::printf("read, decode and parse on a worker %.3f s (longest wait of the event loop "
                "%lld ms); added in slices %.3f s (longest wait overall %lld ms)\n",
                parseSeconds, qlonglong(parseWait), sinkSeconds, qlonglong(longestWait));
    const double recordsMB = allocatedMB() * 1024.0 * 1024.0 / 1e6;
    std::printf("peak RSS %.1f MB = %.2f x file size (after parsing %.1f MB); the records "
                "alone %.1f MB = %.2f x\n",
                peakMegabytes(), peakMegabytes() / fileMB, parsedPeakMB, recordsMB,
                recordsMB / fileMB);
    return 0;
}

// The bytes the program holds more than before, per record of count.
double bytesPerRecord(double beforeMB, qsizetype count)
{
    return (allocatedMB() - beforeMB) * 1024.0 * 1024.0 / double(count);
}

// Records made step by step, jemalloc's count of allocated bytes read after each: a bare
// record, one added to a datafile (with its catalog entry and place in the collection),
// then records of ten values of each length as the CSV import makes them, the parsed text
// released.
int measureRecordBytes()
{
    constexpr qsizetype Count = 200'000;
    std::printf("%lld records; bytes per record\n", qlonglong(Count));
    {
        std::vector<std::shared_ptr<RecordData>> records;
        records.reserve(size_t(Count));
        const double before = allocatedMB();
        for (qsizetype index = 0; index < Count; ++index)
            records.push_back(RecordData::record());
        std::printf("a new record alone (object, fields' dictionary, identifier)  %6.0f\n",
                    bytesPerRecord(before, Count) - double(sizeof(records[0])));
    }
    double emptyRecord = 0;
    {
        const double before = allocatedMB();
        NewDatafile datafile;
        datafile.context.changes().addRecords(Count, DatafileChanges::Placement::AtEnd);
        emptyRecord = bytesPerRecord(before, Count);
        std::printf("added to a datafile, no values (catalog entry, collection)  %6.0f\n",
                    emptyRecord);
    }
    for (const int length : {8, 40}) {
        QByteArray csv;
        csv.reserve(qsizetype(Count) * (length + 1) * ColumnCount);
        QRandomGenerator random(58);
        for (qsizetype row = 0; row < Count; ++row) {
            for (int column = 0; column < ColumnCount; ++column) {
                for (int k = 0; k < length; ++k)
                    csv.append(char('a' + random.bounded(26)));
                csv.append(column + 1 < ColumnCount ? ',' : '\n');
            }
        }
        const QString text = QString::fromLatin1(csv);
        csv = QByteArray();
        const double beforeParse = allocatedMB();
        CSVRecordReader::Result parsed = CSVRecordReader::convertCSVtoArrayOfRecords(text);
        const double parsedBytes = bytesPerRecord(beforeParse, Count);
        NewDatafile datafile;
        addAsTheSheetDoes(datafile, parsed);
        const double total = bytesPerRecord(beforeParse, Count);
        std::printf("values of %2d characters: parsed %6.0f, record %6.0f, per value %5.0f\n",
                    length, parsedBytes, total, (total - emptyRecord) / ColumnCount);
    }
    return 0;
}

// The processor time of every thread of the process so far.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the user waits for, step by step as the window takes them: the file read, its text
// decoded, parsed, and its records added to a new datafile; then Python's csv module
// reading the same file from disk.
int measure(const QString& path)
{
    const double fileMB = double(QFileInfo(path).size()) / 1e6;
    const double processorAtStart = processorSeconds();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer timer;
    timer.start();
    ImportFileWork::Read read = ImportFileWork::readFile(path);
    if (!read.failure.isEmpty())
        return 1;
    const double fileSeconds = secondsSince(timer);
    std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(read.bytes);
    read.bytes = QByteArray();
    const double readSeconds = secondsSince(timer);
    const double readProcessor = processorSeconds() - processorAtStart;
    if (!reading)
        return 1;

    timer.start();
    const double processorBeforeParse = processorSeconds();
    const QChar delimiter = CSVRecordReader::delimiterOf(reading->text);
    CSVRecordReader::Result parsed =
        CSVRecordReader::convertCSVtoArrayOfRecords(reading->text, delimiter);
    const double parseSeconds = secondsSince(timer);
    // The window lets go of the text once parsed.
    reading.reset();
    const double parseProcessor = processorSeconds() - processorBeforeParse;

    // The datafile outlives the timing: closing it is no part of the import.
    auto datafile = std::make_unique<NewDatafile>();
    timer.start();
    const qint64 added = addAsTheSheetDoes(*datafile, parsed);
    QCoreApplication::processEvents();
    const double sinkSeconds = secondsSince(timer);
    const double wholeSeconds = secondsSince(whole);
    const double wholeProcessor = processorSeconds() - processorAtStart;
    const double sinkProcessor = wholeProcessor - readProcessor - parseProcessor;

    // The same work as Python's: from the file to its rows held in lists.
    const double toRows = readSeconds + parseSeconds;
    std::printf("%.1f MB, %lld records of %lld fields\n", fileMB, qlonglong(added),
                qlonglong(parsed.fieldCount));
    std::printf("read and decode %.3f s, parse %.3f s (%.1f MB/s), sink %.3f s\n", readSeconds,
                parseSeconds, fileMB / parseSeconds, sinkSeconds);
    std::printf("file to rows held %.3f s (read, decoded and parsed into lists of values); "
                "whole import %.3f s (file to the records of a new datafile), processor "
                "%.3f s; of it the file read %.3f s, decoded %.3f s\n",
                toRows, wholeSeconds, wholeProcessor, fileSeconds, readSeconds - fileSeconds);
    std::printf("processor: read and decode %.3f s, parse %.3f s, sink %.3f s\n", readProcessor,
                parseProcessor, sinkProcessor);
    std::printf("peak RSS %.1f MB = %.2f x file size\n", peakMegabytes(),
                peakMegabytes() / fileMB);
    std::fflush(stdout);
    double pythonProcessor = 0;
    if (const std::optional<double> python = pythonSeconds(
            QStringLiteral(NORVA_BENCH_DIR "/csv_compare.py"), path, &pythonProcessor)) {
        std::printf("yardstick: Python's csv lists, the file read, decoded and parsed by "
                    "csv.reader into a list of rows, %.3f s\n",
                    *python);
        std::printf("python csv lists / ours, file to rows held = %.2f; python csv lists / "
                    "ours, whole import = %.2f; processor python / ours (whole import) = %.2f\n",
                    *python / toRows, *python / wholeSeconds, pythonProcessor / wholeProcessor);
    } else {
        std::printf("python csv: could not run\n");
    }
    // pandas, where a python3 has it: the path's first, else the system's.
    for (const char* interpreter : {"python3", "/usr/bin/python3"}) {
        double pandasProcessor = 0;
        if (const std::optional<double> pandas =
                pythonSeconds(QStringLiteral(NORVA_BENCH_DIR "/pandas_compare.py"), path,
                              &pandasProcessor, QString::fromLatin1(interpreter))) {
            std::printf("pandas / ours (whole import) = %.2f; processor pandas / ours = %.2f\n",
                        *pandas / wholeSeconds, pandasProcessor / wholeProcessor);
            return 0;
        }
    }
    std::printf("pandas: could not run\n");
    return 0;
}

// Pins the process to the first four cores it may use and keeps them busy with four more
// processes, pinned alike, spinning until the measurement ends; Python, started later,
// shares the cores too.
int measureCrowded(const QString& path)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 1;
    cpu_set_t four;
    CPU_ZERO(&four);
    QStringList cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 4; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &four);
            cores.append(QString::number(cpu));
        }
    }
    if (sched_setaffinity(0, sizeof(four), &four) != 0)
        return 1;
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int count = 0; count < 4; ++count) {
        auto spinner = std::make_unique<QProcess>();
        spinner->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                                  QStringLiteral("while :; do :; done")});
        if (!spinner->waitForStarted())
            return 1;
        busy.push_back(std::move(spinner));
    }
    std::printf("on cores %s beside %zu busy processes\n", qPrintable(cores.join(u',')),
                busy.size());
    const int result = measure(path);
    for (const std::unique_ptr<QProcess>& spinner : busy) {
        spinner->kill();
        spinner->waitForFinished();
    }
    return result;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--generate" && argc == 3)
        return generate(QString::fromLocal8Bit(argv[2]), RowCount, 40);
    if (mode == "--generate-large" && argc == 3)
        return generate(QString::fromLocal8Bit(argv[2]), LargeRowCount, 8);
    if (mode == "--measure-window" && argc == 3)
        return measureWindow(QString::fromLocal8Bit(argv[2]));
    if (mode == "--record-bytes")
        return measureRecordBytes();
    if (mode == "--measure" && argc == 3)
        return measure(QString::fromLocal8Bit(argv[2]));
    if (mode == "--measure-crowded" && argc == 3)
        return measureCrowded(QString::fromLocal8Bit(argv[2]));
    return runRegisteredBenchmarks(argc, argv);
}
