#include "Runtime/Objects/ComponentListEdits.h"

ComponentListEditCount g_ComponentListEdits;

void NoteComponentListEdit()
{
    g_ComponentListEdits.value.fetch_add(1, std::memory_order_relaxed);
}
