// The imports of many small pieces into a new datafile: a folder of 10,000 small text
// files, and an HTML bookmark file of 100,000 bookmarks, each read, walked and added
// through the record sink; and an RTF file of styled entries cut at a delimiter, each
// entry its own rich text.
//   text_import_bench [benchmark options]
//   text_import_bench --generate tab|custom|bookmarks OUT MB   a file of about that size
//   text_import_bench --measure tab|custom|bookmarks FILE      the file read and parsed on a
//                                                              worker and added, as the window
//                                                              does it: the peak memory

#include "BenchMain.h"
#include "BookmarksReader.h"
#include "CustomDelimitedCutter.h"
#include "DatafileDocument.h"
#include "DocumentOnlyWindow.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "RichText.h"
#include "RichTextPieces.h"
#include "TabDelimitedRecordReader.h"
#include "TextFileDecoding.h"
#include "TextFilesFolder.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

namespace {

// A new datafile of the fields named, headless, as the sink fills one.
struct NewDatafile {
    explicit NewDatafile(const QStringList& names)
    {
        document.datafileSettings()->setFields(DatafileDocument::arrayForFieldNames(names));
    }
    DatafileDocument document;
    DocumentOnlyWindow window{document};
    FeatureContext context{window};
};

// A folder of that many notes of a few lines each, every tenth one rich text.
std::unique_ptr<QTemporaryDir> makeFolder(int files)
{
    auto folder = std::make_unique<QTemporaryDir>();
    for (int i = 0; i < files; ++i) {
        const bool rich = i % 10 == 0;
        QFile file(folder->filePath(QStringLiteral("note %1.%2").arg(i).arg(rich ? "rtf" : "txt")));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        const QByteArray body = "Call back about order " + QByteArray::number(i) +
                                "\nabout the delivery on Tuesday\nand the invoice.\n";
        file.write(rich ? "{\\rtf1\\ansi {\\b Note}\\par " + body + "}" : body);
    }
    return folder;
}

void BM_ImportFolderOfTextFiles(benchmark::State& state)
{
    const std::unique_ptr<QTemporaryDir> folder = makeFolder(int(state.range(0)));
    if (!folder) {
        state.SkipWithError("cannot write the folder");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto datafile = std::make_unique<NewDatafile>(QStringList{QStringLiteral("File Name")});
        state.ResumeTiming();
        QList<ImportRecordSink::Record> records;
        for (TextFilesFolder::TextFile& file : TextFilesFolder::read(folder->path()).files)
            records.append({{std::move(file.name)}, std::move(file.text), std::move(file.rtfd)});
        benchmark::DoNotOptimize(ImportRecordSink::add(datafile->context, records, {}));
        state.PauseTiming();
        datafile.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(state.range(0));
}
BENCHMARK(BM_ImportFolderOfTextFiles)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// An RTF file of that many entries, each a bold title line and a line with an italic word,
// ended by "%%" on a line of its own: some 62 bytes an entry, 125 KB for 2,000.
QByteArray styledEntries(int entries)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman "
                     "Times;}\n{\\colortbl;\\red255\\green0\\blue0;}\n\\f0\\fs24 ";
    for (int i = 0; i < entries; ++i)
        rtf += "{\\b Entry " + QByteArray::number(i) + "}\\\n{\\f1 call back} on {\\i Tuesday} about it\\\n%%\\\n";
    return rtf + "}";
}

// The custom-delimited import of a rich-text file once the user said OK: the file's text
// cut at the delimiter, each piece's rich text made, and the records added.
void BM_CustomDelimitedRichText(benchmark::State& state)
{
    const QByteArray rtf = styledEntries(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto datafile = std::make_unique<NewDatafile>(QStringList{QStringLiteral("Notes")});
        const RichTextResult read = RichText::fromRtf(rtf);
        const QString text = RichText::plainText(*read.document);
        state.ResumeTiming();
        const RichTextPieces rich(*read.document);
        QList<ImportRecordSink::Record> records;
        for (const CustomDelimitedCutter::Piece& piece :
             CustomDelimitedCutter::pieces(text, QStringLiteral("%%")))
            records.append({{}, text.mid(piece.start, piece.length),
                            rich.rtfd(piece.start, piece.length)});
        benchmark::DoNotOptimize(ImportRecordSink::add(datafile->context, records, {}));
        state.PauseTiming();
        datafile.reset();
        state.ResumeTiming();
    }
    state.counters["file KB"] = double(rtf.size()) / 1000.0;
}
BENCHMARK(BM_CustomDelimitedRichText)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// An export of that many bookmarks, ten to a folder, a folder in every tenth folder.
QString bookmarksFile(int bookmarks)
{
    QString html = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
        "<DL><p>\n");
    html.reserve(qsizetype(bookmarks) * 110);
    for (int i = 0; i < bookmarks; ++i) {
        if (i % 10 == 0)
            html +=
                QStringLiteral("<DT><H3 ADD_DATE=\"1700000000\">Folder %1</H3>\n<DL><p>\n").arg(i);
        html += QStringLiteral("<DT><A HREF=\"https://example.org/page?id=%1&amp;ref=bench\" "
                               "ADD_DATE=\"1700000000\">Page %1 &amp; more</A>\n")
                    .arg(i);
        if (i % 10 == 9 && i % 100 != 99)
            html += QStringLiteral("</DL><p>\n");
        if (i % 100 == 99)
            html += QStringLiteral("</DL><p>\n</DL><p>\n");
    }
    return html + QStringLiteral("</DL><p>\n");
}

void BM_ImportHtmlBookmarks(benchmark::State& state)
{
    const QString html = bookmarksFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto datafile = std::make_unique<NewDatafile>(QStringList{
            QStringLiteral("Category"), QStringLiteral("Title"), QStringLiteral("URL")});
        state.ResumeTiming();
        QList<ImportRecordSink::Record> records;
        for (const BookmarksReader::Bookmark& bookmark : BookmarksReader::importHtmlBookmarks(html))
            records.append(
                {{bookmark.category.value_or(QString()), bookmark.title, bookmark.url}, {}, {}});
        benchmark::DoNotOptimize(ImportRecordSink::add(datafile->context, records, {}));
        state.PauseTiming();
        datafile.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_ImportHtmlBookmarks)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rows of ten values of a word or two, tab-separated; pieces of a few lines, each
// ended by "%%"; or bookmarks as above.
QByteArray generated(const std::string_view kind, qsizetype bytes)
{
    static const char* const words[] = {"alpha",   "bravo", "charlie", "delta", "echo",
                                        "foxtrot", "golf",  "hotel",   "india", "juliet"};
    QRandomGenerator random(58);
    QByteArray text;
    text.reserve(bytes + 1024);
    if (kind == "bookmarks")
        return bookmarksFile(int(bytes / 110)).toUtf8();
    while (text.size() < bytes) {
        if (kind == "tab") {
            for (int column = 0; column < 10; ++column) {
                if (column > 0)
                    text.append('\t');
                text.append(words[random.bounded(10)]);
                if (random.bounded(2) == 0)
                    text.append(' ').append(words[random.bounded(10)]);
            }
            text.append('\n');
        } else {
            for (int line = 0; line < 3; ++line) {
                for (int word = 0; word < 8; ++word)
                    text.append(words[random.bounded(10)]).append(' ');
                text.append('\n');
            }
            text.append("%%");
        }
    }
    return text;
}

// The file read and decoded on a worker, as the import's open does.
QString readText(const QString& path)
{
    QString text;
    ImportFileWork::run(QStringLiteral("Reading..."), [&] {
        ImportFileWork::Read read = ImportFileWork::readFile(path);
        text = TextFileDecoding::decode(read.bytes).value_or(QString());
    });
    return text;
}

// The records made on a worker, as each import's sheet makes them once the user said OK.
QList<ImportRecordSink::Record> parsed(const std::string_view kind, QString& text)
{
    QList<ImportRecordSink::Record> records;
    ImportFileWork::run(QStringLiteral("Importing..."), [&] {
        if (kind == "tab") {
            TabDelimitedRecordReader::Result read =
                TabDelimitedRecordReader::convertTabDelimitedFile(
                    text, TabDelimitedRecordReader::incomingFieldCount(text), false);
            text = QString();
            records.reserve(read.records.size());
            for (QStringList& values : read.records)
                records.append({std::move(values), std::nullopt, {}});
        } else if (kind == "custom") {
            for (const CustomDelimitedCutter::Piece& piece :
                 CustomDelimitedCutter::pieces(text, QStringLiteral("%%")))
                records.append({{}, text.mid(piece.start, piece.length), {}});
            text = QString();
        } else {
            const QList<BookmarksReader::Bookmark> found =
                BookmarksReader::htmlBookmarks(text, BookmarksReader::htmlKind(text));
            text = QString();
            records.reserve(found.size());
            for (const BookmarksReader::Bookmark& bookmark : found)
                records.append(
                    {{bookmark.category.value_or(QString()), bookmark.title, bookmark.url},
                     {},
                     {}});
        }
    });
    return records;
}

int measure(const std::string_view kind, const QString& path)
{
    const double fileMB = double(QFileInfo(path).size()) / 1e6;
    QString text = readText(path);
    if (text.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QStringList names = kind == "tab"
                                  ? TabDelimitedRecordReader::firstLinePieces(text)
                                  : QStringList{QStringLiteral("Category"), QStringLiteral("Title"),
                                                QStringLiteral("URL")};
    NewDatafile datafile(names);
    const double readMB = peakRssMB();
    QList<ImportRecordSink::Record> records = parsed(kind, text);
    const double parsedMB = peakRssMB();
    // As the sheets hand them over: a slice at a time, each slice's lists released.
    const qint64 added =
        ImportRecordSink::add(datafile.context, records.size(),
                              [&](qsizetype begin, qsizetype end) {
                                  QList<ImportRecordSink::Record> slice;
                                  slice.reserve(end - begin);
                                  for (qsizetype index = begin; index < end; ++index)
                                      slice.append(std::exchange(records[index], {}));
                                  return slice;
                              },
                              {});
    records = {};
    std::printf("%.1f MB, %lld records; peak RSS after reading %.1f MB, parsing %.1f MB, adding "
                "%.1f MB = %.2f x file size\n",
                fileMB, qlonglong(added), readMB, parsedMB, peakRssMB(), peakRssMB() / fileMB);
    return 0;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--generate" && argc == 5) {
        QFile out(QString::fromLocal8Bit(argv[3]));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(generated(argv[2], qsizetype(std::atof(argv[4]) * 1e6))) < 0)
            return 1;
        return 0;
    }
    if (mode == "--measure" && argc == 4)
        return measure(argv[2], QString::fromLocal8Bit(argv[3]));
    return runRegisteredBenchmarks(argc, argv);
}
