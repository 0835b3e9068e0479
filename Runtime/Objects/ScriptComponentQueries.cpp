#include "Runtime/Objects/ScriptComponentQueries.h"

#include <utility>

namespace
{
const ScriptComponentQueries* g_ScriptQueries = nullptr;
}

const ScriptComponentQueries* SetScriptComponentQueries(const ScriptComponentQueries* queries)
{
    return std::exchange(g_ScriptQueries, queries);
}

const ScriptComponentQueries* GetScriptComponentQueries()
{
    return g_ScriptQueries;
}
