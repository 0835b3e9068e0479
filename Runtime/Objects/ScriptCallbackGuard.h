#pragma once

#include <cstdint>

// Flags raised around script calls that must not change the set of objects or send messages: bit 0
// forbids immediate destruction (physics trigger and contact dispatch, animation events, validation
// callbacks), bit 2 forbids SendMessage (Awake, CheckConsistency, validation). Main thread.
enum ScriptCallbackGuardFlags : uint32_t
{
    kScriptCallbackGuardNone = 0,
    kDisallowImmediateDestroy = 1,
    kDisallowSendMessage = 4,
};

uint32_t GetScriptCallbackGuard();
// Returns the previous value.
uint32_t SetScriptCallbackGuard(uint32_t value);

// Raises flags for a scope and restores the previous value.
class ScriptCallbackGuardScope
{
public:
    explicit ScriptCallbackGuardScope(uint32_t flags) : m_Previous(SetScriptCallbackGuard(GetScriptCallbackGuard() | flags)) {}
    ~ScriptCallbackGuardScope() { SetScriptCallbackGuard(m_Previous); }
    ScriptCallbackGuardScope(const ScriptCallbackGuardScope&) = delete;
    ScriptCallbackGuardScope& operator=(const ScriptCallbackGuardScope&) = delete;

private:
    uint32_t m_Previous;
};
