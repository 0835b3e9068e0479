#pragma once

// The module's GUI pass around a test body, shared by the immediate-mode GUI suites.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Scripts/EngineApi/Event.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

// The module's GUI pass around a test function, as a script behaviour's OnGUI would run.
class GUIPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Started = !IsIMGUIInitialized();
        InitializeIMGUI();
        TavixEngine::Event::Internal_MakeMasterEventCurrent(0);
    }
    void TearDown() override
    {
        if (m_Started)
            CleanupIMGUI();
    }

    // Runs body inside a GUI pass of the given event type; answers the exception it left.
    template <class F>
    std::string InPass(int type, F body, int layoutType = 0, int32_t instanceID = 0)
    {
        GetGUIState(0)->event->type = type;
        s_Body = [&] { body(); };
        std::string raised = "nothing";
        s_Raised = &raised;
        IMGUIModule::DoGUI(0, &m_Behaviour, layoutType, 0, &RunBody, nullptr, instanceID);
        s_Raised = nullptr;
        return raised;
    }

    static ScriptingException* RunBody(void*)
    {
        *s_Raised = EngineApiTests::Raised(s_Body);
        return nullptr;
    }

    static inline std::function<void()> s_Body;
    static inline std::string* s_Raised = nullptr;
    BehaviourGUIState m_Behaviour;
    bool m_Started = false;
};
