#include "ToneStream.h"

#include <algorithm>
#include <cstring>

ToneStream::ToneStream(QObject* parent) : QIODevice(parent)
{
    // Unbuffered: what a sink reads comes straight from the queue, whole samples only.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void ToneStream::append(const QByteArray& samples)
{
    if (samples.isEmpty())
        return;
    // What was read is let go before the queue grows.
    if (m_read > 0) {
        m_queue.remove(0, m_read);
        m_read = 0;
    }
    m_queue.append(samples);
    Q_EMIT readyRead();
}

void ToneStream::clear()
{
    m_queue.clear();
    m_read = 0;
}

qint64 ToneStream::bytesAvailable() const
{
    return queued() + QIODevice::bytesAvailable();
}

qint64 ToneStream::readData(char* data, qint64 maxSize)
{
    // Whole samples only: half of one would shift every sample after it.
    const qsizetype count = std::min<qsizetype>(qsizetype(maxSize), queued()) & ~qsizetype(1);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_queue.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

qint64 ToneStream::writeData(const char*, qint64)
{
    return -1;
}
