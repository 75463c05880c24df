#pragma once

// A named pipe offered where a file is expected. Opening it for reading waits until
// something opens it for writing, so a program that does may wait for ever. So that a test
// of such a program ends instead of hanging, the pipe is opened for writing and closed
// again, over and over, once the grace time has passed: whoever waits in the opening goes
// on, late, and reads an empty pipe. Whether anyone had to be let go is kept.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

class NamedPipe {
public:
    explicit NamedPipe(QString path,
                       std::chrono::milliseconds grace = std::chrono::milliseconds(2000))
        : m_path(std::move(path)),
          m_made(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0),
          m_letGo([this, grace] { letGo(grace); })
    {
    }

    ~NamedPipe()
    {
        m_done = true;
        m_letGo.join();
    }

    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const QString& path() const { return m_path; }
    bool made() const { return m_made; }
    // Whether a reader waited in the opening until it was let go: a writer that does not
    // wait can open the pipe only while a reader has it open.
    bool readerWaited() const { return m_readerWaited; }

private:
    void letGo(std::chrono::milliseconds grace)
    {
        const auto until = std::chrono::steady_clock::now() + grace;
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::chrono::steady_clock::now() < until)
                continue;
            const int writer =
                ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                m_readerWaited = true;
                ::close(writer);
            }
        }
        // A reader that came in the last moment is let go as well.
        const int writer =
            ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            m_readerWaited = true;
            ::close(writer);
        }
    }

    const QString m_path;
    const bool m_made;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_readerWaited{false};
    std::thread m_letGo;
};
