#include "Runtime/Player/Input/DefaultCursor.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
DefaultCursorState* s_DefaultCursor = nullptr;
}

void SetDefaultCursor(const Object* texture, const Vector2f& hotSpot)
{
    if (s_DefaultCursor == nullptr)
        s_DefaultCursor = TAVIX_NEW(DefaultCursorState, MemoryLabel::Input);
    if (s_DefaultCursor == nullptr || texture == nullptr)
        return;
    const CursorSettings settings{0, texture->GetInstanceID(), hotSpot};
    s_DefaultCursor->requested = settings;
    s_DefaultCursor->current = settings;
    s_DefaultCursor->changed = true;
}

void FreeDefaultCursor()
{
    TAVIX_DELETE(s_DefaultCursor, MemoryLabel::Input);
    s_DefaultCursor = nullptr;
}

const DefaultCursorState* GetDefaultCursorState()
{
    return s_DefaultCursor;
}
