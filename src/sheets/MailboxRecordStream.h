#pragma once

#include "ImportRecordSink.h"

#include <QByteArrayView>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The messages of a mailbox file made into records on every core and handed out in file
// order. One task of a pool of its own cuts the file a block of messages at a time and
// queues each block to be made into records by the others, so parsing starts with the
// first block while the rest is still being cut. The mailbox must outlive the stream;
// going away stops the work after each task's current message and waits for it.
class MailboxRecordStream {
public:
    MailboxRecordStream(QByteArrayView mailbox, int client, bool textOnly);
    ~MailboxRecordStream();
    MailboxRecordStream(const MailboxRecordStream&) = delete;
    MailboxRecordStream& operator=(const MailboxRecordStream&) = delete;

    struct Next {
        // The next block's records, in file order; empty when it was not ready in time.
        std::vector<ImportRecordSink::Record> records;
        // Every message has been handed out.
        bool atEnd = false;
    };
    // Waits for the next block at most that long. A failure of the work on it (out of
    // memory) is thrown here.
    Next next(std::chrono::milliseconds wait);

private:
    struct Block;
    void cut(QByteArrayView mailbox);
    void make(Block& block) const;
    void queue(std::shared_ptr<Block> block);

    int m_client;
    bool m_textOnly;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Cut and not yet handed out, in file order.
    std::deque<std::shared_ptr<Block>> m_blocks;
    bool m_cutThrough = false;
    std::atomic<bool> m_stopping{false};
    // Last, so that its threads are gone before what they use.
    QThreadPool m_pool;
};
