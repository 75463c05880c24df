/*
 * Holds back requests while any write scope is open and replays them afterwards in the order they
 * came. Each Scope raises a shared counter and the last one to end posts a zero-delay timer. From
 * the event loop, release() then drains the queue, and it stops again if a request opens a new
 * write.
 */
#include "RequestHold.h"

#include <QCoreApplication>
#include <QTimer>

RequestHold& RequestHold::shared()
{
    static RequestHold hold;
    return hold;
}

void RequestHold::run(QObject* context, std::function<void()> request)
{
    // A request runs at once only when nothing holds and nothing waits, so it never overtakes one
    // queued earlier.
    if (!isHolding() && m_waiting.empty()) {
        request();
        return;
    }
    // Behind those already waiting, even when the hold has just ended.
    m_waiting.push_back({context, std::move(request)});
    if (!isHolding())
        releaseSoon();
}

RequestHold::Scope::Scope()
{
    ++shared().m_writes;
}

RequestHold::Scope::~Scope()
{
    RequestHold& hold = shared();
    if (--hold.m_writes == 0 && !hold.m_waiting.empty())
        hold.releaseSoon();
}

void RequestHold::releaseSoon()
{
    if (m_releasePosted || !QCoreApplication::instance())
        return;
    m_releasePosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        m_releasePosted = false;
        release();
    });
}

void RequestHold::release()
{
    // A request may start another write, which holds the rest again.
    while (!isHolding() && !m_waiting.empty()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        if (next.context)
            next.request();
    }
}
