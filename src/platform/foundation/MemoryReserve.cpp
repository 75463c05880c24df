#include "MemoryReserve.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace {

// Pieces of address space, mapped but never touched: they cost no memory, only room. Given
// back one at a time, so that a failure in one step of work leaves the rest for undoing it.
constexpr std::size_t PieceSize = 32 * 1024 * 1024;
constexpr std::size_t PieceCount = 8;

std::mutex g_lock;
std::array<void*, PieceCount> g_pieces{};
std::atomic<bool> g_installed{false};
std::atomic<quint64> g_givenBack{0};

// Takes back what was given back, as far as there is room.
void refillLocked()
{
    for (void*& piece : g_pieces) {
        if (piece)
            continue;
        void* mapped = ::mmap(nullptr, PieceSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        piece = mapped;
    }
}

// Called by new when an allocation fails: a piece given back, and new tries again.
void giveBackPiece()
{
    {
        const std::lock_guard hold(g_lock);
        for (void*& piece : g_pieces) {
            if (piece) {
                ::munmap(piece, PieceSize);
                piece = nullptr;
                ++g_givenBack;
                return;
            }
        }
    }
    throw std::bad_alloc();
}

} // namespace

void MemoryReserve::install()
{
    const std::lock_guard hold(g_lock);
    refillLocked();
    std::set_new_handler(giveBackPiece);
    g_installed = true;
}

void MemoryReserve::release()
{
    const std::lock_guard hold(g_lock);
    for (void*& piece : g_pieces) {
        if (piece) {
            ::munmap(piece, PieceSize);
            piece = nullptr;
            ++g_givenBack;
        }
    }
}

bool MemoryReserve::isWhole()
{
    const std::lock_guard hold(g_lock);
    if (!g_installed)
        return true;
    for (void* piece : g_pieces)
        if (!piece)
            return false;
    return true;
}

MemoryReserve::Watch::Watch()
{
    const std::lock_guard hold(g_lock);
    if (g_installed)
        refillLocked();
    m_givenBack = g_givenBack;
}

void MemoryReserve::Watch::check() const
{
    if (g_givenBack != m_givenBack)
        throw std::bad_alloc();
}
