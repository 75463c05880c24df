// The shapes that once held the editor window: a datafile of 300,000 fields opened into
// its window, a record whose text is one paragraph of 320 KB holding over 20,000 "@" shown with
// its links made, a record with a field of 20 MB shown in both views and its cell editor opened,
// and a mail message of 113 MB as a record's text, stored plain and as rich text. Each is the
// time until the window has painted, and then the longest the window stays deaf while the rest
// is done in the background; a user should wait under 100 ms for any record to show. A message
// loading on a worker thread also says when its whole text was in, and how long the turn that took
// it in was.
//
//   huge_inputs_bench [FIELDS [MESSAGE_MB [FIELD_MB [SHAPES [MAILBOX_MB]]]]]
//                                  (300,000, 113, 20, 1,000,000 and 1024 when not given; 0
//                                  skips; MESSAGE_MB and MAILBOX_MB may be fractions)
//
// The last two open a label template of SHAPES rectangles and import a mailbox of one
// message of MAILBOX_MB with no line end into a new datafile, through the program as main()
// assembles it; for them the window's wait is the longest the event loop went without
// turning, the import's own turns of the loop included.
//
// Before and after a template was read on a worker and a design of more than 1,000 graphics
// refused with its count, and a text's stretches going in on the worker were cut between words
// when its line had no end (the window had waited for the whole line whenever the record was
// left or shown again), the imported mailbox written on the imports' worker, its message's
// stray controls left out where it was made and its lines counted once, eight characters a
// step (FIELDS 0 MESSAGE_MB 0 FIELD_MB 0, one run each, pinned to four cores of a machine
// shared with other builds, load 23 to 25: times are three to four times what the work takes):
//   1,000,000 rectangles (271 MB)      open in 134 s, the window waiting 112 s, peak 3.7 GB
//                                      -> refused in 2-5 s, the window waiting 40-133 ms,
//                                         peak 0.7 GB
//   one message of 1 GB, no line end   imported in 33.5 s, the window waiting 19.0 s, peak
//                                      5.2 GB -> imported in 30-62 s, the window waiting
//                                      1.6-2.3 s (counting the lines before the start is
//                                      shown, and the import's last steps), peak 5.2 GB
// and after a long text's lines were counted on a worker, the record shown again as the import
// ends went on going in (it had started anew, the window waiting for the stretch under way),
// and the message was read where it lies in the mailbox (three pairs run alternately, load 6
// to 11):
//   one message of 1 GB, no line end   imported in 16.3-19.4 s, the window waiting 352-615 ms,
//                                      peak 5176 MB -> 14.1-19.0 s, 73-383 ms, peak
//                                      3461-3668 MB
//   1,000,000 rectangles (271 MB)      27-34 ms -> 28-33 ms, peak 704-712 MB both
// and after a text holding a paragraph longer than Qt lays out in about a quarter second
// (256 K characters) showed its start alone, never made into a document, the wait going on
// until the record's text was as far in as it would be (FIELDS 0 MESSAGE_MB 0 FIELD_MB 0
// SHAPES 0, the old build against the new alternately on four cores, load 8.1 to 9.0):
//   one message of 4 MB, no line end   the window waiting 60-76 ms -> 56-75 ms while imported,
//                                      then 1802-1983 ms (the whole text taken in and laid
//                                      out) -> 2-21 ms, peak 232-233 MB -> 72 MB
//   one message of 16 MB               73-79 ms -> 97-98 ms, then 8176-8294 ms -> 2-21 ms,
//                                      peak 742-743 MB -> 108-109 MB
//   one message of 1 GB (new only: the old layout of it needs tens of GB)
//                                      imported in 14.2-14.6 s, the window waiting 81-169 ms,
//                                      then 2-6 ms, peak 3131 MB
//   320 KB paragraph shown             141 ms -> 35 ms (its start, one run each)
//
// Beside the times, the memory: what the program held before each, the most it held while
// it was done and what it held after, the allocator's free pages given back.
//
// Before and after a long text's links and spelling were found a stretch a turn, an unchanged
// text was no longer stored back and long texts were laid out without shaping (FIELDS 0, three
// pairs run alternately on a shared machine, load 9.5 to 13.9):
//   320 KB paragraph shown                 206-267 ms  ->  128-184 ms
//   20 MB field's cell editor opened       9.8-14.2 s  ->  6.6-10.6 s
//     and once the value goes in as the editor is shown (two more pairs, load 15.8 to 16.2):
//                                          10.9-12.9 s ->  3.9-4.2 s (one layout of the whole
//                                                          value, all of Qt's)
//   113 MB message shown                   15.0-16.2 s ->  10.6-15.8 s (most of it the text going
//                                                          into the document)
//   113 MB message left for another        3.9-5.5 s   ->  0.25-0.47 s
//   longest turn while the rest is done    283-373 ms  ->  275-480 ms
//
// Before and after a long text went into a document of its own on a worker thread, to take
// the place of its start once in (FIELDS 0 MESSAGE_MB 60, three pairs run alternately on a
// shared machine, load 2.1 to 2.3):
//   60 MB message shown                    5376-5473 ms -> 14-17 ms (its start; the whole
//                                                          text in 3.9-4.6 s more, taken in
//                                                          a turn of 37-44 ms)
//   longest turn while the rest is done    282-375 ms  ->  149-177 ms
//   60 MB message left for another         108-128 ms  ->  109-122 ms
//   1 MB message shown (two pairs, load 2.9 to 3.4)
//                                          148-154 ms  ->  15 ms (the whole text in 4 ms more)
// A text of up to 512 K characters still loads at once: 40 ms for 256 K, 52 ms for 512 K.
// A message of 113 MB was taller than Qt lays out a step a turn (its lengths are fixed-point
// numbers of 2^25 pixels at most), and went in at once, in 10.5-10.6 s.
//
// Before and after a long rich text was read on a worker thread, its plain string's start
// shown meanwhile, and a short one went in laid out as far as it is shown (FIELDS 0, the
// message stored as rich text, two pairs run alternately on a shared machine, load 1.8 to
// 2.3):
//   40 MB message shown                    not within 4 minutes (nor 14 in a first run)
//                                                      ->  11 ms (the whole text in 5.9-6.1 s
//                                                          more, taken in a turn of 65-68 ms)
//   8 MB message shown                     5715-5733 ms -> 10-16 ms (whole in 1.0 s more)
//   0.45 MB message shown                  274-277 ms  ->  10 ms
//   8 MB message left while being read     19-21 ms    ->  8-17 ms
// A rich text of up to 128 K characters still goes in at once: 100 K took 79 ms before, and
// 33 ms laid out as far as it is shown (one run each).
//
// Before and after a text too tall for Qt's layout at the scale in force had the scale lowered
// to the largest step within reach, instead of going in at once (FIELDS 0 MESSAGE_MB 113, the
// old build's figures from three runs of this sitting, the new one's from two, load 2.1 to
// 3.2; the old build never showed the message stored as rich text: one run was stopped after
// 54 minutes):
//   113 MB message shown (at 75%)          10.3-11.6 s ->  177-192 ms (the whole text in 7.9-10.0 s
//                                                          more, taken in a turn of 75-107 ms)
//   longest turn while the rest is done    83-247 ms   ->  339-371 ms
//   113 MB message as rich text shown      never       ->  174-185 ms (the whole in 18.6-25.6 s
//                                                          more, taken in a turn of 194-284 ms)
//
// Before and after a long paragraph was laid out with the scroll bar it needs already shown
// (once, not three times), a long text's lines were counted in parts side by side, and the
// spelling check stopped copying the whole text a stretch (FIELDS 0 MESSAGE_MB 113, the old
// build against the new alternately, two pairs, load 1.0 to 1.9):
//   320 KB paragraph shown                 106-171 ms  ->  63-78 ms (eight pairs; one new run
//                                                          of eight took 117 ms)
//   113 MB message shown                   159-172 ms  ->  32-50 ms
//   longest turn while the rest is done    299-322 ms  ->  155-163 ms (the whole text in the
//                                                          same 7.8-8.5 s)
//   113 MB message as rich text shown      140-153 ms  ->  37-40 ms
//   longest turn while the rest is done    326-371 ms  ->  188-193 ms
// Unchanged: the 20 MB field's cell editor opens in 3.3-3.6 s (Qt lays the one paragraph out
// whole, and again to place the caret), and leaving the message for another record takes
// 190-230 ms (Qt frees the layout of each of its 1.5 million paragraphs).
//
// Before and after the spelling check read the text where it is, a stretch at a time, instead
// of holding a copy of it, and each part's window went before the next part began (FIELDS 0
// MESSAGE_MB 113 FIELD_MB 0, the old build against the new alternately, two pairs, load 7 to
// 11; memory in MB, 506-507 held before the plain message, 747-748 before the rich one):
//   113 MB message shown: peak           1938-1941   ->  1700
//     held once the whole text is in     1867-1868   ->  1645 (showing it adds 1.36 GB -> 1.14)
//   longest turn while the rest is done  219-269 ms  ->  150-151 ms
//   113 MB message as rich text: peak    2143        ->  1961
//     held once the whole text is in     2101        ->  1878
//   longest turn while the rest is done  248-255 ms  ->  138-152 ms
// The whole run with the fields of 20 MB (FIELDS 0 MESSAGE_MB 113), the main build's benchmark
// against this one, one run each: at most 4.71 GB held -> 1.92 GB. Most of that difference was
// this benchmark's own: the windows of the parts before were never deleted (no event loop
// turned for their deferred deletion), so the message's parts began 1.9-2.4 GB higher.
// What the plain message holds once shown, at 113 MB (heaptrack, and the allocator's count for
// what Qt allocates with new): the record's string 237 MB, the document's copy of it 268 MB
// (grown by doubling), the document's fragments and paragraphs 134 MB each, the lines laid out
// 95 MB, the misspelled words 20 MB, and some 0.6 GB more that Qt allocates for each of the
// 1.5 million paragraphs it lays out. The 20 MB field's cell editor holds 0.8-1.0 GB: Qt
// shapes its one paragraph whole.
#include "ActionBinding.h"
#include "ApplicationAssembly.h"
#include "ApplicationMenus.h"
#include "BasicViewModel.h"
#include "BenchMain.h"
#include "DatafileDocument.h"
#include "Document.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowOpening.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "ImportEmailSheetController.h"
#include "LinkFinder.h"
#include "MainController.h"
#include "PropertyList.h"
#include "RXTableView.h"
#include "RichText.h"
#include "SafeFileWriter.h"
#include "ScriptedPresenter.h"
#include "StartWindow.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

QString identifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Fields of their own names and widths; each record with its field values and text.
PlistValue datafile(int fieldCount, const QList<std::pair<QStringList, QString>>& records,
                    const QString& mode)
{
    PlistArray fields;
    QStringList identifiers;
    for (int i = 0; i < fieldCount; ++i) {
        identifiers.append(identifier());
        fields.append(PlistDictionary{{"Identifier", identifiers.last()},
                                      {"Name", QStringLiteral("Column %1").arg(i + 1)},
                                      {"Width", 60.0 + i % 90},
                                      {"Show", true}});
    }
    PlistDictionary recordsByIdentifier;
    PlistArray catalog;
    for (const auto& [values, text] : records) {
        PlistDictionary fieldValues;
        for (qsizetype i = 0; i < values.size() && i < identifiers.size(); ++i)
            fieldValues.insert(identifiers.at(i), values.at(i));
        const QString id = identifier();
        recordsByIdentifier.insert(
            id, PlistDictionary{{"Identifier", id}, {"Fields", fieldValues}, {"TextString", text}});
        catalog.append(PlistDictionary{
            {"Identifier", id}, {"CurrentlySelected", true}, {"PreviouslySelected", true}});
    }
    return PlistDictionary{{"Settings", PlistDictionary{{"DataFormat", 1},
                                                        {"Fields", fields},
                                                        {"EditorMode", mode},
                                                        {"AutomaticallyEnableLinks", true}}},
                           {"Records", recordsByIdentifier},
                           {"Catalog", catalog}};
}

bool write(const QString& path, const PlistValue& value)
{
    return SafeFileWriter::write(path,
                                 [&](QIODevice& device) {
                                     return writePropertyList(value, device, PlistFormat::Xml);
                                 })
        .ok;
}

double millisecondsOf(const std::function<void()>& work, QWidget* window)
{
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    window->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The event loop turned until it has had nothing to do for a while: the longest turn, in ms,
// is how long the window stayed deaf to the user; `busy`, when given, is how long, in ms, the
// loop found work to do in the background.
double longestTurnUntilIdle(double* busy = nullptr, const FreeformTextView* loading = nullptr,
                            double* loaded = nullptr, double* swapped = nullptr)
{
    double longest = 0;
    QElapsedTimer idle;
    idle.start();
    QElapsedTimer all;
    all.start();
    // A text loading on a worker leaves the loop idle until it is in.
    while (idle.elapsed() < 300 || (loading && loading->isLoading())) {
        const bool wasLoading = loading && loading->isLoading();
        QElapsedTimer turn;
        turn.start();
        const bool worked =
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        if (wasLoading && !loading->isLoading()) {
            if (loaded)
                *loaded = double(all.nsecsElapsed()) / 1e6;
            if (swapped)
                *swapped = double(turn.nsecsElapsed()) / 1e6;
        }
        if (worked && turn.elapsed() > 1) {
            idle.restart();
            if (busy)
                *busy = double(all.nsecsElapsed()) / 1e6;
        }
    }
    return longest;
}

// The window goes at once, not once an event loop would turn for it.
void close(DatafileDocument& document)
{
    document.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The memory around the steps that follow it: what the program held before, the most it
// held since, what it holds now; in mebibytes, what the allocator could give back given back.
class MemorySpan {
public:
    MemorySpan() : m_before(rssMB()) { resetPeakRss(); }
    QByteArray text() const
    {
        return QStringLiteral("memory %1 MB before, peak %2 MB, %3 MB after")
            .arg(m_before, 0, 'f', 0)
            .arg(peakRssMB(), 0, 'f', 0)
            .arg(rssMB(), 0, 'f', 0)
            .toUtf8();
    }

private:
    double m_before;
};

// Lines of a mail message: words, a few misspelled, and an attachment's base64.
QString mailMessage(qsizetype characters)
{
    const QStringList words = {QStringLiteral("the"),    QStringLiteral("meeting"),
                               QStringLiteral("agenda"), QStringLiteral("budgett"),
                               QStringLiteral("will"),   QStringLiteral("follow"),
                               QStringLiteral("soon"),   QStringLiteral("regards"),
                               QStringLiteral("teh"),    QStringLiteral("www.example.org")};
    QString text = QStringLiteral("From: ann@example.org\nSubject: Minutes\n\n");
    text.reserve(characters + 200);
    quint32 seed = 1;
    const QString base64 =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    while (text.size() < characters) {
        for (int line = 0; line < 50 && text.size() < characters; ++line) {
            for (int word = 0; word < 12; ++word) {
                seed = seed * 1103515245 + 12345;
                text += words.at((seed >> 16) % words.size());
                text += QLatin1Char(word == 11 ? '\n' : ' ');
            }
        }
        for (int line = 0; line < 200 && text.size() < characters; ++line) {
            for (int c = 0; c < 76; ++c) {
                seed = seed * 1103515245 + 12345;
                text += base64.at((seed >> 16) % 64);
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// The longest the event loop went without turning while `work` ran, nested loops included
// (an import turns the loop from within its own work): a timer due every turn notes when
// each turn came; in ms.
double longestWaitDuring(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    work();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return double(longest) / 1e6;
}

// A label template of that many small rectangles, as a user's drawing program might export
// one, written as text (282 bytes a rectangle).
bool writeShapesTemplate(const QString& path, qint64 shapes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
               "\"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
               "version=\"1.0\">\n<dict>\n\t<key>Design</key>\n\t<array>\n");
    QByteArray block;
    for (qint64 index = 0; index < shapes; ++index) {
        block += "\t\t<dict>\n\t\t\t<key>Bounds</key>\n\t\t\t<string>{{" +
                 QByteArray::number(index % 250) + ", " + QByteArray::number(index / 250 % 200) +
                 "}, {20, 10}}</string>\n\t\t\t<key>Class</key>\n\t\t\t<string>Rectangle</"
                 "string>\n\t\t\t<key>DrawsFill</key>\n\t\t\t<string>NO</string>\n\t\t\t<key>"
                 "DrawsStroke</key>\n\t\t\t<string>YES</string>\n\t\t\t<key>StrokeLineWidth</"
                 "key>\n\t\t\t<string>1.00</string>\n\t\t</dict>\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    file.write("\t</array>\n\t<key>Settings</key>\n\t<dict>\n\t\t<key>DataFormat</key>\n\t\t<"
               "integer>1</integer>\n\t\t<key>IsEnvelope</key>\n\t\t<false/>\n\t</dict>\n</"
               "dict>\n</plist>\n");
    return file.flush();
}

// A mailbox of one message whose body of that many bytes has no line end.
bool writeOneLineMailbox(const QString& path, qint64 bodyBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("From ann@example.org Mon Jan  5 10:00:00 2015\nFrom: ann@example.org\n"
               "Subject: One line\n\n");
    const QByteArray words = QByteArray("word ").repeated(1 << 18);
    for (qint64 written = 0; written < bodyBytes; written += words.size())
        file.write(words.first(std::min<qint64>(words.size(), bodyBytes - written)));
    return file.flush();
}

// The menu item that sends the action, in the window's menu bar.
QAction* menuItem(QWidget* window, const ActionBinding& binding, const QString& selector)
{
    const std::function<QAction*(const QList<QAction*>&)> find =
        [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* action : actions) {
            if (binding.selectorFor(action) == selector)
                return action;
            if (QMenu* menu = action->menu())
                if (QAction* found = find(menu->actions()))
                    return found;
        }
        return nullptr;
    };
    QMenuBar* bar = window->findChild<QMenuBar*>();
    return bar ? find(bar->actions()) : nullptr;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    ScriptedPresenter presenter;
    Presenter::setShared(&presenter);
    QTemporaryDir folder;
    UserDefaults defaults(folder.path());
    UserDefaults::setStandardUserDefaults(&defaults);
    const int fieldCount = argc > 1 ? std::atoi(argv[1]) : 300'000;
    const auto messageSize = qsizetype((argc > 2 ? std::atof(argv[2]) : 113) * 1024 * 1024);
    const auto fieldSize = qsizetype((argc > 3 ? std::atof(argv[3]) : 20) * 1024 * 1024);
    const qint64 shapeCount = argc > 4 ? std::atoll(argv[4]) : 1'000'000;
    const auto mailboxSize = qint64((argc > 5 ? std::atof(argv[5]) : 1024) * 1024 * 1024);

    if (fieldCount > 0) {
        const QString path = folder.filePath(QStringLiteral("Columns.nv3"));
        QStringList values;
        for (int i = 0; i < fieldCount; ++i)
            values.append(QString::number(i));
        if (!write(path,
                   datafile(fieldCount, {{values, QStringLiteral("one")}}, QStringLiteral("List"))))
            return 1;
        const MemorySpan memory;
        DatafileDocument document;
        EditorWindowOpeningTimes times;
        EditorWindowController* editor = openInEditorWindow(document, path, &times);
        if (!editor)
            return 1;
        const double again =
            millisecondsOf([&] { editor->tableController()->setupTables(); }, editor->window());
        std::printf("%d fields: read %.2f s, window shown %.2f s, tables set up again %.0f ms; "
                    "%s\n",
                    fieldCount, times.read, times.shown, again, memory.text().constData());
        close(document);
    }

    {
        // Over 20,000 "@", most of them in no address, one in ten in an address: 320 KB.
        QString text;
        for (int i = 0; text.size() < 320 * 1024; ++i)
            text += i % 10 == 0 ? QStringLiteral("ann%1@example.org ").arg(i)
                                : QStringLiteral("x@y %1 ").arg(i % 1000, 4, 10, QLatin1Char('0'));
        QElapsedTimer scan;
        scan.start();
        const qsizetype links =
            LinkFinder::linksInString(text, LinkFinder::Characters::FreeformText).size();
        const double scanned = double(scan.nsecsElapsed()) / 1e6;
        const QString path = folder.filePath(QStringLiteral("Addresses.nv3"));
        if (!write(path, datafile(2, {{{"a", "b"}, QStringLiteral("first")}, {{"c", "d"}, text}},
                                  QStringLiteral("Basic"))))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        const MemorySpan memory;
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        const double deaf = longestTurnUntilIdle();
        std::printf("One paragraph of %lld characters, %lld \"@\", %lld links: found in %.1f ms, "
                    "record shown in %.0f ms, then deaf for at most %.0f ms; %s\n",
                    qlonglong(text.size()), qlonglong(text.count(QLatin1Char('@'))),
                    qlonglong(links), scanned, shown, deaf, memory.text().constData());
        close(document);
    }

    for (const QString& mode : {QStringLiteral("Basic"), QStringLiteral("List")}) {
        if (fieldSize <= 0)
            break;
        const QString huge(fieldSize, QLatin1Char('w'));
        const QString path = folder.filePath(QStringLiteral("Huge%1.nv3").arg(mode));
        if (!write(path, datafile(2,
                                  {{{"small", "value"}, QStringLiteral("first")},
                                   {{huge, "value"}, QStringLiteral("second")}},
                                  mode)))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        EditorTableController& tables = *editor->tableController();
        const bool basic = mode == QStringLiteral("Basic");
        if (!basic)
            tables.changeMode(EditorTableController::ListMode);
        const MemorySpan memory;
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        const double repainted = millisecondsOf([] {}, editor->window());
        const double edited = millisecondsOf(
            [&] { tables.singleClicked(basic ? BasicViewModel::ValueColumn : 0, basic ? 0 : 1); },
            editor->window());
        const FieldCellEditor* cell =
            (basic ? tables.basicTableView() : tables.listTableView())->cellEditor();
        if (!cell || cell->text().size() != huge.size()) {
            std::printf("%s View: no cell editor holding the value\n", qPrintable(mode));
            return 1;
        }
        const double deaf = longestTurnUntilIdle();
        const double ended = millisecondsOf([&] { tables.endEditing(); }, editor->window());
        std::printf("%s View, a field of %.0f MB: record shown in %.0f ms, repainted in %.0f ms, "
                    "cell editor open in %.0f ms, then deaf for at most %.0f ms, closed in %.0f "
                    "ms; %s\n",
                    qPrintable(mode), double(fieldSize) / (1024 * 1024), shown, repainted, edited,
                    deaf, ended, memory.text().constData());
        close(document);
    }

    if (messageSize > 0) {
        const QString message = mailMessage(messageSize);
        const QString path = folder.filePath(QStringLiteral("Message.nv3"));
        if (!write(path, datafile(2, {{{"a", "b"}, QStringLiteral("first")}, {{"c", "d"}, message}},
                                  QStringLiteral("Basic"))))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        std::optional<MemorySpan> memory(std::in_place);
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        double busy = 0;
        double loaded = 0;
        double swapped = 0;
        const double deaf =
            longestTurnUntilIdle(&busy, editor->freeformTextView(), &loaded, &swapped);
        const QByteArray whileShown = memory->text();
        memory.emplace();
        const double left =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(0); }, editor->window());
        std::printf("A mail message of %.0f MB, %lld lines: record shown in %.0f ms, whole text in "
                    "%.1f s more (taken in a turn of %.0f ms), then deaf for at most %.0f ms; left "
                    "for another in %.0f ms\n",
                    double(message.size()) / (1024 * 1024),
                    qlonglong(message.count(QLatin1Char('\n'))), shown, loaded / 1000, swapped,
                    deaf, left);
        std::printf("  shown: %s; left: %s\n", whileShown.constData(),
                    memory->text().constData());
        std::printf("The message's links, spelling and layout done in the background in %.1f s\n",
                    busy / 1000);
        close(document);
    }

    if (messageSize > 0) {
        // The same message once edited: stored as rich text, as the text area stores it.
        const QString message = mailMessage(messageSize);
        QElapsedTimer timer;
        timer.start();
        const QByteArray rtfd = [&] {
            QTextDocument text;
            QTextCursor cursor(&text);
            QTextCharFormat characters;
            characters.setFont(QFont(QStringLiteral("Helvetica"), 12));
            cursor.insertText(message, characters);
            return RichText::toRtfd(text);
        }();
        const double written = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const bool read = RichText::fromRtfd(rtfd).ok();
        const double parsed = double(timer.nsecsElapsed()) / 1e6;
        const QString path = folder.filePath(QStringLiteral("RichMessage.nv3"));
        PlistValue file =
            datafile(2, {{{"a", "b"}, QStringLiteral("first")}, {{"c", "d"}, message}},
                     QStringLiteral("Basic"));
        PlistDictionary* records =
            file.asDictionary()->find(QStringLiteral("Records"))->asDictionary();
        for (const QString& identifier : records->keys()) {
            PlistDictionary* record = records->find(identifier)->asDictionary();
            if (record->find(QStringLiteral("TextString"))->stringValue() == message)
                record->insert(QStringLiteral("TextRTFD"), rtfd);
        }
        if (!read || !write(path, file))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        // Left at once, while it is still being read, and then shown to stay.
        millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        const double leftAtOnce =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(0); }, editor->window());
        std::optional<MemorySpan> memory(std::in_place);
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        double loaded = 0;
        double swapped = 0;
        const double deaf =
            longestTurnUntilIdle(nullptr, editor->freeformTextView(), &loaded, &swapped);
        const QByteArray whileShown = memory->text();
        memory.emplace();
        const double left =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(0); }, editor->window());
        std::printf("The message as rich text, %.0f MB of RTFD (written in %.1f s, read in %.1f "
                    "s): record shown in %.0f ms, whole text in %.1f s more (taken in a turn of "
                    "%.0f ms), then deaf for at most %.0f ms; left for another in %.0f ms, at "
                    "once in %.0f ms\n",
                    double(rtfd.size()) / (1024 * 1024), written / 1000, parsed / 1000, shown,
                    loaded / 1000, swapped, deaf, left, leftAtOnce);
        std::printf("  shown: %s; left: %s\n", whileShown.constData(),
                    memory->text().constData());
        close(document);
    }

    DatafileDocument::setEditorFactory(nullptr);

    if (shapeCount > 0 || mailboxSize > 0) {
        // The program as main() assembles it: its document types, windows and importers.
        defaults.setObject(QUrl::fromLocalFile(folder.path()).toString() + QLatin1Char('/'),
                           QStringLiteral("DatafilesFolderURL"));
        QDir(folder.path()).mkdir(QStringLiteral("Templates"));
        defaults.setObject(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Templates")))
                                   .toString() +
                               QLatin1Char('/'),
                           QStringLiteral("TemplatesFolderURL"));
        ApplicationAssembly assembly;
        assembly.launch({});
        QCoreApplication::processEvents();

        if (shapeCount > 0) {
            const QString path = folder.filePath(QStringLiteral("Shapes.zlabel"));
            if (!writeShapesTemplate(path, shapeCount))
                return 1;
            const MemorySpan memory;
            Document* opened = nullptr;
            QElapsedTimer timer;
            timer.start();
            double shown = 0;
            const double opening = longestWaitDuring([&] {
                opened = DocumentController::shared().openDocumentWithContentsOfURL(
                    QUrl::fromLocalFile(path), true);
                QCoreApplication::processEvents();
                shown = double(timer.nsecsElapsed()) / 1e9;
            });
            double busy = 0;
            const double deaf = longestTurnUntilIdle(&busy);
            std::printf("A template of %lld rectangles (%.0f MB): open in %.1f s, the window "
                        "waiting at most %.0f ms meanwhile; then deaf for at most %.0f ms, busy "
                        "for %.1f s more; %s\n",
                        qlonglong(shapeCount), double(QFileInfo(path).size()) / (1024 * 1024),
                        shown, opening, deaf, busy / 1000, memory.text().constData());
            if (opened)
                opened->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QFile::remove(path);
        }

        if (mailboxSize > 0) {
            const QString path = folder.filePath(QStringLiteral("One.mbox"));
            if (!writeOneLineMailbox(path, mailboxSize))
                return 1;
            const MemorySpan memory;
            presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
            presenter.answerSavePanel(
                QUrl::fromLocalFile(folder.filePath(QStringLiteral("Mailbox.nv3"))));
            QAction* item = menuItem(&assembly.startWindow(),
                                     assembly.mainController().menus().binding(),
                                     QStringLiteral("importMozillaMail:"));
            if (!item)
                return 1;
            Q_EMIT assembly.mainController().menus().importMenu()->aboutToShow();
            item->trigger();
            auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
            if (!sheet)
                return 1;
            sheet->createNew()->setChecked(true);
            QElapsedTimer timer;
            timer.start();
            double imported = 0;
            const double waited = longestWaitDuring([&] {
                sheet->okay();
                imported = double(timer.nsecsElapsed()) / 1e9;
            });
            // Until the record is shown as far as it will be: the background work on its text
            // ends.
            const FreeformTextView* text = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* view = window->findChild<FreeformTextView*>();
                    view && !view->loadedDocument()->isEmpty())
                    text = view;
            }
            double busy = 0;
            double loaded = 0;
            const double deaf = longestTurnUntilIdle(&busy, text, &loaded);
            QString said;
            if (!presenter.alerts().isEmpty())
                said = presenter.lastAlert().request.informativeText;
            std::printf("A mailbox of one message of %.0f MB with no line end: imported in %.1f s, "
                        "the window waiting at most %.0f ms meanwhile; then deaf for at most %.0f "
                        "ms (its text's background work ending %.1f s on), busy for %.1f s more; "
                        "%s%s\n",
                        double(mailboxSize) / (1024 * 1024), imported, waited, deaf,
                        loaded / 1000, busy / 1000,
                        memory.text().constData(),
                        said.isEmpty() ? "" : qPrintable(QStringLiteral("; said: ") + said));
            QFile::remove(path);
        }
    }

    UserDefaults::setStandardUserDefaults(nullptr);
    Presenter::setShared(nullptr);
    return 0;
}
