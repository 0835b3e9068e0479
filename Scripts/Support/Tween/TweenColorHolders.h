#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"

// The component that carries an object's colour for the colour-from creator and the colour smoothing:
// the first of a GUI texture (its colour), a GUI text (its material's main colour), a renderer (its own
// material's main colour) and a light (its colour).
namespace Support::ColourHolders
{
// The holder's colour; false (and colour untouched) when the object has none.
bool Read(TavixEngine::GameObject* object, TavixEngine::Color& colour);
// Writes to the same holder Read finds; nothing when there is none.
void Write(TavixEngine::GameObject* object, TavixEngine::Color colour);
} // namespace Support::ColourHolders
