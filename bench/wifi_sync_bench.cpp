// A WiFi sync over loopback on the local sync benchmark's data: the app's copy fetched by
// GET, written to the temporary file, opened, merged, this datafile saved, and the merged
// datafile uploaded by POST. The app is a server on its own thread that streams its file
// and counts what it receives, so the peak memory is the program's own.
//
//   wifi_sync_bench
#include "BenchMain.h"
#include "HttpExchange.h"
#include "MergeEngine.h"
#include "SyncBenchData.h"
#include "WiFiRequests.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

using namespace sync_bench_data;

namespace {

// Runs a loopback HTTP server on its own thread and event loop: any GET gets the file at m_served
// streamed back, and any other request is read to the end of its Content-Length body, counted in
// m_received and answered with "OK".
class StreamingPeer : public QThread {
public:
    explicit StreamingPeer(const QString& served) : m_served(served) {}

    quint16 port() const { return m_port; }
    // Blocks until run() has listened and stored m_port; port() read before this returns 0, so
    // start() then waitUntilListening() must come before the port is used.
    void waitUntilListening() { m_listening.acquire(); }
    qint64 received() const { return m_received; }

protected:
    void run() override
    {
        // The server lives on the peer thread's stack until exec() returns, which keeps the
        // by-reference capture in the newConnection handler valid.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
        // Released only after m_port is set and the handler connected, so a caller past
        // waitUntilListening() sees the real port.
        m_listening.release();
        // Runs until quit() from the main thread; every socket's handlers run here.
        exec();
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared so that each readyRead call sees the same header buffer and byte count; remaining
        // is -1 until the blank line ending the header has arrived.
        auto head = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
            if (*remaining < 0) {
                *head += socket->readAll();
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // Any GET, whatever its path, streams the served file.
                if (head->startsWith("GET ")) {
                    stream(socket);
                    return;
                }
                // Searches a lowered copy so the header name matches in any case; 15 is the length
                // of "content-length:". For "Content-Length: 100" with 40 body bytes already past
                // end + 4, remaining becomes 60.
                const qsizetype at = head->toLower().indexOf("content-length:");
                const qint64 length =
                    head->mid(at + 15, head->indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                *remaining = length - (head->size() - end - 4);
            } else {
                *remaining -= socket->readAll().size();
            }
            // Zero or below means the whole body is in; the connection closes after the reply and
            // is deleted on disconnected.
            if (*remaining <= 0) {
                m_received += 1;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
                socket->disconnectFromHost();
            }
        });
    }

    // Sends the file in 4 MiB (1 << 22 bytes) chunks, refilled from bytesWritten only while at
    // most 4 MiB is still queued. This bounds the peer's buffering, so the peak memory stays the
    // program's own rather than the whole file's.
    void stream(QTcpSocket* socket)
    {
        auto file = std::make_shared<QFile>(m_served);
        file->open(QIODevice::ReadOnly);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file->size()) +
                      "\r\nConnection: close\r\n\r\n");
        const auto more = [socket, file] {
            if (socket->bytesToWrite() > (1 << 22))
                return;
            const QByteArray chunk = file->read(1 << 22);
            // An empty read means the file is used up, so the peer closes the connection.
            if (chunk.isEmpty())
                socket->disconnectFromHost();
            else
                socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // Primes the first chunk; later chunks come from bytesWritten.
        more();
    }

    QString m_served;
    quint16 m_port = 0;
    QSemaphore m_listening;
    // Atomic because it is written on the peer thread and read on the main thread.
    std::atomic<qint64> m_received{0};
};

// Returns the system load averages from /proc/loadavg, or "?" where that file cannot be opened.
QString uptime()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()).trimmed()
                                          : QStringLiteral("?");
}

} // namespace

int runBenchmark(int, char**)
{
    SyncBench bench;
    // A null local datafile means the shared setup failed.
    if (!bench.local)
        return 1;
    std::unique_ptr<DatafileDocument>& local = bench.local;
    const QString& localPath = bench.localPath;
    const QString& syncPath = bench.syncPath;
    const QString downloadPath =
        bench.folder.filePath(QStringLiteral("0B7E2C1A-0000-4000-8000-000000000000.nv3"));
    // Taken before the GET so the report can set the sync's peak against the setup's.
    const double setUpPeak = peakRssMB();

    StreamingPeer peer(syncPath);
    peer.start();
    peer.waitUntilListening();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(peer.port());
    // Quits the peer's event loop and joins its thread on every return, the early failures
    // included.
    const auto stopPeer = qScopeGuard([&peer] {
        peer.quit();
        peer.wait();
    });

    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    timer.start();
    HttpExchange::Result got = HttpExchange::send(
        QNetworkRequest(WiFiRequests::datafileURL(base, QStringLiteral("Sync.nv3"))), "GET");
    const double getSeconds = seconds(timer);
    if (!got.succeeded())
        return 1;
    // The downloaded bytes are moved out and dropped once written, so they are not resident during
    // open and merge.
    QByteArray data = std::move(*got.data);
    got.data.reset();
    const qint64 fileSize = data.size();
    // Only reported; an unaccepted download still goes on to be written, opened and merged.
    const bool accepted =
        QByteArrayView(data).isValidUtf8() && data.contains(WiFiRequests::AcceptanceMarker);
    const bool written = WiFiRequests::writeDownload(downloadPath, data).ok;
    data = QByteArray();
    const double writeSeconds = seconds(timer);
    std::unique_ptr<DatafileDocument> remote = open(downloadPath);
    if (!remote)
        return 1;
    const double openSeconds = seconds(timer);
    LoopWaits waits;
    MergeEngine merge(*local, *remote);
    const QStringList conflicts = mergeAsTheSyncDoes(merge);
    const double mergeSeconds = seconds(timer);
    const qint64 mergeWait = waits.takeLongest();
    // The remote copy is freed before the save, keeping it out of the save's and POST's memory.
    remote.reset();
    // Every local record is marked as not needing sync before this datafile is saved.
    for (const auto& record : local->datafileRecords()->collection())
        record->setNeedsSync(false);
    const bool saved =
        local->saveToURL(QUrl::fromLocalFile(localPath), DatafileDocument::ProDatafileType,
                         Document::SaveOperation::Save);
    QFile::remove(downloadPath);
    const double saveSeconds = seconds(timer);
    const HttpExchange::Result posted =
        WiFiRequests::sendUpload(QUrl(base), "POST", QStringLiteral("Local.nv3"), localPath);
    const double postSeconds = seconds(timer);
    const double totalSeconds = double(total.nsecsElapsed()) / 1e9;
    const double syncPeak = peakRssMB();

    // The floor: the file over loopback twice and written durably twice.
    const QString scratchPath = bench.folder.filePath(QStringLiteral("floor.nv3"));
    timer.restart();
    // The floor counts one durable write of a file of the same size and one loopback GET, each
    // twice.
    const bool floorWritten = SafeFileWriter::write(scratchPath, QByteArray(fileSize, 'x')).ok;
    const double durableSeconds = seconds(timer);
    QFile::remove(scratchPath);
    const bool floorGot =
        HttpExchange::send(
            QNetworkRequest(WiFiRequests::datafileURL(base, QStringLiteral("Sync.nv3"))), "GET")
            .succeeded();
    const double transferSeconds = seconds(timer);
    // For example, a durable write of 0.3 s and a transfer of 0.2 s give a floor of 1.0 s, so a
    // 2.5 s sync prints a ratio of 2.50.
    const double floorSeconds = 2 * (durableSeconds + transferSeconds);

    // A failed write, save, POST or floor step changes only the printed text, never the exit
    // status. The file size is divided by 1024 × 1024.
    std::printf(
        "WiFi sync over loopback, %d records, %d changed on each side (%d deleted), "
        "%s, %lld conflicts, %lld taken over, %lld deleted:\n"
        "  GET %.2f s, temporary write %.2f s, open %.2f s, merge %.2f s (longest wait of the "
        "event loop %lld ms), "
        "save %.2f s, POST %.2f s; GET to POST reply %.2f s (%s)\n"
        "  floor %.2f s (two loopback transfers %.2f s each, two durable writes %.2f s each%s); "
        "sync / floor %.2f\n"
        "  file %.0f MB; peak RSS %.0f MB (%.0f MB before the GET); load %s\n",
        RecordCount, ChangedPerSide, DeletedPerSide, accepted ? "accepted" : "NOT accepted",
        qlonglong(conflicts.size()), qlonglong(merge.overwrittenCount()),
        qlonglong(merge.deletedCount()), getSeconds, writeSeconds, openSeconds, mergeSeconds,
        qlonglong(mergeWait), saveSeconds, postSeconds, totalSeconds,
        written && saved && posted.succeeded() ? "all written" : "a step failed", floorSeconds,
        transferSeconds, durableSeconds, floorWritten && floorGot ? "" : ", A STEP FAILED",
        totalSeconds / floorSeconds, double(fileSize) / (1024.0 * 1024.0), syncPeak, setUpPeak,
        qPrintable(uptime()));
    return 0;
}
