#include "Runtime/Services/Connect/RemoteSettingsStore.h"

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace TavixEngine::Connect
{
namespace
{
constexpr const char* kScriptAssembly = "TavixEngine.dll";
constexpr const char* kScriptNamespace = "TavixEngine";
constexpr const char* kScriptClass = "RemoteSettings";
constexpr const char* kScriptMethod = "CallOnUpdate";

// False for the values the store does not keep.
bool ToSetting(const JsonValue& value, RemoteSettingValue& setting)
{
    if (value.IsInt())
    {
        setting.kind = RemoteSettingValue::kInt;
        setting.number.intValue = value.GetInt();
    }
    else if (value.IsDouble())
    {
        setting.kind = RemoteSettingValue::kFloat;
        setting.number.floatValue = value.GetDouble();
    }
    else if (value.IsBool())
    {
        setting.kind = RemoteSettingValue::kBool;
        setting.number.boolValue = value.GetBool();
    }
    else if (value.IsString())
    {
        setting.kind = RemoteSettingValue::kString;
        setting.text.assign(value.GetString(), value.GetStringLength());
    }
    else
        return false;
    return true;
}
} // namespace

void RemoteSettingsStore::Register(ConfigListenerRegistry* registry)
{
    if (registry == nullptr || m_Registered)
        return;
    m_Registered = ConfigListenerRegistry::Register(registry->GetListeners(kSectionName), &OnSection, this);
}

void RemoteSettingsStore::Unregister(ConfigListenerRegistry* registry)
{
    if (registry == nullptr || !m_Registered)
        return;
    ConfigListenerRegistry::Unregister(registry->GetListeners(kSectionName), &OnSection, this);
    m_Registered = false;
}

std::map<core::string, RemoteSettingValue> RemoteSettingsStore::GetSettings()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Settings;
}

void RemoteSettingsStore::OnSection(void* store, const char* section, JsonTransferReader& reader)
{
    if (section != nullptr && std::strcmp(section, kSectionName) == 0)
        static_cast<RemoteSettingsStore*>(store)->ReadSection(reader);
}

void RemoteSettingsStore::ReadSection(JsonTransferReader& reader)
{
    const JsonValue* prefs = reader.GetMember(kSectionName);
    if (prefs == nullptr || !prefs->IsObject())
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Settings.clear();
    for (auto member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
    {
        RemoteSettingValue setting;
        if (!ToSetting(member->value, setting))
            continue;
        // A repeated member keeps its first value.
        m_Settings.emplace(core::string(member->name.GetString(), member->name.GetStringLength()), std::move(setting));
    }
    // No store pointer travels: the client may be gone by the time the queue runs.
    MainThreadCallQueue::Get().Post(&NotifyScripts, nullptr);
}

void RemoteSettingsStore::NotifyScripts(void*)
{
    if (!VortanApiIsInitialized())
        return;
    ScriptingMethod* method = LookupScriptingMethod(kScriptAssembly, kScriptNamespace, kScriptClass, kScriptMethod);
    if (method == nullptr)
        return;
    // A handler's exception ends the notification and is logged here.
    ScriptingInvocation invocation(method);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace TavixEngine::Connect
