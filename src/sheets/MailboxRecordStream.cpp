#include "MailboxRecordStream.h"

#include "EmailMessage.h"
#include "EmailTextReader.h"
#include "ImportEmailSheetController.h"
#include "Mailbox.h"

#include <QThreadPool>

#include <exception>
#include <utility>

namespace {

// Small enough that every core gets a share of a short file and the last blocks end
// together, large enough that queueing costs nothing beside parsing.
constexpr size_t MessagesInABlock = 16;
constexpr qsizetype BytesInABlock = 256 * 1024;

} // namespace

struct MailboxRecordStream::Block {
    std::vector<QByteArrayView> messages;
    std::vector<ImportRecordSink::Record> records;
    std::exception_ptr failure;
    // Under the stream's lock.
    bool made = false;
};

MailboxRecordStream::MailboxRecordStream(QByteArrayView mailbox, int client, bool textOnly)
    : m_client(client), m_textOnly(textOnly)
{
    run([this, mailbox] { cut(mailbox); });
}

MailboxRecordStream::~MailboxRecordStream()
{
    m_stopping = true;
    // Blocks not begun end at once; the ones being made end after their current message.
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_tasks == 0; });
}

void MailboxRecordStream::run(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_lock);
        ++m_tasks;
    }
    try {
        // The shared pool's threads were made as the program started: no task of it can be
        // lost for want of a thread.
        QThreadPool::globalInstance()->start([this, task = std::move(task)] {
            task();
            const std::lock_guard lock(m_lock);
            --m_tasks;
            m_changed.notify_all();
        });
    } catch (...) {
        {
            const std::lock_guard lock(m_lock);
            --m_tasks;
        }
        throw;
    }
}

void MailboxRecordStream::cut(QByteArrayView mailbox)
{
    try {
        MailboxCutter cutter(mailbox, m_client);
        auto block = std::make_shared<Block>();
        qsizetype bytes = 0;
        while (!m_stopping) {
            const std::optional<QByteArrayView> message = cutter.next();
            if (!message)
                break;
            block->messages.push_back(*message);
            bytes += message->size();
            if (block->messages.size() >= MessagesInABlock || bytes >= BytesInABlock) {
                queue(std::exchange(block, std::make_shared<Block>()));
                bytes = 0;
            }
        }
        if (!block->messages.empty())
            queue(std::move(block));
    } catch (...) {
        // Handed out in its place once the blocks before it are.
        auto failed = std::make_shared<Block>();
        failed->failure = std::current_exception();
        failed->made = true;
        const std::lock_guard lock(m_lock);
        m_blocks.push_back(std::move(failed));
    }
    {
        const std::lock_guard lock(m_lock);
        m_cutThrough = true;
    }
    m_changed.notify_all();
}

void MailboxRecordStream::queue(std::shared_ptr<Block> block)
{
    const auto makeAndTell = [this, block] {
        make(*block);
        {
            const std::lock_guard lock(m_lock);
            block->made = true;
        }
        m_changed.notify_all();
    };
    {
        const std::lock_guard lock(m_lock);
        m_blocks.push_back(block);
    }
    try {
        run(makeAndTell);
    } catch (...) {
        // Queued blocks are waited for: one the pool cannot take is made here.
        makeAndTell();
    }
}

void MailboxRecordStream::make(Block& block) const
{
    try {
        block.records.reserve(block.messages.size());
        EmailTextReader reader;
        for (const QByteArrayView message : block.messages) {
            if (m_stopping)
                return;
            // The mailbox outlives the stream: a message is copied only where it is changed,
            // and one of a gigabyte is not held twice.
            block.records.push_back(ImportEmailSheetController::recordFor(
                EmailMessage::createRecordFromMessage(
                    QByteArray::fromRawData(message.data(), message.size()), message.size(),
                    m_client, QString(), m_textOnly),
                m_textOnly, reader));
        }
    } catch (...) {
        block.failure = std::current_exception();
    }
}

MailboxRecordStream::Next MailboxRecordStream::next(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_lock);
    const auto ready = [this] {
        return (!m_blocks.empty() && m_blocks.front()->made) || (m_blocks.empty() && m_cutThrough);
    };
    if (!m_changed.wait_for(lock, wait, ready))
        return {};
    if (m_blocks.empty())
        return {{}, true};
    const std::shared_ptr<Block> block = std::move(m_blocks.front());
    m_blocks.pop_front();
    lock.unlock();
    if (block->failure)
        std::rethrow_exception(block->failure);
    return {std::move(block->records), false};
}
