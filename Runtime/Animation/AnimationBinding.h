#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class Object;

// One animated attribute as clips store it: "path" and "attribute" are name hashes. 16 bytes in memory,
// 24 when stored (no padding); transfers itself (AnimationClipCurves.cpp).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0; // instance id of the script, 0 for none
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static constexpr size_t kStoredBytes = 24;
    static const char* GetTypeString() { return "GenericBinding"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A binding resolved against its target: the binding's own property index and the object it drives.
struct BoundProperty
{
    int32_t index = -1;
    Object* targetObject = nullptr;
};

// The value types bindings answer (an object-reference property answers the class id of what it
// references instead).
constexpr int kBoundValueBool = 100001;
constexpr int kBoundValueFloat = 100002;
constexpr int kBoundValueNone = -1;

// How animation reaches a kind of property it does not know itself (custom binding types).
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundProperty& bound) const = 0;
    virtual void SetFloatValue(const BoundProperty& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const = 0;
    virtual Object* GetPPtrValue(const BoundProperty& bound) const = 0;
    // False when the attribute cannot be animated through this binding.
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const = 0;
    // The value type id of the binding's property and its index; -1 when it has none.
    virtual int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const = 0;
    virtual core::string AttributeNameFromPath(const GenericBinding& binding) const = 0;
    virtual core::string PathFromAttribute(const GenericBinding& binding) const = 0;
    // The curve attribute that animates the serialized property at path of target; empty when this
    // binding does not handle it.
    virtual core::string SerializedPathToAttribute(Object* target, const char* path) const
    {
        (void)target;
        (void)path;
        return core::string();
    }
};

// The custom bindings by binding type (0..kMaxAnimationBindingTypes-1), each for one class id, kept
// in the animated property binding registry (AnimationBindingRegistry.h). The caller keeps the
// binding alive until it unregisters it. Main thread.
constexpr int kMaxAnimationBindingTypes = 31;
bool RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding);
void UnregisterAnimationBinding(int bindingType);
IAnimationBinding* GetAnimationBinding(int bindingType);
// The class id the binding type was registered for; -1 when none.
int GetAnimationBindingClassID(int bindingType);
