#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A managed object that stands for an engine-owned record and compares by its native pointer: a null
// reference equals an instance whose pointer is zero.
class NativeTrackedReference : public System::Object
{
    VORTAN_CLASS(NativeTrackedReference, System::Object)

public:
    static bool Equal(NativeTrackedReference* a, NativeTrackedReference* b)
    {
        if (a == nullptr)
            return b == nullptr || b->m_Ptr == nullptr;
        if (b == nullptr)
            return a->m_Ptr == nullptr;
        return a->m_Ptr == b->m_Ptr;
    }
    // An object of another class counts as null here, so it equals an instance with a zero pointer.
    bool EqualsObject(System::Object* other) { return Equal(this, VortanAs<NativeTrackedReference>(other)); }
    int32_t GetHashCode() { return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Ptr))); }

    void* m_Ptr; // filled by the engine; no initializer
};
} // namespace TavixEngine
