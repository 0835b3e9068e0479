#pragma once

#include <cstddef>
#include <cstring>

#include "Platform/ScriptRuntime/ManagedObjects.h"

class Object;

// A managed object of the script runtime: a 16-byte header (class pointer, monitor word), then its
// fields. An engine wrapper keeps the native object's pointer right after the header.
using ScriptingObjectPtr = System::Object*;

constexpr size_t kScriptingObjectHeaderSize = kVortanObjectHeaderSize;
constexpr size_t kScriptingWrapperNativePointerOffset = kVortanWrapperNativePointerOffset;

// Sets or clears (null) the wrapper's pointer to its native object. The wrapper must not be null.
inline void SetCachedNativePointer(ScriptingObjectPtr wrapper, Object* native)
{
    std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingWrapperNativePointerOffset, &native, sizeof(native));
}

inline Object* GetCachedNativePointer(ScriptingObjectPtr wrapper)
{
    Object* native;
    std::memcpy(&native, reinterpret_cast<const char*>(wrapper) + kScriptingWrapperNativePointerOffset, sizeof(native));
    return native;
}
