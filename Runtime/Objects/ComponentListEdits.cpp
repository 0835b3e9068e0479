#include "Runtime/Objects/ComponentListEdits.h"

#include <atomic>

namespace
{
// The deletion thread counts every game object it frees: the count keeps a cache line of its own, or
// each count would take from the main thread the line of whatever the linker put beside it.
struct alignas(64) EditCount
{
    std::atomic<uint64_t> value{0};
};
EditCount g_ComponentListEdits;
} // namespace

uint64_t ComponentListEdits()
{
    return g_ComponentListEdits.value.load(std::memory_order_relaxed);
}

void NoteComponentListEdit()
{
    g_ComponentListEdits.value.fetch_add(1, std::memory_order_relaxed);
}
