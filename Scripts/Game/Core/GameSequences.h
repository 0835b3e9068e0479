#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"

namespace Game
{
// A native coroutine's enumerator as the engine's coroutine calls take it.
inline System::Collections::IEnumerator* AsEnumerator(VortanCoroutine routine)
{
    return reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator());
}
} // namespace Game
