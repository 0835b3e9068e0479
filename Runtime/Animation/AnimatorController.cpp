/*
 * Ties a controller's stored fields to the data it plays from. Transfer passes the base class
 * fields, the class version and then the own fields, building the constant on m_Allocator.
 * OnAfterLoad then brings the clip links up to date and builds the binding set from the constant
 * and those clips. Because the set lies in the same chain of blocks as the constant, resetting the
 * chain ends both, and their pointers must be nulled with it. Messages about a modified or deleted
 * motion go through ForwardClipChange to the controller's users.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/IdTextTableTransfer.h"
#include "Runtime/Objects/MessageDispatch.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/VortanBehaviour.h"

TAVIX_IMPLEMENT_OBJECT(AnimatorController, 91, .initialize = &AnimatorController::InitializeClass)

namespace
{
constexpr TransferMetaFlags kHiddenMetaFlag = 0x1;

template <class TransferFunction>
void TransferBehaviourDescription(TransferFunction& transfer, StateMachineBehaviourVectorDescription& description)
{
    TransferNestedRecord(transfer, "m_StateMachineBehaviourVectorDescription", "StateMachineBehaviourVectorDescription", &description,
                         kNoTransferMetaFlags, [&](auto& t) {
                             using Pair = std::pair<StateKey, StateRange>;
                             // The entries land in a vector of pairs, so nothing here sorts them
                             // or merges two entries that have an equal StateKey.
                             TransferArrayOf(t, description.m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges", "map",
                                             [](auto& inner, Pair& pair) {
                                                 TransferNestedRecord(inner, "data", "pair", &pair, kNoTransferMetaFlags, [&](auto& fields) {
                                                     fields.Transfer(pair.first, "first");
                                                     fields.Transfer(pair.second, "second");
                                                 });
                                             });
                             t.Transfer(description.m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
                         });
}
} // namespace

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}

namespace
{
void ForwardClipChange(Tavix::Component* receiver, int, MessageData*)
{
    // Receivers of any class come through the component slot (one address for both).
    static_cast<AnimatorController*>(reinterpret_cast<Object*>(receiver))->NotifyUsers(EngineMessages::OnDidModifyAnimatorController);
}
} // namespace

// The messages get their ids before the class callbacks run at engine start; a table without ids yet
// (tests that build their own) registers the handlers itself.
void AnimatorController::InitializeClass()
{
    if (EngineMessages::OnDidModifyMotion.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void AnimatorController::RegisterMessageHandlers(MessageDispatchTable& table)
{
    // Both messages share one handler that ignores the message data, so users hear the same
    // "controller changed" for a modified and for a deleted motion.
    table.AddMessageCallback(TypeOf<AnimatorController>(), EngineMessages::OnDidModifyMotion, &ForwardClipChange, nullptr);
    table.AddMessageCallback(TypeOf<AnimatorController>(), EngineMessages::OnDidDeleteMotion, &ForwardClipChange, nullptr);
}

void AnimatorController::CleanupBeforeDestroy()
{
    // Runs before the base class, so anyone who asks this controller for its constant or binding
    // set from there on gets null and not a freed block.
    ClearRuntimeData();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // A second call stops here and does not build another set on the chain. Without a constant
    // there is nothing to bind, and the set stays null.
    if (m_ClipBindingSet != nullptr || m_Controller == nullptr)
        return;
    // Must come before the build, which reads m_AnimationClips.
    UpdateClipDependencies();
    m_ClipBindingSet = BuildClipBindingSet(m_Controller, m_AnimationClips, m_Allocator);
}

void AnimatorController::ClearRuntimeData()
{
    // The set lives in the constant's chain: freed with it.
    m_ClipBindingSet = nullptr;
    DestroyControllerConstant();
    m_TOS.clear();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    m_MultiThreadedStateMachine = true;
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : core::string();
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::GetAnimationClipsCopy() const
{
    // The copy uses the member's memory label and is independent of it: later changes to the
    // controller's list do not show in it.
    dynamic_array<PPtr<AnimationClip>> copy(m_AnimationClips.get_label());
    copy.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return copy;
}

void AnimatorController::SetControllerConstant(gaitmor::ControllerConstant* constant, uint32_t size)
{
    // Stores the pair and frees nothing. To replace a constant, call DestroyControllerConstant
    // before building the new one on the allocator, because that call resets the whole chain.
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::DestroyControllerConstant()
{
    // Nulled here as well, since this can be called without ClearRuntimeData and the Reset below
    // takes the set's blocks too.
    m_ClipBindingSet = nullptr;
    m_Controller = nullptr;
    m_ControllerSize = 0;
    m_Allocator.Reset();
}

template <class TransferFunction>
void AnimatorController::TransferOwnFields(TransferFunction& transfer)
{
    gaitmor::TransferControllerConstant(transfer, m_Controller, m_ControllerSize, m_Allocator);
    // The id texts, and the behaviour description further down, hold numbers and strings but no
    // PPtr, so a pass that remaps references has nothing to do in them.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
        TransferIdTextTable(transfer, m_TOS);
    TransferRecordArray(transfer, m_AnimationClips, "m_AnimationClips");
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
        TransferBehaviourDescription(transfer, m_StateMachineBehaviourVectorDescription);
    TransferRecordArray(transfer, m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHiddenMetaFlag);
    TransferAlign(transfer);
}

template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    TransferClassVersion(transfer, kClassVersion);
    TransferOwnFields(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(AnimatorController)
