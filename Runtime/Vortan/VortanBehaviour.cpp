#include "Runtime/Vortan/VortanBehaviour.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

TAVIX_IMPLEMENT_OBJECT(VortanBehaviour, 114)

void VortanBehaviour::SetScript(VortanScript* script)
{
    m_Script = script;
    SetupInstance(script != nullptr ? script->GetScriptClass() : nullptr);
}

void VortanBehaviour::SetScriptClass(ScriptingClass* klass)
{
    m_Script = PPtr<VortanScript>();
    SetupInstance(klass);
}

core::string VortanBehaviour::GetScriptFullClassName() const
{
    if (const VortanScript* script = m_Script)
        return script->GetScriptFullClassName();
    if (m_ScriptClass == nullptr)
        return core::string();
    const char* namespaze = ScriptingClassGetNamespace(m_ScriptClass);
    if (namespaze == nullptr || namespaze[0] == '\0')
        return ScriptingClassGetName(m_ScriptClass);
    return Format("%s.%s", namespaze, ScriptingClassGetName(m_ScriptClass));
}

void VortanBehaviour::SetupInstance(ScriptingClass* klass)
{
    if (GetCachedScriptingObject() != nullptr)
        AttachScriptWrapper(nullptr);
    m_ScriptClass = klass;
    // An abstract class or an interface cannot have an instance.
    if (klass == nullptr || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return;

    const int32_t instanceID = GetInstanceID();
    ScriptingException* exception = nullptr;
    ScriptingObject* instance = ScriptingWrapperNewForNativeWithInit(klass, this, &exception);
    if (instance != nullptr && exception != nullptr)
        ScriptingLogException(exception, instanceID, nullptr);
    else if (instance == nullptr && GetGlobalPlayStateFlag())
        WarningStringObject(
            Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
            instanceID);
}

ScriptingClass* GetVortanBehaviourScriptingClass()
{
    return GetScriptingClassByName("TavixEngine.dll", "TavixEngine", "VortanBehaviour");
}
