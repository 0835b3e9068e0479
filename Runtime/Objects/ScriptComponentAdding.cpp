#include "Runtime/Objects/ScriptComponentAdding.h"

namespace
{
const ScriptComponentAdding* s_ScriptComponentAdding = nullptr;
}

const ScriptComponentAdding* GetScriptComponentAdding()
{
    return s_ScriptComponentAdding;
}

void SetScriptComponentAdding(const ScriptComponentAdding* adding)
{
    s_ScriptComponentAdding = adding;
}
