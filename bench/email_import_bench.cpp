// E-mail import of a large mailbox file and of a large mail folder into a new datafile,
// headless, beside Python's mailbox module reading the same mailbox.
//   email_import_bench [benchmark options]   one message made a record, plain and rich
//   email_import_bench --measure             generates both, times each import once
//   email_import_bench --measure-mailbox     the mailbox only

#include "BenchMain.h"
#include "DatafileDocument.h"
#include "DocumentOnlyWindow.h"
#include "EmailMessage.h"
#include "EmailTextReader.h"
#include "FeatureContext.h"
#include "ImportEmailSheetController.h"
#include "ImportRecordSink.h"
#include "Mailbox.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

namespace {

constexpr int MessageCount = 20'000;
// Format codes handed to createRecordFromMessage and convertEmailFile: the mailbox paths use this
// one, and the folder of .emlx files uses AppleMail.
constexpr int Mozilla = 6;
constexpr int AppleMail = 2;

// Wall time since timer.start(), in seconds, taken from nanoseconds so that short runs keep their
// precision.
double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Appends space-separated words from the pool until at least `bytes` bytes are in, so the result
// can run over by one word. Once a line passes 66 columns it adds "=\n", a quoted-printable soft
// line break, which keeps the encoded lines short.
QByteArray words(QRandomGenerator& random, int bytes)
{
    static const char* const pool[] = {"caf=C3=A9", "meeting", "tomorrow", "report",
                                       "the",       "numbers", "quarter",  "=E2=80=9Cok=E2=80=9D",
                                       "and",       "please"};
    QByteArray text;
    int column = 0;
    while (text.size() < bytes) {
        // bounded(10) matches the pool's ten entries, so the pool and this bound must change
        // together.
        const char* word = pool[random.bounded(10)];
        text.append(word).append(' ');
        column += int(qstrlen(word)) + 1;
        if (column > 66) {
            text.append("=\n");
            column = 0;
        }
    }
    return text;
}

// HTML as mail programs write it: paragraphs with bold, italic and links, and a list.
QByteArray richHtml(QRandomGenerator& random, int bytes)
{
    QByteArray html = "<html><head><style>p { margin: 0 }</style></head><body>\n";
    int item = 0;
    // Each pass appends one random block, so the HTML can exceed `bytes` by up to one block plus
    // the closing tags.
    while (html.size() < bytes) {
        switch (random.bounded(4)) {
        case 0:
            html += "<p><b>" + words(random, 40) + "</b>" + words(random, 300) + "</p>\n";
            break;
        case 1:
            // The item counter makes each link's href differ; "=3D" is the quoted-printable form
            // of "=", because the part is declared quoted-printable.
            html += "<p>" + words(random, 200) + "<i>" + words(random, 60) +
                    "</i> <a href=3D\"https://example.com/" + QByteArray::number(item++) + "\">" +
                    words(random, 20) + "</a></p>\n";
            break;
        case 2:
            html +=
                "<ul><li>" + words(random, 80) + "</li><li>" + words(random, 80) + "</li></ul>\n";
            break;
        default:
            html += "<p><font color=3D\"#336699\">" + words(random, 250) + "</font></p>\n";
            break;
        }
    }
    return html + "</body></html>";
}

// About 5.4 KB a message: a plain and an HTML part, quoted-printable.
QByteArray generateMessage(QRandomGenerator& random, int index)
{
    // The boundary is unique to the message through its index, and the Date's day cycles through 1
    // to 28, so index 30 gives day 3.
    const QByteArray boundary = "b" + QByteArray::number(index);
    return "Subject: Message " + QByteArray::number(index) + "\nDate: Tue, " +
           QByteArray::number(1 + index % 28) +
           " Mar 2026 10:00:00 +0100\nFrom: Ann <ann@example.com>\n"
           "To: bo@example.com\nMessage-ID: <" +
           QByteArray::number(index) +
           "@example.com>\nMIME-Version: 1.0\n"
           "Content-Type: multipart/alternative; boundary=\"" +
           boundary + "\"\n\n--" + boundary +
           "\nContent-Type: text/plain; charset=\"UTF-8\"\n"
           "Content-Transfer-Encoding: quoted-printable\n\n" +
           words(random, 2100) + "\n--" + boundary +
           "\nContent-Type: text/html; charset=\"UTF-8\"\n"
           "Content-Transfer-Encoding: quoted-printable\n\n" +
           richHtml(random, 2700) + "\n--" + boundary + "--\n";
}

QByteArray generateMailbox(int count)
{
    // A fixed seed makes every run generate the same mailbox. BM_ParseMessage seeds 61 too, so its
    // message is this mailbox's first one.
    QRandomGenerator random(61);
    QByteArray mailbox;
    mailbox.reserve(qsizetype(count) * 5500);
    for (int index = 0; index < count; ++index)
        mailbox += "From - Tue Mar  3 10:00:00 2026\n" + generateMessage(random, index) + "\n";
    return mailbox;
}

// Members are built in declaration order: the window takes the document and the context takes the
// window, so reordering them would hand over unbuilt objects. The fields are set in the
// constructor, before any import reaches the datafile.
struct NewDatafile {
    NewDatafile()
    {
        QStringList names;
        for (const QString& name : EmailMessage::fieldNames())
            names.append(name);
        document.datafileSettings()->setFields(DatafileDocument::arrayForFieldNames(names));
    }
    DatafileDocument document;
    DocumentOnlyWindow window{document};
    FeatureContext context{window};
};

// One message made a record: its plain part kept, then its HTML as rich text.
void BM_ParseMessage(benchmark::State& state)
{
    QRandomGenerator random(61);
    const QByteArray message = "x\n" + generateMessage(random, 0);
    // Arg(1) keeps only the plain part; Arg(0) also turns the HTML part into rich text.
    const bool textOnly = state.range(0) != 0;
    EmailTextReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportEmailSheetController::recordFor(
            EmailMessage::createRecordFromMessage(message, message.size(), Mozilla, QString(),
                                                  textOnly),
            textOnly, reader));
    // Counting the message's bytes each iteration lets the report show throughput in bytes per
    // second.
    state.SetBytesProcessed(state.iterations() * message.size());
}
BENCHMARK(BM_ParseMessage)->Arg(1)->Arg(0);

// CPU time of all the process's threads together, so dividing it by wall time gives the average
// number of busy cores.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The import's seconds; `cores` how many it kept busy on average, which falls short of the
// machine's on a loaded one.
double importMailbox(const QByteArray& mailbox, bool textOnly, qint64& added, double& cores)
{
    // Each call gets a new, empty datafile, so the plain run and the rich run start alike. Both
    // clocks start after the datafile is built, so its setup is not counted.
    NewDatafile datafile;
    QElapsedTimer timer;
    const double processorStart = processorSeconds();
    timer.start();
    added = ImportEmailSheetController::convertEmailFile(mailbox, Mozilla, textOnly, false,
                                                         datafile.context, {});
    const double seconds = secondsSince(timer);
    // For example, 12 s of processor time over 3 s elapsed gives 4.0 cores.
    cores = (processorSeconds() - processorStart) / seconds;
    return seconds;
}

// What the folder import does, on one thread: the list, then each file read, parsed and
// made a record, the records added in batches.
double importFolder(const QString& folder, bool textOnly, qint64& added)
{
    NewDatafile datafile;
    QElapsedTimer timer;
    timer.start();
    added = 0;
    QList<ImportRecordSink::Record> pending;
    // The records gathered in `pending` reach the datafile only through additions.insert.
    ImportRecordSink::Additions additions(datafile.context);
    QElapsedTimer sinceAdded;
    sinceAdded.start();
    EmailTextReader reader;
    for (const QString& path : MailFolder::buildLionEmailFileArray(folder)) {
        std::optional<QByteArray> bytes = MailFolder::readMessageFile(path);
        // Files that cannot be read are skipped and not counted in `added`.
        if (!bytes)
            continue;
        // The record is made from the bytes up to emlxMessageEnd. The bytes are moved in, so
        // *bytes is not used afterwards.
        const qsizetype end = MailFolder::emlxMessageEnd(*bytes);
        const EmailMessage::Content content = EmailMessage::createRecordFromMessage(
            std::move(*bytes), end, AppleMail, QFileInfo(path).fileName(), textOnly);
        pending.append(ImportEmailSheetController::recordFor(content, textOnly, reader));
        // As the import's main thread adds them: what arrived in a tenth of a second.
        if (sinceAdded.elapsed() >= 100) {
            // std::exchange hands the batch over and leaves `pending` empty for the next tenth of
            // a second, and the timer then restarts.
            additions.insert(std::exchange(pending, {}));
            sinceAdded.start();
        }
        ++added;
    }
    // The last insert takes whatever arrived since the previous batch, even if that is nothing.
    additions.insert(std::move(pending));
    return secondsSince(timer);
}

int measure(bool withFolder)
{
    // Everything is written under a temporary directory that goes away on return. A file that
    // cannot be written returns 1.
    QTemporaryDir dir;
    const QByteArray mailbox = generateMailbox(MessageCount);
    const QString mailboxPath = dir.filePath("generated.mbox");
    {
        QFile file(mailboxPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(mailbox) < 0)
            return 1;
    }
    const double mailboxMB = double(mailbox.size()) / 1e6;
    qint64 added = 0;
    double cores = 0;
    // The plain import runs first; each call overwrites `added` and `cores`.
    const double textOnly = importMailbox(mailbox, true, added, cores);
    std::printf("mailbox %.1f MB, %lld messages: plain text %.3f s (%.1f MB/s, %.1f cores)\n",
                mailboxMB, qlonglong(added), textOnly, mailboxMB / textOnly, cores);
    const double rich = importMailbox(mailbox, false, added, cores);
    std::printf("  rich text from HTML %.3f s (%.1f cores)\n", rich, cores);
    std::fflush(stdout);
    // pythonSeconds gets the script and the written mailbox's path. When it yields nothing, no
    // ratios are printed.
    if (const std::optional<double> python =
            pythonSeconds(QStringLiteral(NORVA_BENCH_DIR "/email_compare.py"), mailboxPath))
        std::printf("python mailbox %.3f s; python / ours (plain text) = %.2f, python / ours "
                    "(rich) = %.2f\n",
                    *python, *python / textOnly, *python / rich);
    else
        std::printf("python mailbox: could not run\n");
    if (!withFolder) {
        std::printf("peak RSS %.1f MB\n", peakRssMB());
        return 0;
    }

    const QString folder = dir.filePath("Mail");
    // Seed 62 gives the folder's messages text different from the mailbox's.
    QRandomGenerator random(62);
    for (int index = 0; index < MessageCount; ++index) {
        // index % 20 spreads the messages over Box0 to Box19, so message 45 goes to Box5. mkpath
        // runs only for indices 0 to 19, which are exactly the first message of each box.
        const QString sub = QStringLiteral("%1/Box%2.mbox/Messages").arg(folder).arg(index % 20);
        if (index < 20)
            QDir().mkpath(sub);
        const QByteArray message = generateMessage(random, index);
        QFile file(QStringLiteral("%1/%2.emlx").arg(sub).arg(index));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // Each file holds the message's byte count on its own line, then the message, then a
        // "<plist/>" trailer, which importFolder cuts off with emlxMessageEnd.
        file.write(QByteArray::number(message.size()) + "\n" + message + "<plist/>\n");
    }
    const double folderText = importFolder(folder, true, added);
    std::printf("folder of %lld emlx files: plain text %.3f s\n", qlonglong(added), folderText);
    const double folderRich = importFolder(folder, false, added);
    std::printf("  rich text from HTML %.3f s\n", folderRich);
    std::printf("peak RSS %.1f MB\n", peakRssMB());
    return 0;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    // With no arguments the mode is empty and the registered benchmarks run. "--measure" includes
    // the folder, while "--measure-mailbox" stops after the mailbox.
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--measure" || mode == "--measure-mailbox")
        return measure(mode == "--measure");
    return runRegisteredBenchmarks(argc, argv);
}
