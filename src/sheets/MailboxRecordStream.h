#pragma once

#include "ImportRecordSink.h"

#include <QByteArrayView>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The messages of a mailbox file made into records on every core and handed out in file
// order. One task on the shared thread pool cuts the file a block of messages at a time and
// queues each block to be made into records by others, so parsing starts with the first
// block while the rest is still being cut. The mailbox must outlive the stream; going away
// stops the work after each task's current message and waits for its tasks.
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
    // On the shared pool, counted in m_tasks until it ends.
    void run(std::function<void()> task);

    int m_client;
    bool m_textOnly;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Cut and not yet handed out, in file order.
    std::deque<std::shared_ptr<Block>> m_blocks;
    bool m_cutThrough = false;
    std::atomic<bool> m_stopping{false};
    // Handed to the pool and not ended.
    int m_tasks = 0;
};
