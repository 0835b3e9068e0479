#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/String.h"

class JsonTransferReader;

namespace TavixEngine::Connect
{
// Hands each section of the remote configuration document to the code that registered for it.
// Sections run in byte order of their names, each section's listeners in registration order; a
// section once named stays in the map for the registry's life. Listeners look their own section up
// by name in the reader, which sits on the whole document.
//
// Registration happens on the main thread while the client starts or stops; Dispatch on the cloud
// job scheduler's worker. Only the reference count is atomic.
class ConfigListenerRegistry
{
public:
    using Callback = void (*)(const char* section, JsonTransferReader& reader);
    using CallbackWithUserData = void (*)(void* userData, const char* section, JsonTransferReader& reader);

    // A registry holding one reference; the last Release frees it.
    static ConfigListenerRegistry* Create();

    ConfigListenerRegistry(const ConfigListenerRegistry&) = delete;
    ConfigListenerRegistry& operator=(const ConfigListenerRegistry&) = delete;

    // The section's list; made empty the first time the name is asked for. The reference stays valid
    // for the registry's life.
    FixedCallbackList& GetListeners(const core::string& section);

    // At most FixedCallbackList::kMaxCallback per list: the next one logs and is refused (false).
    static bool Register(FixedCallbackList& list, Callback callback) { return list.Register(callback, nullptr, nullptr); }
    static bool Register(FixedCallbackList& list, CallbackWithUserData callback, void* userData)
    {
        return list.Register(nullptr, callback, userData);
    }
    // Removes the first entry of that callback (and, for entries with user data, that user data).
    static void Unregister(FixedCallbackList& list, Callback callback) { list.Unregister(callback, nullptr); }
    static void Unregister(FixedCallbackList& list, CallbackWithUserData callback, void* userData)
    {
        list.Unregister(callback, userData);
    }

    // Parses text once; text that does not parse calls nobody.
    void Dispatch(const core::string& text);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

private:
    ConfigListenerRegistry() = default;
    ~ConfigListenerRegistry() = default;

    // std::string's ordering compares bytes as unsigned char: the byte order the sections run in.
    std::map<core::string, FixedCallbackList> m_Sections;
    std::atomic<int32_t> m_RefCount{1};
};
} // namespace TavixEngine::Connect
