#pragma once

#include <initializer_list>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Tests/Common/EngineClassesEnvironment.h"

// The player's order for suites that run scripts: classes registered and numbered, the script runtime
// started, then a script manager over the given images (made and loaded in place of the global
// managers). A suite links its script classes before calling SetUp.
class ScriptEngineEnvironment : public EngineClassesEnvironment
{
public:
    explicit ScriptEngineEnvironment(std::initializer_list<const char*> images) : m_Images(images) {}

    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        InitManagerSlotTypes();
        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
        m_Manager = NewObject<VortanManager>();
        for (const char* image : m_Images)
            m_Manager->GetAssemblyNames().push_back(image);
        m_Manager->OnAfterLoad(0);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Manager);
        m_Manager = nullptr;
        ShutdownScriptingRuntime();
        EngineClassesEnvironment::TearDown();
    }

    VortanManager* Manager() const { return m_Manager; }

private:
    std::vector<const char*> m_Images;
    VortanManager* m_Manager = nullptr;
};
