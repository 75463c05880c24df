#pragma once

#include <QByteArray>
#include <QIODevice>

// The samples an audio sink pulls, queued as they come: reading takes them in order, and
// an empty queue reads nothing until more come, without the stream ending.
class ToneStream : public QIODevice {
    Q_OBJECT

public:
    explicit ToneStream(QObject* parent = nullptr);

    void append(const QByteArray& samples);
    void clear();
    // The bytes queued and not yet read.
    qsizetype queued() const { return m_queue.size() - m_read; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_queue;
    qsizetype m_read = 0;
};
