/*
 * Lets modules register custom property bindings under a small integer type and answers lookups by
 * that type. The binding pointer and its class pair both live in the shared registry, which the
 * first valid registration creates; lookups made before then report none.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

// The registering modules' entry: their bindings live in the animated property binding registry.

namespace
{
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
    AnimationBindingRegistry& registry = CreateAnimationBindingRegistry();
    // Registering a type again replaces its class: the type keeps one place in the search order.
    UnregisterAnimationBinding(bindingType);
    RegisterClassBinding(registry, classID, bindingType, binding);
    return true;
}

void UnregisterAnimationBinding(int bindingType)
{
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    if (registry == nullptr || !IsValidType(bindingType))
        return;
    // The slot and the class pair are cleared together; the binding object itself is not deleted
    // here.
    registry->bindings[size_t(bindingType)] = nullptr;
    auto& pairs = registry->classBindings;
    // Runs from the back so that erasing a pair does not shift the indices still to be visited.
    for (size_t i = pairs.size(); i-- > 0;)
        if (pairs[i].bindingType == bindingType)
            pairs.erase(i, i + 1);
}

IAnimationBinding* GetAnimationBinding(int bindingType)
{
    const AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    return registry != nullptr && IsValidType(bindingType) ? registry->bindings[size_t(bindingType)] : nullptr;
}

int GetAnimationBindingClassID(int bindingType)
{
    if (GetAnimationBinding(bindingType) == nullptr)
        return -1;
    // The registry pointer cannot be null here, since GetAnimationBinding has just found a binding
    // in it.
    for (const auto& pair : GetAnimationBindingRegistry()->classBindings)
        if (pair.bindingType == bindingType)
            return pair.classID;
    return -1;
}
