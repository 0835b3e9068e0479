#include "Runtime/Objects/ComponentListEdits.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> g_ComponentListEdits{0};
} // namespace

uint64_t ComponentListEdits()
{
    return g_ComponentListEdits.load(std::memory_order_relaxed);
}

void NoteComponentListEdit()
{
    g_ComponentListEdits.fetch_add(1, std::memory_order_relaxed);
}
