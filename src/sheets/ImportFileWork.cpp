#include "ImportFileWork.h"

#include "Localization.h"
#include "ProgressPanel.h"
#include "StringFormat.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ImportFileWork::Read ImportFileWork::readFile(const QString& path)
{
    // Without waiting: a named pipe would hold the open until a writer came.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {{}, stringWithFormat(localized(CannotReadFormat), path, systemReason(errno))};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return {{}, stringWithFormat(localized(NotAFileFormat), path)};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {{}, stringWithFormat(localized(CannotReadFormat), path, file.errorString())};
    }
    Read read;
    read.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.bytes.clear();
        read.failure = stringWithFormat(localized(CannotReadFormat), path, file.errorString());
    }
    return read;
}

bool ImportFileWork::run(const QString& message, const std::function<void()>& work)
{
    bool enoughMemory = true;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (const std::bad_alloc&) {
            enoughMemory = false;
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    // The keyboard goes back to the window in front once the panel is gone.
    const QPointer<QWidget> front = QApplication::activeWindow();
    ProgressPanel panel;
    panel.setWindowModality(Qt::ApplicationModal);
    panel.start(message);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    panel.end();
    if (front && front->isVisible()) {
        front->activateWindow();
        QApplication::setActiveWindow(front);
    }
    return enoughMemory;
}
