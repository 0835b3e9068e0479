/*
 * Hands a class's registration data to the process-wide type registry as one descriptor, and
 * supplies the factory that yields null for types that cannot be instantiated. Registration needs
 * the registry to exist already; otherwise it logs and leaves the storage untouched.
 */
#include "Runtime/Objects/ObjectDeclaration.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/TypeRegistry.h"

Object* ProduceNothing(MemoryLabel, int)
{
    return nullptr;
}

void RegisterObjectType(const TypeRecord* base, ObjectFactory factory, const char* className, int classID, int size,
                        const TypeOptions& options, TypeRecord* storage)
{
    TypeRegistry* registry = GetTypeRegistryPtr();
    if (registry == nullptr)
    {
        ErrorString(Format("Class %s cannot be registered while no type registry exists.", className));
        return;
    }
    TypeRegistrationDesc desc = {};
    // The values are positional, so they must keep the order of TypeRecord's members. The runtime
    // index is entered as undefined.
    desc.type = TypeRecord{base,
                           factory,
                           className,
                           options.classNamespace,
                           classID,
                           size,
                           kUndefinedRuntimeTypeIndex,
                           0,
                           static_cast<uint8_t>(options.isAbstract ? 1 : 0),
                           options.registrationFlag,
                           0};
    desc.storage = storage;
    desc.initialize = options.initialize;
    desc.postInitialize = options.postInitialize;
    desc.cleanup = options.cleanup;
    registry->RegisterType(desc);
}
