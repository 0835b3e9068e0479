#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class JsonTransferReader;

namespace TavixEngine::Connect
{
class ConfigListenerRegistry;

// One remote setting: the number is read by kind.
struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    int32_t kind = kInt;
    union
    {
        int32_t intValue;
        double floatValue;
        bool boolValue;
    } number{};
    core::string text;
};

// The "prefs" section of the remote configuration: every document that holds a "prefs" object
// replaces the whole store and tells the scripts (TavixEngine.RemoteSettings.CallOnUpdate on the
// main thread). A member of none of the four kinds (null, array, object, an integer beyond 32 bits
// that is not written as a floating-point number) is left out. The reader runs on the cloud job
// scheduler's worker; the mutex guards the map.
class RemoteSettingsStore
{
public:
    static constexpr const char* kSectionName = "prefs";

    void Register(ConfigListenerRegistry* registry);
    void Unregister(ConfigListenerRegistry* registry);
    bool IsRegistered() const { return m_Registered; }

    // A copy of the store as it is now.
    std::map<core::string, RemoteSettingValue> GetSettings();

    static void OnSection(void* store, const char* section, JsonTransferReader& reader);
    // Main thread: the script side's notification (nothing before the script runtime is up).
    static void NotifyScripts(void* userData);

private:
    void ReadSection(JsonTransferReader& reader);

    std::map<core::string, RemoteSettingValue> m_Settings;
    Mutex m_Mutex;
    bool m_Registered = false;
};
} // namespace TavixEngine::Connect
