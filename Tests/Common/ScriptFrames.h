#pragma once

#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Common/ManualFrameClock.h"

// Frames of a set length on a manual clock, in the engine's order: the fixed step, Update (which
// starts new behaviours first), the coroutines and delayed calls of the frame, LateUpdate, the calls
// after it. Script components run inside as they do in the player. Over another fixture (the audio
// suites' sources, say) as ScriptFramesOver<ThatFixture>; AfterFrame lets it run its own frame step.
template <class Base>
class ScriptFramesOver : public Base
{
protected:
    // An eighth of a second: exact in binary, so progress sums land exactly on 1.
    static constexpr double kFrameTime = 0.125;

    void SetUp() override
    {
        Base::SetUp();
        m_Clock.Install(kFrameTime);
        m_Time = m_Clock.time;
        m_Calls = m_Clock.calls;
    }
    void TearDown() override
    {
        for (TavixEngine::GameObject* host : *m_Hosts)
            TavixEngine::Object::DestroyImmediate(host, false);
        Frame(); // what was destroyed goes
        m_Clock.Remove();
        VortanApiGCHandleFree(m_HostsHandle);
        Base::TearDown();
    }
    virtual void AfterFrame() {}

    void Frame(double seconds = kFrameTime)
    {
        m_Clock.Advance(seconds);
        m_Calls->Update(FrameStartPass);
        m_Time->SetInsideFixedStep(true);
        GetFixedBehaviourManager().Update();
        m_Calls->Update(FixedStepPass);
        m_Time->SetInsideFixedStep(false);
        GetBehaviourManager().Update();
        m_Calls->Update(FramePass);
        GetLateBehaviourManager().Update();
        m_Calls->Update(FramePass);
        m_Calls->Update(EndOfFramePass);
        AfterFrame();
    }
    void Frames(int count, double seconds = kFrameTime)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

    // A game object the test owns; destroyed at its end.
    TavixEngine::GameObject* Host(const char* name = "Host")
    {
        auto* host = VortanNew<TavixEngine::GameObject>(System::String::New(name));
        m_Hosts->Add(host);
        return host;
    }
    static TavixEngine::Vector3 Position(TavixEngine::GameObject* object) { return object->get_transform()->get_position(); }
    static TavixEngine::Vector3 Scale(TavixEngine::GameObject* object) { return object->get_transform()->get_localScale(); }
    static TavixEngine::Vector3 Angles(TavixEngine::GameObject* object) { return object->get_transform()->GetEulerDegrees(); }

    // The fixture lives outside the collector's view: a handle keeps the list (and the hosts) alive.
    System::Collections::Generic::List<TavixEngine::GameObject*>* m_Hosts =
        System::Collections::Generic::List<TavixEngine::GameObject*>::New();
    const VortanGCHandle m_HostsHandle = VortanApiGCHandleNew(m_Hosts, false);
    ManualFrameClock m_Clock;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};

class ScriptFrames : public ScriptFramesOver<testing::Test>
{
};
