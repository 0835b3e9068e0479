#pragma once

#include <atomic>

#include "Runtime/Vortan/ScriptingTypes.h"

struct SerializationCache;

// What the engine keeps per script class, shared by every behaviour of the class. The serialization
// cache is built on the first transfer of an instance and published once; it lives as long as this record.
class VortanScriptCache
{
public:
    explicit VortanScriptCache(ScriptingClass* klass) : m_Class(klass) {}
    ~VortanScriptCache();
    VortanScriptCache(const VortanScriptCache&) = delete;
    VortanScriptCache& operator=(const VortanScriptCache&) = delete;

    ScriptingClass* GetClass() const { return m_Class; }
    std::atomic<SerializationCache*>& SerializationCacheSlot() { return m_SerializationCache; }

private:
    ScriptingClass* m_Class;
    std::atomic<SerializationCache*> m_SerializationCache{nullptr};
};
