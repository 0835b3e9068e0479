#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/ScriptImage.h"
#include "Scripts/EngineApi/StackTraceUtility.h"

// What an engine API source starts from: the image's name, the object root, the registration macros,
// and the serialization attributes the script bridge itself reads.
namespace TavixEngine
{
// Attributes the engine reads from script classes and fields. Their constructor arguments are kept in
// the runtime's metadata (VORTAN_CLASS_ATTRIBUTE / VORTAN_FIELD_ATTRIBUTE); instances made by
// reflection hold the same values in their fields.
class SerializeField : public System::Attribute
{
    VORTAN_CLASS(SerializeField, System::Attribute)
};

class SerializePrivateVariables : public System::Attribute
{
    VORTAN_CLASS(SerializePrivateVariables, System::Attribute)
};

// The order in which a behaviour's messages run relative to others: (int order).
class DefaultExecutionOrder : public System::Attribute
{
    VORTAN_CLASS(DefaultExecutionOrder, System::Attribute)

public:
    int32_t get_order() { return order; }
    int32_t order = 0;
};

namespace Serialization
{
// A former name of the field it marks: data stored under that name is read into the field.
class FormerlySerializedAsAttribute : public System::Attribute
{
    VORTAN_CLASS(FormerlySerializedAsAttribute, System::Attribute)

public:
    System::String* GetOldName() { return m_oldName; }
    System::String* m_oldName = nullptr;
};
} // namespace Serialization

} // namespace TavixEngine
