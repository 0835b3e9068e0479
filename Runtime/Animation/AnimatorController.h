#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class MessageDispatchTable;
class VortanBehaviour;

// Which behaviours of m_StateMachineBehaviours a state of a layer runs: m_Count entries of the index
// array from m_StartIndex.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateMachineBehaviourVectorDescription
{
    // In stored order; the stored form calls it a map.
    std::vector<std::pair<StateKey, StateRange>> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{MemoryLabel::Animation};
};

// Layers and state machines of an animator: the evaluation-ready constant on the controller's own
// chain of blocks (released with it), the texts of its ids, the clips its states play and the
// behaviours its states run. Class version 5.
class AnimatorController : public RuntimeAnimatorController
{
    TAVIX_DECLARE_OBJECT(AnimatorController, RuntimeAnimatorController)
    TAVIX_DECLARE_TRANSFER(AnimatorController)

public:
    static constexpr int kClassVersion = 5;
    static constexpr size_t kConstantBlockSize = 4096;

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();
    // The clip messages, forwarded to the controller's users as "OnDidModifyAnimatorController".
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    // The run-time data goes, then the users are told.
    void CleanupBeforeDestroy() override;
    // The clip links, then the clip binding set, once, when there is a constant.
    void OnAfterLoad(unsigned modeFlags) override;
    // Forgets the binding set and the constant (every block of the chain freed), the id texts, clips
    // and behaviours; the state machines may run multi-threaded again.
    void ClearRuntimeData();

    const gaitmor::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    gaitmor::ControllerConstant* GetControllerConstant() { return m_Controller; }
    // Built once after load from the constant and the resolved clips; null without a constant.
    const ClipBindingSet* GetClipBindingSet() const override { return m_ClipBindingSet; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<VortanBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    dynamic_array<PPtr<AnimationClip>> GetAnimationClipsCopy() const override;

    uint32_t GetControllerSize() const { return m_ControllerSize; }
    gaitmor::memory::ChainedAllocator& GetControllerAllocator() { return m_Allocator; }
    const std::map<uint32_t, core::string>& GetTOS() const { return m_TOS; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const { return m_StateMachineBehaviourVectorDescription; }

    // Takes a constant built on GetControllerAllocator() with its byte size as built.
    void SetControllerConstant(gaitmor::ControllerConstant* constant, uint32_t size);
    // Frees every block of the chain with the constant in it; the controller holds no constant after.
    void DestroyControllerConstant();

    std::map<uint32_t, core::string>& GetTOS() { return m_TOS; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() { return m_AnimationClips; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescription() { return m_StateMachineBehaviourVectorDescription; }
    dynamic_array<PPtr<VortanBehaviour>>& GetStateMachineBehaviourList() { return m_StateMachineBehaviours; }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }

private:
    template <class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);

    gaitmor::memory::ChainedAllocator m_Allocator{kConstantBlockSize};
    uint32_t m_ControllerSize = 0;
    gaitmor::ControllerConstant* m_Controller = nullptr;
    ClipBindingSet* m_ClipBindingSet = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{MemoryLabel::Animation};
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<VortanBehaviour>> m_StateMachineBehaviours{MemoryLabel::Animation};
    bool m_MultiThreadedStateMachine = true;
};
