#pragma once

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/ScriptImage.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

// The engine image and the support image over the script runtime.
class SupportScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    SupportScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImage}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
    }
};
