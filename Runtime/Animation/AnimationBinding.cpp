#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
struct BindingSlot
{
    IAnimationBinding* binding;
    int classID;
};

BindingSlot g_Bindings[kMaxAnimationBindingTypes] = {};

bool IsValidType(int bindingType)
{
    return bindingType >= 0 && bindingType < kMaxAnimationBindingTypes;
}
} // namespace

bool RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    if (!IsValidType(bindingType))
    {
        ErrorString(Format("Animation binding type %d is out of range (0..%d).", bindingType, kMaxAnimationBindingTypes - 1));
        return false;
    }
    g_Bindings[bindingType] = BindingSlot{binding, classID};
    return true;
}

void UnregisterAnimationBinding(int bindingType)
{
    if (IsValidType(bindingType))
        g_Bindings[bindingType] = BindingSlot{nullptr, 0};
}

IAnimationBinding* GetAnimationBinding(int bindingType)
{
    return IsValidType(bindingType) ? g_Bindings[bindingType].binding : nullptr;
}

int GetAnimationBindingClassID(int bindingType)
{
    return IsValidType(bindingType) && g_Bindings[bindingType].binding != nullptr ? g_Bindings[bindingType].classID : -1;
}
