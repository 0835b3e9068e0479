#include "Runtime/Vortan/InternalCalls/ApplicationBindings.h"

#include "Platform/Shell/ShellURL.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
void Application_OpenURL_Impl(ScriptingString* url)
{
    ShellOpenURL(ScriptingStringToUtf8(url).c_str());
}
} // namespace

void RegisterApplicationBindings()
{
    RegisterInternalCall<Application_OpenURL>(&Application_OpenURL_Impl);
}
