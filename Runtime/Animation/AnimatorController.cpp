#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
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

// One text of the id table as stored: key, then the string padded to 4.
struct StoredText
{
    uint32_t first = 0;
    core::string second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            // The text's characters are declared hidden, the text itself not.
            transfer.BeginTransfer("second", "string", &second, kNoTransferMetaFlags);
            transfer.BeginArrayTransfer("Array", "Array", nullptr, kHiddenMetaFlag);
            char character = 0;
            transfer.Transfer(character, "data");
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else
        {
            transfer.Transfer(second, "second");
        }
        TransferAlign(transfer);
    }
};

// The id table is a map in memory and an array of pairs in the stream; a key stored twice keeps its
// first text.
template <class TransferFunction>
void TransferTextTable(TransferFunction& transfer, std::map<uint32_t, core::string>& table)
{
    std::vector<StoredText> entries;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        for (const auto& [key, text] : table)
            entries.push_back(StoredText{key, text});
    }
    TransferArrayOf(transfer, entries, "m_TOS", "map", [](auto& t, StoredText& entry) { t.Transfer(entry, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            if (!transfer.DidReadLastField())
                return;
        }
        table.clear();
        for (StoredText& entry : entries)
            table.emplace(entry.first, std::move(entry.second));
    }
}

template <class TransferFunction>
void TransferBehaviourDescription(TransferFunction& transfer, StateMachineBehaviourVectorDescription& description)
{
    TransferNestedRecord(transfer, "m_StateMachineBehaviourVectorDescription", "StateMachineBehaviourVectorDescription", &description,
                         kNoTransferMetaFlags, [&](auto& t) {
                             using Pair = std::pair<StateKey, StateRange>;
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
    table.AddMessageCallback(TypeOf<AnimatorController>(), EngineMessages::OnDidModifyMotion, &ForwardClipChange, nullptr);
    table.AddMessageCallback(TypeOf<AnimatorController>(), EngineMessages::OnDidDeleteMotion, &ForwardClipChange, nullptr);
}

void AnimatorController::CleanupBeforeDestroy()
{
    ClearRuntimeData();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if (m_ClipBindingSet != nullptr || m_Controller == nullptr)
        return;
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
    dynamic_array<PPtr<AnimationClip>> copy(m_AnimationClips.get_label());
    copy.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return copy;
}

void AnimatorController::SetControllerConstant(gaitmor::ControllerConstant* constant, uint32_t size)
{
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::DestroyControllerConstant()
{
    m_ClipBindingSet = nullptr;
    m_Controller = nullptr;
    m_ControllerSize = 0;
    m_Allocator.Reset();
}

template <class TransferFunction>
void AnimatorController::TransferOwnFields(TransferFunction& transfer)
{
    gaitmor::TransferControllerConstant(transfer, m_Controller, m_ControllerSize, m_Allocator);
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
        TransferTextTable(transfer, m_TOS);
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
