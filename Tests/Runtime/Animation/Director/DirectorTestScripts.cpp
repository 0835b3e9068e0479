/*
 * Registers the test script classes with the script runtime and implements the methods that record
 * calls. The script methods write to one shared ScriptCalls without locking, while the playable
 * and the player count in their own members, atomically where job threads may reach them. The
 * overrides of CountingPlayable count first and then run the base behaviour.
 */
#include "Tests/Runtime/Animation/Director/DirectorTestScripts.h"

#include "Runtime/Foundation/Threads/ThreadId.h"

using namespace DirectorTests;

VORTAN_ENUM_BEGIN(DirectorTests::PlayState, kImage, "DirectorTests", "PlayState", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Paused);
    VORTAN_ENUM_VALUE(Playing);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(DirectorTests::FrameData, kImage, "DirectorTests", "FrameData", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_UpdateId, kVortanFieldAttrPublic);
    // Fills the four bytes between the 32-bit id and the double that follows.
    VORTAN_FIELD(m_Padding, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Time, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_LastTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_TimeScale, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::Plain, kImage, "DirectorTests", "Plain", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::OnlyOnDestroy, kImage, "DirectorTests", "OnlyOnDestroy", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::AllFive, kImage, "DirectorTests", "AllFive", kVortanTypeAttrPublic)
    VORTAN_METHOD(PrepareFrame, kVortanMethodAttrPublic);
    VORTAN_METHOD(ProcessFrame, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnSetTime, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnSetPlayState, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::GenericOfAllFive, kImage, "DirectorTests", "GenericOfAllFive`1", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::HandleHolder, kImage, "DirectorTests", "HandleHolder", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Constructed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Version, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Node, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_ConstructedBeforeHandle, kVortanFieldAttrPublic);
    VORTAN_METHOD(SetHandle, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DirectorTests::HandleValue, kImage, "DirectorTests", "HandleValue", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Node, kVortanFieldAttrPublic);
    // Comes after the node, the reverse of SetHandle's parameter order.
    VORTAN_FIELD(m_Version, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

ScriptCalls& DirectorTests::Calls()
{
    static ScriptCalls s_Calls;
    return s_Calls;
}

void DirectorTests::LinkScripts()
{
    // One class is enough to refer to, as the registrations share this unit; volatile keeps the
    // compiler from dropping the array.
    static const VortanClass* volatile s_Units[] = {Plain::StaticClass()};
    (void)s_Units;
}

namespace
{
void NoteThread()
{
    // The flag is only ever set here, so a single call from another thread stays visible until the
    // fixture resets the counters.
    if (!CurrentThreadIsMainThread())
        Calls().calledOffMainThread = true;
}
} // namespace

void AllFive::PrepareFrame(FrameData info)
{
    NoteThread();
    ++Calls().prepareFrames;
    Calls().lastUpdateId = info.m_UpdateId;
}

void AllFive::ProcessFrame(FrameData info, System::Object* playerData)
{
    NoteThread();
    ++Calls().processFrames;
    // Shared with PrepareFrame, so it holds the id of whichever ran last.
    Calls().lastUpdateId = info.m_UpdateId;
    Calls().lastPlayerData = playerData;
}

void AllFive::OnSetTime(float time)
{
    ++Calls().setTimes;
    Calls().lastTime = time;
}

void AllFive::OnSetPlayState(PlayState state)
{
    ++Calls().setPlayStates;
    // Kept as an int so that the initial -1 can mean "never called": Paused is 0 and Playing is 1.
    Calls().lastPlayState = static_cast<int>(state);
}

void AllFive::OnDestroy()
{
    ++Calls().destroys;
}

void OnlyOnDestroy::OnDestroy()
{
    // The same counter as AllFive's: destroying one script of each class gives 2.
    ++Calls().destroys;
}

void HandleHolder::SetHandle(int32_t version, void* node)
{
    m_Version = version;
    m_Node = node;
    // Records whether the constructor had already run when the handle arrived. The constructor
    // writes only m_Constructed, so a handle stored before it is kept.
    m_ConstructedBeforeHandle = m_Constructed;
}

// --- Test playable and player -----------------------------------------------------------------------

void CountingPlayable::PrepareFrame(const DirectorFrameData& frameData)
{
    ++prepared;
    lastPreparedUpdateId = frameData.updateId;
    if (!CurrentThreadIsMainThread())
        ++preparedOffMainThread;
    Playable::PrepareFrame(frameData);
}

void CountingPlayable::ProcessFrame(int outputPort, const DirectorFrameData& frameData, DirectorPlayer* player)
{
    ++processed;
    Playable::ProcessFrame(outputPort, frameData, player);
}

void TestDirectorPlayer::AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks)
{
    // The phase is copied into the callback, so a later change of the member does not reach
    // callbacks already appended.
    callbacks.push_back(DirectorUpdateCallback{&TestDirectorPlayer::PhaseCallback, phase});
}

void TestDirectorPlayer::OnGraphTopologyChanged(DirectorFrameData&, Playable*, int)
{
    ++topologyChanges;
    if (!CurrentThreadIsMainThread())
        ++topologyChangesOffMainThread;
    // Each report takes the next number: with the counter at 4, the first player told gets 4 and
    // the second 5. The fixture does not reset the counter, so only the order between players
    // means anything.
    topologyReportIndex = s_TopologyReports++;
}

void TestDirectorPlayer::ResetUpdatePhase()
{
    // Without a graph there is nothing to move to the phase.
    if (GetGraph() != nullptr)
        GetGraph()->SetUpdatePhase(phase);
}

void TestDirectorPlayer::PhaseCallback(dynamic_array<DirectorGraphEntry>& entries)
{
    for (DirectorGraphEntry& entry : entries)
    {
        // The cast is unchecked: entries reaching this callback must belong to TestDirectorPlayer
        // objects.
        auto* player = static_cast<TestDirectorPlayer*>(entry.player);
        ++player->phaseCallbacks;
        if (auto action = player->onPhaseCallback)
        {
            // Cleared before the call, so the action runs once even if it leads back here, and it
            // may set a new action for the next callback.
            player->onPhaseCallback = nullptr;
            action(*player);
        }
    }
    // Runs after the loop, so the actions have made their changes before the batch is processed.
    DirectorPlayer::ProcessGraphEntries(entries);
}
