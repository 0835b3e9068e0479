#include "Runtime/Vortan/InternalCalls/TextBindings.h"

#include "Runtime/Text/Font.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
using TextRendering::Font;

Font& FontReceiver(ScriptingObject* self)
{
    Object* object = ScriptingObjectToNativeOrRaise(self);
    if (!object->Is<Font>())
        RaiseNullExceptionObject(self);
    return *static_cast<Font*>(object);
}

ScriptingObject* Font_get_material_Impl(ScriptingObject* self)
{
    return ScriptingObjectForInstanceID(FontReceiver(self).GetMaterial().GetInstanceID());
}

bool Font_HasCharacter_Impl(ScriptingObject* self, char16_t c)
{
    return FontReceiver(self).HasCharacter(static_cast<uint32_t>(c), 0, 0);
}

bool Font_get_dynamic_Impl(ScriptingObject* self)
{
    return FontReceiver(self).IsDynamic();
}

int32_t Font_get_fontSize_Impl(ScriptingObject* self)
{
    return FontReceiver(self).GetFontSize();
}
} // namespace

void RegisterTextBindings()
{
    RegisterInternalCall<Font_get_material>(&Font_get_material_Impl);
    RegisterInternalCall<Font_HasCharacter>(&Font_HasCharacter_Impl);
    RegisterInternalCall<Font_get_dynamic>(&Font_get_dynamic_Impl);
    RegisterInternalCall<Font_get_fontSize>(&Font_get_fontSize_Impl);
}
