#pragma once

#include <initializer_list>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/VortanManager.h"

// The script runtime with the engine's image and the given ones, a manual clock that a frame moves on
// by a fixed time, and the delayed calls that run coroutines and end-of-frame destruction. One stage
// per process (TheBenchScriptStage): the first call names the images the manager opens; classes that
// benchmarks add from C++ need no entry there.
class BenchScriptStage
{
public:
    static constexpr double kFrameSeconds = 1.0 / 30.0;

    explicit BenchScriptStage(std::initializer_list<const char*> images)
    {
        BehaviourBench::StartBenchScriptRuntime();
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll"};
        for (const char* image : images)
            manager->GetAssemblyNames().emplace_back(image);
        manager->OnAfterLoad(0);
        SetTimeSinceStartupSource(&Clock);
        time = NewObject<TimeManager>();
        calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kTimeManagerSlot, time);
        SetManagerBySlot(kDelayedCallManagerSlot, calls);
        time->ResetTime(true);
        Frame();
        Frame();
    }
    void Frame()
    {
        s_Clock += kFrameSeconds;
        time->Update();
        GetBehaviourManager().Update();
        calls->Update(FramePass);
        calls->Update(EndOfFramePass);
    }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;

private:
    static double Clock() { return s_Clock; }
    static inline double s_Clock = 1.0;
};

// The process's one stage, made on first use.
inline BenchScriptStage& TheBenchScriptStage(std::initializer_list<const char*> images)
{
    static BenchScriptStage s_Stage(images);
    return s_Stage;
}
