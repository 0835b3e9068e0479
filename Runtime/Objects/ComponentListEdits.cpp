#include "Runtime/Objects/ComponentListEdits.h"

std::atomic<uint64_t> g_ComponentListEdits{0};

void NoteComponentListEdit()
{
    g_ComponentListEdits.fetch_add(1, std::memory_order_relaxed);
}
