#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

class Object;

// The player settings' default cursor. Nothing draws a cursor on this platform: the record is only
// kept. Main thread.
struct CursorSettings
{
    int32_t mode = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotSpot{0.0f, 0.0f};
};

struct DefaultCursorState
{
    CursorSettings requested;
    CursorSettings current; // the cursor in effect
    bool changed = false;
};

// Creates the record when absent; a null texture changes nothing else, any other sets both copies to
// mode 0, the texture's instance id and the hot spot and marks the record changed.
void SetDefaultCursor(const Object* texture, const Vector2f& hotSpot);
// Frees the record (engine clean-up).
void FreeDefaultCursor();
// Null before the first SetDefaultCursor and after FreeDefaultCursor.
const DefaultCursorState* GetDefaultCursorState();
