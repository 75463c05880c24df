#pragma once

#include <QThread>

// Starts the thread and tells whether it began: with the address space used up it cannot be
// made, and Qt says so only on the console, the thread never running its work.
inline bool startThread(QThread& thread)
{
    thread.start();
    return thread.isRunning() || thread.isFinished();
}
