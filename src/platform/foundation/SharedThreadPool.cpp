#include "SharedThreadPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int MinimumThreads = 4;

} // namespace

void SharedThreadPool::start()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // An idle thread waits for the next task for as long as the program runs.
    pool->setExpiryTimeout(-1);
    // A long task on few cores leaves threads for the painting's.
    pool->setMaxThreadCount(std::max(MinimumThreads, QThread::idealThreadCount()));
    struct Gate {
        QSemaphore arrived;
        QSemaphore leave;
    };
    const auto gate = std::make_shared<Gate>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            // The allocator sets up this thread's cache now, while memory is plentiful.
            ::operator delete(::operator new(1));
            gate->arrived.release();
            // Held until every task has begun, so that each has a thread of its own.
            gate->leave.tryAcquire(1, 10'000);
        });
    }
    gate->arrived.tryAcquire(count, 10'000);
    gate->leave.release(count);
}
