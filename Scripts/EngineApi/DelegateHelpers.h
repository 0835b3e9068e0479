#pragma once

#include "Platform/ScriptRuntime/VortanDelegates.h"

namespace TavixEngine
{
// Delegate creation from reflection, for the persistent events' stored calls.
class DelegateHelpers : public System::Object
{
    VORTAN_CLASS(DelegateHelpers, System::Object)

public:
    // Bound to target; raises ArgumentException when the method does not fit the delegate type.
    static System::Delegate* CreateDelegateBound(System::Reflection::MethodInfo* method, System::Type* delegateType,
                                                 System::Object* target)
    {
        return System::Delegate::CreateDelegate(delegateType, target, method);
    }
    // A null delegate raises NullReferenceException.
    static System::Reflection::MethodInfo* GetMethodInfo(System::Delegate* d) { return VortanNotNull(d)->get_Method(); }
    static System::Delegate* CreateDelegateUnbound(System::Type* delegateType, System::Reflection::MethodInfo* method)
    {
        return System::Delegate::CreateDelegate(delegateType, method);
    }
};
} // namespace TavixEngine
