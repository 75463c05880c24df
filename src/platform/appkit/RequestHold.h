#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

// While a document's file is written on a worker, the event loop turns under the save's
// panel, and what it serves could change the very document the worker reads. Requests
// from outside the windows (the desktop's services, a second start's files, a quit) wait
// here until the last such write has ended, and then run in the order they came.
class RequestHold {
public:
    static RequestHold& shared();

    bool isHolding() const { return m_writes > 0; }
    // Runs the request now, or once no write holds requests any more; a request whose
    // context is gone by then is dropped.
    void run(QObject* context, std::function<void()> request);

    // Requests wait from its making to its end (writes may nest).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    // Runs what waits, once control is back in an event loop: not in the middle of the
    // save that just ended.
    void releaseSoon();
    void release();

    int m_writes = 0;
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> request;
    };
    std::vector<Waiting> m_waiting;
    bool m_releasePosted = false;
};
