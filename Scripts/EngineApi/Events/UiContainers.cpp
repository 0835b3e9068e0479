#include "Scripts/EngineApi/Events/UiContainers.h"

#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/UiDispatchGenerics.h"

VORTAN_CLASS_BEGIN(TavixEngine::UI::UiEventRecordBase, TavixEngine::kImage, "TavixEngine.EventSystems", "UiEventRecordBase",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(consumed, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ClearConsumed, kVortanMethodSlot);
    VORTAN_METHOD(Consume, kVortanMethodSlot);
    VORTAN_METHOD(IsConsumed, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
constinit VortanClass s_IndexedList;
constinit VortanClass s_UiObjectPool;
constinit VortanClass s_UiListPool;
constinit VortanClass s_TweenCoroutineRunner;
constinit VortanClass s_TweenCoroutine;
constinit VortanClass s_UiEventFunction;

void RegisterDefinition(VortanClass* klass, const char* namespaze, const char* name, VortanClass* parent, uint32_t flags)
{
    VortanClassIdentity identity;
    identity.image = TavixEngine::kImage;
    identity.namespaze = namespaze;
    identity.name = name;
    identity.parent = parent;
    identity.flags = flags;
    identity.instanceSize = static_cast<int32_t>(kVortanObjectHeaderSize);
    identity.valueSize = sizeof(void*);
    VortanRegisterClass(klass, identity);
    klass->genericDefinition = true;
}

struct DefinitionRegistrar
{
    DefinitionRegistrar()
    {
        VortanClass* object = VortanCorlib::Object();
        RegisterDefinition(&s_IndexedList, "TavixEngine.UI.Collections", "IndexedList`1", object, kVortanTypeAttrPublic);
        RegisterDefinition(&s_UiObjectPool, "TavixEngine.UI", "UiObjectPool`1", object, kVortanTypeAttrNotPublic);
        RegisterDefinition(&s_UiListPool, "TavixEngine.UI", "UiListPool`1", object,
                           kVortanTypeAttrNotPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed);
        RegisterDefinition(&s_TweenCoroutineRunner, "TavixEngine.UI.CoroutineTween", "TweenCoroutineRunner`1", object,
                           kVortanTypeAttrNotPublic);
        RegisterDefinition(&s_TweenCoroutine, "TavixEngine.UI.CoroutineTween", "TweenCoroutine`1", object,
                           kVortanTypeAttrNotPublic | kVortanTypeAttrSealed);
        RegisterDefinition(&s_UiEventFunction, "TavixEngine.UI", "UiEventFunction`1",
                           System::MulticastDelegate::StaticClass(), kVortanTypeAttrPublic | kVortanTypeAttrSealed);
    }
} s_DefinitionRegistrar;
} // namespace

VortanClass* TavixEngine::UI::IndexedListDefinition()
{
    return &s_IndexedList;
}

VortanClass* TavixEngine::UI::UiObjectPoolDefinition()
{
    return &s_UiObjectPool;
}

VortanClass* TavixEngine::UI::UiListPoolDefinition()
{
    return &s_UiListPool;
}

VortanClass* TavixEngine::UI::TweenCoroutineRunnerDefinition()
{
    return &s_TweenCoroutineRunner;
}

VortanClass* TavixEngine::UI::TweenCoroutineDefinition()
{
    return &s_TweenCoroutine;
}

VortanClass* TavixEngine::UI::UiEventFunctionDefinition()
{
    return &s_UiEventFunction;
}
