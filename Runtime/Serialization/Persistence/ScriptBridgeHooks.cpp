#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"

#include <atomic>

namespace
{
// Read by the loading thread while the main thread may install or remove the hooks.
std::atomic<const ScriptBridgeHooks*> g_ScriptBridgeHooks{nullptr};
} // namespace

void SetScriptBridgeHooks(const ScriptBridgeHooks* hooks)
{
    g_ScriptBridgeHooks.store(hooks);
}

const ScriptBridgeHooks* GetScriptBridgeHooks()
{
    return g_ScriptBridgeHooks.load();
}

ScriptBridgeThreadScope::ScriptBridgeThreadScope() : m_Attached(GetScriptBridgeHooks())
{
    if (m_Attached != nullptr)
        m_Attached->attachThread();
}

ScriptBridgeThreadScope::~ScriptBridgeThreadScope()
{
    if (m_Attached != nullptr)
        m_Attached->detachThread();
}
