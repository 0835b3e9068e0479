/*
 * Parses a configuration document once and passes the same reader to the listeners of each
 * registered section found in it. The registry counts its references and lives in memory from
 * MemAlloc, so Release has to pair the placement new in Create with an explicit destructor call
 * and MemFree.
 */
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"

namespace TavixEngine::Connect
{
ConfigListenerRegistry* ConfigListenerRegistry::Create()
{
    void* memory = MemAlloc(sizeof(ConfigListenerRegistry), static_cast<int>(alignof(ConfigListenerRegistry)), MemoryLabel::CloudService,
                            kAllocateOptionNone, "ConfigListenerRegistry", __LINE__);
    return memory != nullptr ? new (memory) ConfigListenerRegistry() : nullptr;
}

void ConfigListenerRegistry::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~ConfigListenerRegistry();
    MemFree(this, MemoryLabel::CloudService);
}

FixedCallbackList& ConfigListenerRegistry::GetListeners(const core::string& section)
{
    return m_Sections[section];
}

void ConfigListenerRegistry::Dispatch(const core::string& text)
{
    JsonTransferReader reader(text.c_str());
    if (reader.HasParseError())
        return;
    for (const auto& [section, listeners] : m_Sections)
    {
        if (reader.GetMember(section.c_str()) == nullptr)
            continue;
        listeners.Invoke<const char*, JsonTransferReader&>(section.c_str(), reader);
    }
}
} // namespace TavixEngine::Connect
