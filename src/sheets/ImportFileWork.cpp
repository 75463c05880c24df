#include "ImportFileWork.h"

#include "Localization.h"
#include "ProgressPanel.h"
#include "RegularFile.h"
#include "StringFormat.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <new>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What an import holds at its peak, in times the file: its bytes, its text, the values
// parsed and the records made of them.
constexpr qint64 PeakPerByte = 8;

// Whether the address space the process may still take holds an import of that many
// bytes. Run out of it, the import's worker would leave the window none to paint in (Qt
// then waits for ever for a painting thread it cannot make): refused before it starts.
bool roomFor(qint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const qint64 inUse =
        status.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
    return inUse + bytes * PeakPerByte < qint64(limit.rlim_cur);
}

// A piece of the file read between two looks at the stop.
constexpr qsizetype PieceSize = 8 * 1024 * 1024;

QThread* g_worker = nullptr;
QObject* g_workerAnchor = nullptr;

void stopImportWorker()
{
    if (!g_worker)
        return;
    g_worker->quit();
    g_worker->wait();
    delete g_workerAnchor;
    delete g_worker;
    g_workerAnchor = nullptr;
    g_worker = nullptr;
}

// The one thread every import's file work runs on, started at the first import: from then
// on an import needs no new thread, which memory may no longer allow (a thread that cannot
// be made would never end the wait). Nothing while it cannot be started.
QObject* importWorker()
{
    if (!g_worker) {
        g_worker = new QThread;
        g_worker->setObjectName(QStringLiteral("Import worker"));
        qAddPostRoutine(stopImportWorker);
    }
    if (!g_worker->isRunning()) {
        g_worker->start();
        if (!g_worker->isRunning())
            return nullptr;
    }
    if (!g_workerAnchor) {
        g_workerAnchor = new QObject;
        g_workerAnchor->moveToThread(g_worker);
    }
    return g_workerAnchor;
}

} // namespace

void ImportFileWork::startWorker()
{
    importWorker();
}

ImportFileWork::Read ImportFileWork::readFile(const QString& path, const std::atomic<bool>* stop)
{
    RegularFile file(path);
    if (const RegularFile::Opened opened = file.openForReading(); !opened)
        return {{},
                opened.refusal == RegularFile::Refusal::NotRegular
                    ? stringWithFormat(localized(NotAFileFormat), path)
                    : stringWithFormat(localized(CannotReadFormat), path, opened.reason)};
    const qint64 size = file.size();
    if (!roomFor(size))
        return {{}, stringWithFormat(localized(OutOfMemoryFormat), QFileInfo(path).fileName())};
    // Room for the whole file at once, so it is never held twice while it grows.
    Read read;
    read.bytes.resize(qsizetype(size));
    qsizetype filled = 0;
    while (filled < read.bytes.size()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const qint64 got = file.read(read.bytes.data() + filled,
                                     std::min<qsizetype>(PieceSize, read.bytes.size() - filled));
        if (got < 0) {
            read.bytes = QByteArray();
            read.failure = stringWithFormat(localized(CannotReadFormat), path, file.errorString());
            return read;
        }
        if (got == 0)
            break; // shorter than it was a moment ago
        filled += got;
    }
    read.bytes.truncate(filled);
    // What was written to it meanwhile comes too.
    if (!file.atEnd()) {
        const QByteArray rest = file.readAll();
        read.bytes += rest;
    }
    return read;
}

bool ImportFileWork::run(const QString& message, const std::function<void()>& work)
{
    return runWork(message, Panel::Shown, [&](const std::atomic<bool>&) { work(); }) !=
           Outcome::OutOfMemory;
}

bool ImportFileWork::runUnderSheet(const std::function<void()>& work)
{
    return runWork(QString(), Panel::None, [&](const std::atomic<bool>&) { work(); }) !=
           Outcome::OutOfMemory;
}

ImportFileWork::Outcome
ImportFileWork::runStoppable(const QString& message,
                             const std::function<void(const std::atomic<bool>& stop)>& work,
                             int panelAfterMilliseconds)
{
    return runWork(message, Panel::Stoppable, work, panelAfterMilliseconds);
}

ImportFileWork::Outcome
ImportFileWork::runWork(const QString& message, Panel shown,
                        const std::function<void(const std::atomic<bool>& stop)>& work,
                        int panelAfterMilliseconds)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool enoughMemory = true;
    QEventLoop loop;
    QObject* worker = nullptr;
    try {
        worker = importWorker();
    } catch (const std::bad_alloc&) {
    }
    if (!worker)
        return Outcome::OutOfMemory;
    // The keyboard goes back to the window in front once the panel is gone.
    const QPointer<QWidget> front = QApplication::activeWindow();
    std::optional<ProgressPanel> panel;
    const auto showPanel = [&] {
        panel.emplace();
        panel->setWindowModality(Qt::ApplicationModal);
        if (shown == Panel::Stoppable)
            panel->setCancelAction([&] { stop = true; });
        panel->start(message);
    };
    const bool panelLater = shown != Panel::None && panelAfterMilliseconds > 0;
    if (shown != Panel::None && !panelLater)
        showPanel();
    bool posted = false;
    try {
        posted = QMetaObject::invokeMethod(
            worker,
            [&] {
                try {
                    work(stop);
                } catch (const std::bad_alloc&) {
                    enoughMemory = false;
                }
                try {
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                } catch (const std::bad_alloc&) {
                    // The wait's own look at `done` ends it.
                }
                // Last: from here on this thread touches nothing of the wait's, which may
                // be gone the moment after.
                done.store(true, std::memory_order_release);
            },
            Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
    }
    // Served even when the work was quick: the panel is painted and goes as any other.
    if (posted) {
        // Should the quit get lost for want of memory, the wait still ends.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done.load(std::memory_order_acquire))
                loop.quit();
        });
        look.start(100);
        if (panelLater) {
            // A moment without the panel, the user's input held back meanwhile.
            QTimer moment;
            moment.setSingleShot(true);
            QObject::connect(&moment, &QTimer::timeout, &loop, &QEventLoop::quit);
            moment.start(panelAfterMilliseconds);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            // The moment is over and the work goes on: the panel comes.
            if (!moment.isActive() && !done.load(std::memory_order_acquire)) {
                showPanel();
                loop.exec(QEventLoop::AllEvents);
            }
        } else {
            loop.exec(panel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        }
        // The quit comes a moment before the worker's last step.
        while (!done.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }
    if (!panel)
        return posted && enoughMemory ? Outcome::Done : Outcome::OutOfMemory;
    panel->setCancelAction({});
    panel->end();
    // A question opened meanwhile (a close's, a quit's) is what the keyboard serves next.
    QWidget* question = QApplication::activeModalWidget();
    QWidget* next = question && question->isVisible() ? question : front.data();
    if (next && next->isVisible()) {
        next->activateWindow();
        QApplication::setActiveWindow(next);
    }
    if (!posted || !enoughMemory)
        return Outcome::OutOfMemory;
    return stop ? Outcome::Stopped : Outcome::Done;
}
