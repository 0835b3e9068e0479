#include "Runtime/Objects/ScriptComponentIdentity.h"

namespace
{
const ScriptComponentIdentity* s_ScriptComponentIdentity = nullptr;
}

const ScriptComponentIdentity* GetScriptComponentIdentity()
{
    return s_ScriptComponentIdentity;
}

void SetScriptComponentIdentity(const ScriptComponentIdentity* identity)
{
    s_ScriptComponentIdentity = identity;
}
