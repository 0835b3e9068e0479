#include "Runtime/Objects/MessageArgumentTypes.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
TypeRecord g_ArgumentTypes[kMessageArgumentTypeCount];

struct ArgumentTypeName
{
    int32_t classID;
    const char* name;
};

// In registration order.
constexpr ArgumentTypeName kArgumentTypes[kMessageArgumentTypeCount] = {
    {kMessageArgumentInt, "int"},
    {kMessageArgumentBool, "bool"},
    {kMessageArgumentFloat, "float"},
    {kMessageArgumentVoid, "void"},
    {kMessageArgumentPolygon2D, "Polygon2D"},
    {kMessageArgumentVector3f, "Vector3f"},
    {kMessageArgumentAudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool"},
    {kMessageArgumentAudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat"},
    {kMessageArgumentCollision, "Collision"},
    {kMessageArgumentCollision2D, "Collision2D"},
    {kMessageArgumentVortanObject, "VortanObject"},
    {kMessageArgumentRootMotionData, "RootMotionData"},
};
} // namespace

const TypeRecord* MessageArgumentType(int32_t classID)
{
    const int32_t slot = classID - kMessageArgumentInt;
    return slot >= 0 && slot < kMessageArgumentTypeCount ? &g_ArgumentTypes[slot] : nullptr;
}

void RegisterMessageArgumentTypes()
{
    TypeRegistry* registry = GetTypeRegistryPtr();
    if (registry == nullptr)
    {
        ErrorString("The message argument types cannot be registered while no type registry exists.");
        return;
    }
    for (const ArgumentTypeName& argument : kArgumentTypes)
    {
        TypeRegistrationDesc desc = {};
        desc.type = TypeRecord{nullptr, nullptr, argument.name, "", argument.classID, 0, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
        desc.storage = &g_ArgumentTypes[argument.classID - kMessageArgumentInt];
        registry->RegisterType(desc);
    }
}
