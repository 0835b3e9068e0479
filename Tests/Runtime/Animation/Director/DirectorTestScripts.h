#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/Playable.h"

// Script classes that back test playables, a test player and the calls they saw.
namespace DirectorTests
{
constexpr const char* kImage = "DirectorTests.dll";

enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};
} // namespace DirectorTests
VORTAN_DECLARE_ENUM(DirectorTests::PlayState)

namespace DirectorTests
{
// The script form of the frame record.
struct FrameData
{
    VORTAN_STRUCT(FrameData)

    int32_t m_UpdateId;
    int32_t m_Padding;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;
};

// None of the five methods: its playables may be evaluated on job threads.
class Plain : public System::Object
{
    VORTAN_CLASS(Plain, System::Object)
};

class OnlyOnDestroy : public System::Object
{
    VORTAN_CLASS(OnlyOnDestroy, System::Object)

public:
    void OnDestroy();
};

class AllFive : public System::Object
{
    VORTAN_CLASS(AllFive, System::Object)

public:
    void PrepareFrame(FrameData info);
    void ProcessFrame(FrameData info, System::Object* playerData);
    void OnSetTime(float time);
    void OnSetPlayState(PlayState state);
    void OnDestroy();
};

// Derives from AllFive; the tests flag it as a generic definition, which resolution skips.
class GenericOfAllFive : public AllFive
{
    VORTAN_CLASS(GenericOfAllFive, AllFive)
};

// Takes its handle through "SetHandle"; its constructor runs after it.
class HandleHolder : public System::Object
{
    VORTAN_CLASS(HandleHolder, System::Object)

public:
    HandleHolder() : m_Constructed(true) {}
    void SetHandle(int32_t version, void* node);

    bool m_Constructed;
    int32_t m_Version;
    void* m_Node;
    bool m_ConstructedBeforeHandle;
};

// A value type: the handle lands in its first two fields.
struct HandleValue
{
    VORTAN_STRUCT(HandleValue)

    void* m_Node;
    int32_t m_Version;
};

// What the script methods saw, main thread only.
struct ScriptCalls
{
    int prepareFrames = 0;
    int processFrames = 0;
    int setTimes = 0;
    int setPlayStates = 0;
    int destroys = 0;
    float lastTime = 0.0f;
    int lastPlayState = -1;
    int lastUpdateId = -1;
    System::Object* lastPlayerData = nullptr;
    bool calledOffMainThread = false;
};
ScriptCalls& Calls();

void LinkScripts();
} // namespace DirectorTests

// A playable that counts its preparations and processings, from whichever thread runs them.
class CountingPlayable : public Playable
{
public:
    explicit CountingPlayable(ScriptingClass* klass) : Playable(klass, nullptr, kKindAnimation) {}

    void PrepareFrame(const DirectorFrameData& frameData) override;
    void ProcessFrame(int outputPort, const DirectorFrameData& frameData, DirectorPlayer* player) override;

    std::atomic<int> prepared{0};
    std::atomic<int> processed{0};
    std::atomic<int> preparedOffMainThread{0};
    std::atomic<int> lastPreparedUpdateId{-1};
};

// A player with its own phase, time mode and phase callback; counts what the manager tells it.
class TestDirectorPlayer : public DirectorPlayer
{
public:
    TestDirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}

    void AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks) override;
    void OnGraphTopologyChanged(DirectorFrameData& frameData, Playable* output, int outputPort) override;
    int GetTimeUpdateMode() const override { return timeMode; }
    void ResetUpdatePhase() override;

    static void PhaseCallback(dynamic_array<DirectorGraphEntry>& entries);

    int timeMode = kDirectorTimeScaled;
    int phase = kDirectorDefaultPhase;
    std::atomic<int> topologyChanges{0};
    std::atomic<int> topologyChangesOffMainThread{0};
    // The value of s_TopologyReports when this player last heard of a change (-1: never).
    int topologyReportIndex = -1;
    static inline std::atomic<int> s_TopologyReports{0};
    int phaseCallbacks = 0;
    // Run once by the next phase callback of this player.
    void (*onPhaseCallback)(TestDirectorPlayer& player) = nullptr;
};
