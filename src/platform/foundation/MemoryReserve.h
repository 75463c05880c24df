#pragma once

#include <QtGlobal>

// Address space held back for when memory runs out. Once installed, an allocation through new
// that fails gets a piece of it given back and is tried again, so that the failure does not
// meet code that cannot take it cleanly (a Qt hash table's insertion ends the program) while a
// piece is left. Work that fills memory a step at a time watches it and stops cleanly before
// its next step (std::bad_alloc) once any was given back: what is left is then the room to
// undo what the work did and to say why.
namespace MemoryReserve {

// Takes the reserve and answers failed allocations from it: the program does so as it starts.
void install();

// Gives back all that is held, for work that ran out of memory to undo what it did: the
// allocations that do not go through new (Qt's strings and lists) cannot ask for it.
void release();

// Whether all of it is held (always, before it is installed).
bool isWhole();

// Kept by work that fills memory a step at a time, from its beginning to its end.
class Watch {
public:
    // Takes back first what was given back before, where there is room for it again.
    Watch();
    // Throws std::bad_alloc once any of the reserve was given back since the watch began.
    void check() const;

private:
    quint64 m_givenBack;
};

} // namespace MemoryReserve
