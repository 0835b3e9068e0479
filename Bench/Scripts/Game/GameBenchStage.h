/*
 * Prepares the shared state that the game benchmarks run in, on the first call of TheStage; later
 * calls return the same object. Time comes from a variable instead of the real clock, so it moves
 * only when code changes that variable.
 */
#pragma once

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Support/ScriptImage.h"

// The script runtime with the engine, support and game images, the game's tags and a frame clock that
// one frame has advanced, made once for the game's benchmarks.
namespace GameBench
{
inline constexpr double kFrameSeconds = 1.0 / 30.0;

inline double g_Clock = 1.0;
inline double Clock()
{
    return g_Clock;
}

struct Stage
{
    Stage()
    {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", Support::kImage, Game::kImage};
            manager->OnAfterLoad(0);
        }
        tags = NewObject<TagManager>();
        int id = TagManager::kFirstUserTagID;
        // Ids run upward from the first user id in the order of kTags, so reordering that list
        // changes the ids.
        for (const char* tag : Game::Texts::kTags)
            tags->RegisterTag(id++, LabeledString(tag, MemoryLabel::BaseObject));
        SetManagerBySlot(kTagManagerSlot, tags);
        // Set before the time manager is made and reset, so its times come from g_Clock: reset at
        // 1.0, then updated at about 1.033.
        SetTimeSinceStartupSource(&Clock);
        time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, time);
        time->ResetTime(true);
        g_Clock += kFrameSeconds;
        time->Update();
    }
    TagManager* tags = nullptr;
    TimeManager* time = nullptr;
};

inline Stage& TheStage()
{
    static Stage s_Stage;
    return s_Stage;
}
} // namespace GameBench
