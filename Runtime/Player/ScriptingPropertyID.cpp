/*
 * Turns a script string into a shader property index by converting it to UTF-8 and letting
 * FastPropertyName resolve it.
 */
#include "Runtime/Player/ScriptingPropertyID.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Vortan/ScriptingApi.h"

int32_t ScriptingStringToPropertyID(ScriptingString* name)
{
    if (name == nullptr)
        return -1;
    const core::string text = ScriptingStringToUtf8(name);
    FastPropertyName property;
    property.Init(text.c_str());
    return property.index;
}
