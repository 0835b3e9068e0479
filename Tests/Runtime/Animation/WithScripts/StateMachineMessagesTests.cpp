/*
 * Sends state and state machine messages straight to script behaviours through a stand-alone
 * sender, without a running controller. TestSender supplies the behaviour list, the indices and
 * the keyed ranges that Describe fills in; a send looks up the range for a hash and layer, and
 * goes through its indices to the behaviours. Plain takes the short method forms and WithHandle
 * the long ones with a playable handle, and both write to the shared list Heard(). The tests
 * compare that list with the send's return value for normal delivery, a controller removed midway,
 * an unknown message and stale data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/LogCapture.h"

namespace StateMachineMessagesTests
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// What a four-parameter method receives last: the controller playable's handle, as a value.
struct HandleProbe
{
    // Passed by value through the script call, so the fields and their registration below must
    // agree for the handle to arrive intact.
    VORTAN_STRUCT(HandleProbe)
    void* node;
    int32_t version;
};

// Set by the test: the sender a behaviour cuts from its controller.
bool* g_Controller = nullptr;

// Declares no OnStateMachineExit, so that message reaches only the base's version and leaves no
// entry in the list.
class Plain : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(Plain, TavixEngine::StateMachineBehaviour)

public:
    void OnStateEnter(TavixEngine::Object* animator, TavixEngine::AnimatorStateInfo info, int32_t layer)
    {
        // A null animator is written into the text, so the expected strings also check what was
        // passed as the first argument.
        Heard().push_back("plain enter " + std::to_string(info.m_FullPathHash) + " " + std::to_string(layer) +
                          (animator == nullptr ? " no animator" : ""));
    }
    void OnStateUpdate(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t)
    {
        // The entry is made first, then the flag that TestSender::HasController returns is
        // cleared, so the sender loses its controller while the delivery is still going on.
        Heard().push_back("plain update, controller removed");
        *g_Controller = false;
    }
    void OnStateMachineEnter(TavixEngine::Object*, int32_t hash) { Heard().push_back("plain machine enter " + std::to_string(hash)); }
};

// The counterpart of Plain: each method takes the handle as an extra last parameter. It declares
// no OnStateMachineEnter, so it stays silent for that message.
class WithHandle : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(WithHandle, TavixEngine::StateMachineBehaviour)

public:
    void OnStateEnter(TavixEngine::Object*, TavixEngine::AnimatorStateInfo info, int32_t layer, HandleProbe handle)
    {
        // std::to_string prints a float with six decimals, so 0.5 is expected as "0.500000".
        Heard().push_back("handle enter " + std::to_string(info.m_NormalizedTime) + " " + std::to_string(layer) + " " +
                          std::to_string(handle.version) + (handle.node != nullptr ? " node" : " no node"));
    }
    void OnStateUpdate(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t, HandleProbe) { Heard().push_back("handle update"); }
    void OnStateMachineExit(TavixEngine::Object*, int32_t hash, HandleProbe handle)
    {
        Heard().push_back("handle machine exit " + std::to_string(hash) + " " + std::to_string(handle.version));
    }
};
} // namespace StateMachineMessagesTests

// HandleProbe is registered along with the classes whose method signatures name it.
VORTAN_CLASS_BEGIN(StateMachineMessagesTests::HandleProbe, "TavixEngine.dll", "StateMachineTests", "HandleProbe",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(node, kVortanFieldAttrPublic);
    VORTAN_FIELD(version, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StateMachineMessagesTests::Plain, "TavixEngine.dll", "StateMachineTests", "Plain", kVortanTypeAttrPublic)
    VORTAN_METHOD_OVERLOAD(OnStateEnter, void (StateMachineMessagesTests::Plain::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, void (StateMachineMessagesTests::Plain::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, void (StateMachineMessagesTests::Plain::*)(TavixEngine::Object*, int32_t),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StateMachineMessagesTests::WithHandle, "TavixEngine.dll", "StateMachineTests", "WithHandle", kVortanTypeAttrPublic)
    VORTAN_METHOD_OVERLOAD(OnStateEnter,
                           void (StateMachineMessagesTests::WithHandle::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t,
                                                                          StateMachineMessagesTests::HandleProbe),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate,
                           void (StateMachineMessagesTests::WithHandle::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t,
                                                                          StateMachineMessagesTests::HandleProbe),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineExit,
                           void (StateMachineMessagesTests::WithHandle::*)(TavixEngine::Object*, int32_t, StateMachineMessagesTests::HandleProbe),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

using StateMachineMessagesTests::Heard;
using Strings = std::vector<std::string>;
using namespace gaitmor;

namespace
{
// The controller playable's side of a delivery, over lists the test fills.
class TestSender final : public IStateMachineBehaviourSender
{
public:
    // Reads the flag on each call, so a change made by a behaviour is seen the next time the
    // sender is asked.
    bool HasController() const override { return controller; }
    bool HasStateMachineBehaviours() const override { return !behaviours.empty(); }
    // Hands out the sender's own list, not a copy, so it must stay alive and in place during a
    // send.
    const dynamic_array<PPtr<VortanBehaviour>>* GetStateMachineBehaviours() const override { return &behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override { return &description; }

    bool controller = true;
    dynamic_array<PPtr<VortanBehaviour>> behaviours{MemoryLabel::Animation};
    StateMachineBehaviourVectorDescription description;
};

// Makes one behaviour of each class and a sender record for each test. The sender starts with no
// behaviours or ranges until the test calls Describe.
class StateMachineMessages : public testing::Test
{
protected:
    // The two hashes differ so that a state and a state machine can have separate ranges in one
    // description.
    static constexpr uint32_t kState = 1234;
    static constexpr uint32_t kMachine = 777;

    void SetUp() override
    {
        RegisterStateMachineMessageSlots();
        Heard().clear();
        // Points into this fixture, so TearDown must clear it before the sender goes away.
        StateMachineMessagesTests::g_Controller = &m_Sender.controller;
        m_Plain = Make(StateMachineMessagesTests::Plain::StaticClass());
        m_WithHandle = Make(StateMachineMessagesTests::WithHandle::StaticClass());
        m_Record.sender = &m_Sender;
        // With no controller playable the behaviours receive a null animator and a handle with a
        // null node, which is why the expected texts say "no animator" and "no node".
        m_Record.controllerPlayable = nullptr;
    }
    void TearDown() override
    {
        // Some tests destroy a behaviour themselves, and the stored pointer cannot show that. The
        // ID lookup can, so only behaviours that are still bound to their ID are destroyed here.
        for (size_t i = 0; i < m_Made.size(); ++i)
            if (m_Made[i] != nullptr && FindBoundVortanBehaviour(m_Ids[i]) == m_Made[i])
                DestroyObjectImmediateFromScript(m_Made[i], true);
        StateMachineMessagesTests::g_Controller = nullptr;
    }
    VortanBehaviour* Make(ScriptingClass* klass)
    {
        ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(klass), true);
        auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
        m_Made.push_back(behaviour);
        // A failed creation stores 0, so that m_Ids keeps the same length as m_Made and index i
        // means the same behaviour in both.
        m_Ids.push_back(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
        return behaviour;
    }
    // The behaviour list, then one range per key over the indices.
    void Describe(std::initializer_list<VortanBehaviour*> list, std::initializer_list<uint32_t> indices,
                  std::initializer_list<std::pair<StateKey, StateRange>> ranges)
    {
        // Everything is appended, so a second call in the same test would add to the first
        // description instead of replacing it.
        for (VortanBehaviour* behaviour : list)
            m_Sender.behaviours.push_back(PPtr<VortanBehaviour>(behaviour));
        for (uint32_t index : indices)
            m_Sender.description.m_StateMachineBehaviourIndices.push_back(index);
        for (const auto& range : ranges)
            m_Sender.description.m_StateMachineBehaviourRanges.push_back(range);
    }
    // The path is cast to the record's signed hash; the small values used here stay the same.
    static AnimatorStateInfoRecord Info(uint32_t fullPath, float normalizedTime = 0.5f)
    {
        AnimatorStateInfoRecord info;
        info.fullPathHash = static_cast<int32_t>(fullPath);
        info.normalizedTime = normalizedTime;
        return info;
    }

    TestSender m_Sender;
    BehaviourSenderRecord m_Record;
    VortanBehaviour* m_Plain = nullptr;
    VortanBehaviour* m_WithHandle = nullptr;
    std::vector<VortanBehaviour*> m_Made;
    std::vector<int32_t> m_Ids;
};

TEST_F(StateMachineMessages, TwoBehavioursHearInIndexOrderAndOnlyTheLongFormGetsTheHandle)
{
    ASSERT_NE(m_Plain, nullptr);
    ASSERT_NE(m_WithHandle, nullptr);
    // The state's range picks indices 1 and 0 (in that order); layer 2 only.
    Describe({m_Plain, m_WithHandle}, {0, 1, 0}, {{StateKey{kState, 2}, StateRange{1, 2}}});
    // The range starts at entry 1 and takes two, leaving out the first 0. Index 1 is WithHandle
    // and index 0 is Plain, so the handle form is heard first although it is second in the list.
    EXPECT_TRUE(SendStateMessage(&m_Record, Info(kState), 2, kMessageStateEnter));
    EXPECT_EQ(Heard(), (Strings{"handle enter 0.500000 2 10 no node", "plain enter 1234 2 no animator"}));

    Heard().clear();
    EXPECT_FALSE(SendStateMessage(&m_Record, Info(kState), 1, kMessageStateEnter)) << "the layer is part of the key";
    EXPECT_FALSE(SendStateMessage(&m_Record, Info(kState + 1), 2, kMessageStateEnter)) << "no range";
    // Neither class declares OnStateExit, so true here means that a method was called, not that
    // anything was recorded.
    EXPECT_TRUE(SendStateMessage(&m_Record, Info(kState), 2, kMessageStateExit)) << "the base's empty method runs";
    EXPECT_TRUE(Heard().empty());
}

TEST_F(StateMachineMessages, StateMachineMessagesCarryThePathHash)
{
    Describe({m_Plain, m_WithHandle}, {0, 1}, {{StateKey{kMachine, 0}, StateRange{0, 2}}});
    EXPECT_TRUE(SendStateMachineMessage(&m_Record, kMachine, 0, kMessageStateMachineEnter));
    EXPECT_TRUE(SendStateMachineMessage(&m_Record, kMachine, 0, kMessageStateMachineExit));
    // Both sends reach both behaviours, but each message is declared by only one of the classes,
    // so there is one entry per send.
    EXPECT_EQ(Heard(), (Strings{"plain machine enter 777", "handle machine exit 777 10"}));
}

TEST_F(StateMachineMessages, ARemovedControllerEndsTheDelivery)
{
    Describe({m_Plain, m_WithHandle}, {0, 1}, {{StateKey{kState, 0}, StateRange{0, 2}}});
    // Plain is index 0 and cuts the controller, so WithHandle's "handle update" never appears. The
    // send still returns true because one behaviour was called.
    EXPECT_TRUE(SendStateMessage(&m_Record, Info(kState), 0, kMessageStateUpdate));
    EXPECT_EQ(Heard(), (Strings{"plain update, controller removed"}));
    EXPECT_FALSE(IsSenderValid(&m_Record));
    // The range still matches, but without a controller the send is refused before Plain is called
    // again.
    EXPECT_FALSE(SendStateMessage(&m_Record, Info(kState), 0, kMessageStateUpdate));
    EXPECT_EQ(Heard().size(), 1u);
    // A null record is allowed and counts as invalid.
    EXPECT_FALSE(IsSenderValid(nullptr));
}

TEST_F(StateMachineMessages, AnUnknownIdWarnsOncePerLiveEnabledBehaviourAndCallsNothing)
{
    VortanBehaviour* disabled = Make(StateMachineMessagesTests::Plain::StaticClass());
    disabled->SetEnabled(false);
    Describe({m_Plain, m_WithHandle, disabled}, {0, 1, 2}, {{StateKey{kState, 0}, StateRange{0, 3}}});
    // Has to exist before the send to catch its warnings.
    LogCapture log;
    EXPECT_FALSE(SendStateMessage(&m_Record, Info(kState), 0, 5));
    // The range covers three behaviours, but the disabled one gives no warning, which leaves two.
    EXPECT_EQ(log.CountContaining("Unknow Message ID: 5"), 2u);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(StateMachineMessages, StaleIndicesRangesAndDestroyedBehavioursAreSkipped)
{
    VortanBehaviour* gone = Make(StateMachineMessagesTests::Plain::StaticClass());
    // Index 7 is past the list; the range runs past the stored indices and is cut at their end.
    Describe({gone, m_WithHandle}, {7, 0, 1}, {{StateKey{kState, 0}, StateRange{0, 40}}, {StateKey{kMachine, 0}, StateRange{9, 1}}});
    // Destroyed after Describe, so the sender's list still holds a reference to it, now stale.
    DestroyObjectImmediateFromScript(gone, true);
    // The 40 entries are cut to the three stored ones: 7 is beyond the list of two, 0 is the
    // destroyed behaviour, and 1 is WithHandle. One live behaviour is enough for the send to
    // return true.
    EXPECT_TRUE(SendStateMessage(&m_Record, Info(kState, 0.25f), 0, kMessageStateEnter));
    EXPECT_EQ(Heard(), (Strings{"handle enter 0.250000 0 10 no node"}));
    // Start 9 lies beyond the three stored indices, so nothing is left to call and the send
    // returns false.
    EXPECT_FALSE(SendStateMachineMessage(&m_Record, kMachine, 0, kMessageStateMachineExit)) << "a range wholly past the indices";
}
} // namespace
