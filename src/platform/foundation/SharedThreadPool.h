#pragma once

// Qt's shared thread pool, which its painting and image conversion split large work among
// and wait for, as do our own tasks run beside the window. The pool makes a thread when a
// task finds none idle and lets an idle one go after a while; a task whose thread cannot be
// made, the address space used up, is dropped without a word and its waiter waits for ever.
// So every thread the pool may have is made as the program starts and kept for good.
class SharedThreadPool {
public:
    // Makes the pool's threads and keeps them. Returns once each has started, or after a few
    // seconds when some could not be made.
    static void start();
};
