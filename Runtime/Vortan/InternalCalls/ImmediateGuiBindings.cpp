#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"

namespace
{
constexpr MemoryLabel kStyleLabel = kScriptingNativeRecordLabel;

void StoreStyle(ScriptingObject* self, GUIStyle* style)
{
    TAVIX_DELETE(GetScriptingNativeRecord<GUIStyle>(self), kStyleLabel);
    SetScriptingNativeRecord(self, style);
}

void GUIStyle_Init_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    StoreStyle(self, TAVIX_NEW(GUIStyle, kStyleLabel));
}

void GUIStyle_InitCopy_Impl(ScriptingObject* self, ScriptingObject* other)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    const GUIStyle& source = GetScriptingNativeRecordOrRaise<GUIStyle>(other);
    StoreStyle(self, TAVIX_NEW(GUIStyle, kStyleLabel, source));
}

void GUIStyle_Cleanup_Impl(ScriptingObject* self)
{
    GUIStyle* style = GetScriptingNativeRecord<GUIStyle>(self);
    if (style == nullptr)
        return;
    SetScriptingNativeRecord<GUIStyle>(self, nullptr);
    TAVIX_DELETE(style, kStyleLabel);
}
} // namespace

void RegisterImmediateGuiBindings()
{
    RegisterInternalCall<GUIStyle_Init>(&GUIStyle_Init_Impl);
    RegisterInternalCall<GUIStyle_InitCopy>(&GUIStyle_InitCopy_Impl);
    RegisterInternalCall<GUIStyle_Cleanup>(&GUIStyle_Cleanup_Impl);
}
