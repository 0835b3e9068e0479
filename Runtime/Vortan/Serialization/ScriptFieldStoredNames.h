#pragma once

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

// Calls found(name) with the field's name, then with each former name its FormerlySerializedAs
// attributes give, until one is found; answers whether one was. Every reader of stored fields looks
// a field up this way, so data written under an older name still loads.
template <class Found>
bool ForEachStoredName(const SerializationCommand& command, Found&& found)
{
    if (found(command.name))
        return true;
    if (command.field == nullptr)
        return false;
    ScriptingClass* renamed = GetCoreScriptingClasses().formerlySerializedAsAttribute;
    const ScriptingAttributeArgument* arguments = nullptr;
    int argumentCount = 0;
    for (int i = 0;; ++i)
    {
        ScriptingClass* attribute = ScriptingFieldGetAttribute(command.field, i, &arguments, &argumentCount);
        if (attribute == nullptr)
            return false;
        if (attribute == renamed && argumentCount >= 1 && arguments[0].kind == ScriptingAttributeArgument::kString &&
            arguments[0].string != nullptr && found(arguments[0].string))
            return true;
    }
}
