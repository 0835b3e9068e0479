#include "Platform/ScriptRuntime/VortanCollections.h"

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

bool VortanObjectEquals(System::Object* a, System::Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return VortanCallVirtual<&System::Object::Equals>(a, b);
}

int32_t VortanObjectHash(System::Object* value)
{
    return value != nullptr ? VortanCallVirtual<&System::Object::GetHashCode>(value) : 0;
}

// The generic definitions; their constructed classes come from the templates in VortanCollections.h.
namespace
{
constinit VortanClass s_ListDefinition;
constinit VortanClass s_DictionaryDefinition;
constinit VortanClass s_StackDefinition;

void RegisterDefinition(VortanClass* klass, const char* name)
{
    VortanClassIdentity identity;
    identity.image = VortanCorlib::kImageName;
    identity.namespaze = "System.Collections.Generic";
    identity.name = name;
    identity.parent = VortanCorlib::Object();
    identity.flags = kVortanTypeAttrPublic | kVortanTypeAttrSerializable;
    identity.instanceSize = static_cast<int32_t>(kVortanObjectHeaderSize);
    identity.valueSize = sizeof(void*);
    VortanRegisterClass(klass, identity);
    klass->genericDefinition = true;
}

// Also on first use: a script class deriving from a constructed generic class completes the metadata
// while static initialisation still runs, and the lists its members name must find their definition.
void RegisterDefinitions()
{
    static const bool s_Registered = [] {
        RegisterDefinition(&s_ListDefinition, "List`1");
        RegisterDefinition(&s_DictionaryDefinition, "Dictionary`2");
        RegisterDefinition(&s_StackDefinition, "Stack`1");
        return true;
    }();
    (void)s_Registered;
}

struct DefinitionRegistrar
{
    DefinitionRegistrar() { RegisterDefinitions(); }
} s_DefinitionRegistrar;
} // namespace

VortanClass* VortanCorlibListDefinition()
{
    RegisterDefinitions();
    return &s_ListDefinition;
}

VortanClass* VortanCorlibDictionaryDefinition()
{
    RegisterDefinitions();
    return &s_DictionaryDefinition;
}

VortanClass* VortanCorlibStackDefinition()
{
    RegisterDefinitions();
    return &s_StackDefinition;
}
