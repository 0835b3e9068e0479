#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/SupportScripts.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

// The engine image and the support image over the script runtime.
class SupportScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    SupportScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImageName}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        Support::LinkSupportScripts();
        VortanCorlib::LinkCoreLibrary();
        ScriptEngineEnvironment::SetUp();
    }
};
