/*
 * Plays an animator controller as a node of the animation graph: it keeps the parameters and state
 * machine memory, steps the machines and weights the mixers below it. SetController leads to
 * Rebuild, which makes the records on m_RecordAllocator and then the subtree of mixers and paused
 * clips on m_Allocator; the records hold pointers into the subtree, so Rebuild replaces both. In a
 * frame, Prepare steps the machines, Evaluate runs the children and copies curve values back into
 * parameters, and SendBehaviourMessages delivers what the step left in its outputs. Behaviour code
 * can change the controller during a step, so m_Updating and m_RebuildPending put a rebuild off
 * until the step has ended.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/gaitmor/MeasuringAllocator.h"
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScriptCache.h"

using namespace gaitmor;

namespace
{
// The inputs of a finished machine mixer: two state sides and the pose snapshot. BuildSubtree
// checks this count before it hands a mixer to the state machine.
constexpr int kStateMachineMixerInputs = 3;
// Blending mode 1 lays a layer over the ones below additively.
constexpr int32_t kAdditiveBlending = 1;

// Which state GetStateInfo reads.
enum StateInfoWhich : int
{
    kCurrentStateInfo = 0,
    kNextStateInfo = 1,
    kExitStateInfo = 2,
};

// The lock flags are set before the node is connected anywhere. A failed creation comes back as
// null.
template <class T>
T* MakePlayable(memory::Allocator& allocator)
{
    T* playable = AnimationPlayable::CreateWithAllocator<T>(allocator);
    if (playable != nullptr)
        playable->SetLockFlags(AnimatorControllerPlayable::kSubtreeLockFlags);
    return playable;
}

// Gives null for an index past the end, which also covers negative layers cast by callers: -1
// becomes 4294967295 and fails the comparison.
const LayerConstant* Layer(const ControllerConstant& constant, uint32_t index)
{
    return index < constant.m_LayerCount ? constant.m_LayerArray[index].Get() : nullptr;
}

const StateMachineConstant* Machine(const ControllerConstant& constant, uint32_t index)
{
    return index < constant.m_StateMachineArray.size() ? constant.m_StateMachineArray[index].Get() : nullptr;
}

// CreateBehaviours clones what is not shared and DestroyBehaviours destroys what is not shared, so
// both must get the same answer here. A behaviour without a script cache counts as not shared.
bool IsSharedBetweenAnimators(VortanBehaviour* behaviour)
{
    const VortanScriptCache* cache = behaviour->GetScriptCache();
    return cache != nullptr && cache->IsSharedBetweenAnimators();
}

// The clip slots of a state side: enough for every state and for every leaf of the largest tree.
int ClipSlotCount(const StateMachineConstant& machine)
{
    // A machine with 5 states whose largest tree has 8 leaves gets 8 slots; one with 12 states and
    // the same tree gets 12.
    return int(std::max(machine.m_StateConstantArray.size(), LargestLeafCount(machine)));
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    SetLockFlags(kScriptLockFlags);
    // The context holds raw pointers to this object and is passed to each machine step and
    // message, so the playable must stay at its address.
    m_SenderContext.controllerPlayable = this;
    m_SenderContext.sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // The records and layer trees hold plain pointers to mixers of the subtree, so they go before
    // the playables themselves.
    ReleaseRecords();
    FreeLayerTrees();
    RemoveSubtree();
}

ScriptingClass* AnimatorControllerPlayable::GetAnimationScriptClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

bool AnimatorControllerPlayable::CanRunInJob() const
{
    // Without a controller the answer is false; otherwise the controller's own flag decides.
    return m_Controller != nullptr && m_Controller->GetMultiThreadedStateMachine();
}

void AnimatorControllerPlayable::PrepareFrame(const DirectorFrameData& frameData)
{
    // A playable that is not playing keeps its state machines where they are. The unforced call
    // also leaves memory in playback alone.
    if (GetPlayState() == kPlayStatePlaying)
        Prepare(frameData, false);
}

void AnimatorControllerPlayable::SetPlayState(PlayState state)
{
    // The clip playables below stay paused: the state machines set their times, and a playing clip
    // would add the frame's delta on top.
    StorePlayState(state);
}

void AnimatorControllerPlayable::ReleaseScriptObject()
{
    // With a null controller, Rebuild releases the records, removes the subtree and creates no new
    // records. This happens before the base class lets go of the script object.
    if (IsMemoryAllocated() && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebuild();
    }
    m_MemoryAllocated = 0;
    AnimationPlayable::ReleaseScriptObject();
}

void AnimatorControllerPlayable::AllocateMemory(const AnimationPlayableContext&)
{
    // Sets the mark and allocates nothing: the records are made in CreateRecords when a controller
    // is bound.
    m_MemoryAllocated = 1;
}

void AnimatorControllerPlayable::Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input,
                                          AnimationPlayableOutput& output)
{
    // The children go first because the code below reads the float values they wrote into
    // output.pose.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = ResolveInput(i))
            child->Evaluate(context, input, output);
    if (!IsValid())
        return;
    // The curve-driven parameters follow the values the clips wrote.
    const AnimationSet* set = m_Controller != nullptr && m_Controller->GetClipBindingSet() != nullptr
                                  ? m_Controller->GetClipBindingSet()->animationSet
                                  : nullptr;
    ValueArray* values = m_Memory.controllerMemory->m_Values.Get();
    const ValueArray* animated = output.pose != nullptr ? output.pose->values : nullptr;
    if (set == nullptr || values == nullptr || animated == nullptr || m_Memory.constant->m_Values.IsNull())
        return;
    const ValueArrayConstant& parameters = *m_Memory.constant->m_Values;
    // parameterSlots runs parallel to the controller's parameter constants: if parameterSlots[2]
    // is 7, parameter 2 takes animated float 7. The loop stops at the shorter of the two lists.
    for (uint32_t p = 0; p < set->parameterCount && p < parameters.m_ValueArray.size(); ++p)
    {
        const int32_t slot = set->parameterSlots[p];
        const ValueConstant& parameter = parameters.m_ValueArray[p];
        // A negative slot means that no curve drives the parameter. Parameters of other types than
        // float keep their value, and both indices are checked against the arrays they address.
        if (slot < 0 || uint32_t(slot) >= animated->m_FloatCount || parameter.m_Type != kFloatType ||
            parameter.m_Index >= values->m_FloatCount)
            continue;
        values->m_FloatValues[parameter.m_Index] = animated->m_FloatValues[uint32_t(slot)];
    }
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<Object*>& clips)
{
    if (!IsValid() || m_Controller == nullptr)
        return;
    // References that do not resolve to a clip are left out, so positions in the result need not
    // match the controller's list. A clip listed twice is added twice.
    for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
        if (AnimationClip* resolved = clip)
            clips.push_back(resolved);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers)
{
    // Added ahead of the base class call, so this controller stands before those that call
    // appends.
    controllers.push_back(this);
    AnimationPlayable::CollectControllerPlayables(controllers);
}

bool AnimatorControllerPlayable::CreateBehaviours(Object* owner)
{
    // Existing instances are kept: a second call makes no further clones until DestroyBehaviours
    // has emptied the list.
    if (!IsValid() || !m_Behaviours.empty() || m_Controller == nullptr)
        return true;
    const dynamic_array<PPtr<VortanBehaviour>>& sources = m_Controller->GetStateMachineBehaviours();
    m_Behaviours.reserve(sources.size());
    m_BehaviourRefs.reserve(sources.size());
    m_BehaviourOwner = owner;
    m_SenderContext.controllerPlayable = this;
    m_SenderContext.animator = owner != nullptr && owner->Is<Animator>() ? static_cast<Animator*>(owner) : nullptr;
    // Adds one entry per source, even for a missing behaviour or a failed clone, because the
    // controller's index array addresses behaviours by position. Dropping an entry would shift the
    // ones after it to the wrong states.
    for (const PPtr<VortanBehaviour>& source : sources)
    {
        VortanBehaviour* behaviour = FindBoundVortanBehaviour(source.GetInstanceID());
        int32_t id = source.GetInstanceID();
        // A shared behaviour is used as it is, while others are cloned so that this playable's
        // instance has fields of its own. A failed clone leaves id 0.
        if (behaviour != nullptr && !IsSharedBetweenAnimators(behaviour))
        {
            auto* clone = DynamicObjectCast<VortanBehaviour>(CloneSingle(behaviour));
            id = clone != nullptr ? clone->GetInstanceID() : 0;
            if (clone != nullptr)
                clone->SetHideFlags(kBehaviourCloneHideFlags);
        }
        m_Behaviours.push_back(id);
        m_BehaviourRefs.push_back(PPtr<VortanBehaviour>());
        m_BehaviourRefs.back() = PPtr<VortanBehaviour>(FindBoundVortanBehaviour(id));
    }
    if (m_Behaviours.empty())
    {
        bool any = false;
        // Reached when the controller has no behaviours of its own. The call stands left of the
        // ||, so each child is asked even after an earlier one returned true.
        for (int i = 0; i < GetInputCount(); ++i)
            if (AnimationPlayable* child = ResolveInput(i))
                any = child->CreateBehaviours(owner) || any;
        return any;
    }
    return true;
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    // Behaviours are looked up again by id, so one that is already gone gives null and is skipped.
    // Shared ones are left alone, since they are the controller's own objects and not clones made
    // here.
    for (int32_t id : m_Behaviours)
    {
        VortanBehaviour* behaviour = FindBoundVortanBehaviour(id);
        if (behaviour != nullptr && !IsSharedBetweenAnimators(behaviour))
            DestroyObjectImmediateFromScript(behaviour, true);
    }
    m_Behaviours.clear();
    m_BehaviourRefs.clear();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    // The controller's constant may have been replaced since the last frame. Rebuilding first
    // keeps the base class from working on records that belong to the former constant.
    RebuildIfControllerChanged();
    AnimationPlayable::ReleaseMemory();
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::DestroyWithAllocator(memory::Allocator& allocator)
{
    // Leaves a tree count of 0, so the destructor's own call has no tree left to walk.
    FreeLayerTrees();
    AnimationPlayable::DestroyWithAllocator(allocator);
}

// --- Parameters -------------------------------------------------------------------------------------

int AnimatorControllerPlayable::FindParameter(uint32_t id, const ValueConstant*& value) const
{
    // Stays null on each failing path. On success it points into the controller's constant, so it
    // must not be kept across a rebuild.
    value = nullptr;
    if (!IsValid())
        return kParameterNoMemory;
    const ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
    const int32_t index = FindValueIndex(parameters, id);
    if (index < 0)
        return kParameterNotFound;
    value = &parameters->m_ValueArray[uint32_t(index)];
    return kParameterDone;
}

namespace
{
bool DrivenByCurve(const RuntimeAnimatorController* controller, const ValueConstant* value, const ValueArrayConstant& parameters)
{
    // Without a binding set, or without slots in it, no parameter counts as driven and scripts may
    // write them all.
    const ClipBindingSet* bindings = controller != nullptr ? controller->GetClipBindingSet() : nullptr;
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    if (set == nullptr || set->parameterSlots == nullptr)
        return false;
    // The pointer came from FindParameter and lies inside m_ValueArray, so its distance from the
    // start is the parameter's index: start + 3 gives 3, the same index parameterSlots uses.
    const size_t index = size_t(value - parameters.m_ValueArray.begin());
    return index < set->parameterCount && set->parameterSlots[index] >= 0;
}

template <class T>
T* Slot(OffsetPtr<T>& values, uint32_t count, uint32_t index)
{
    return index < count ? values.Get() + index : nullptr;
}
} // namespace

// The common path of the getters and setters, where T selects the value array. Checks run in a
// fixed order: no memory, unknown id, driven by a curve (writes only), wrong type, missing slot.
// An integer write to a curve-driven float therefore reports the curve and not the type.
template <class T>
int AnimatorControllerPlayable::ParameterSlot(uint32_t id, bool write, T*& slot) const
{
    slot = nullptr;
    const ValueConstant* parameter = nullptr;
    const int status = FindParameter(id, parameter);
    if (status != kParameterDone)
        return status;
    if (write && DrivenByCurve(m_Controller, parameter, *m_Memory.constant->m_Values))
        return kParameterDrivenByCurve;
    ValueArray& values = *m_Memory.controllerMemory->m_Values;
    if constexpr (std::is_same_v<T, float>)
    {
        if (parameter->m_Type != kFloatType)
            return kParameterWrongType;
        slot = Slot(values.m_FloatValues, values.m_FloatCount, parameter->m_Index);
    }
    else if constexpr (std::is_same_v<T, int32_t>)
    {
        if (parameter->m_Type != kIntType)
            return kParameterWrongType;
        slot = Slot(values.m_IntValues, values.m_IntCount, parameter->m_Index);
    }
    else
    {
        // Triggers share the bool array with bools, so GetBool and SetBool work on both.
        // UpdateStateMachines sets a consumed trigger back to false.
        if (parameter->m_Type != kBoolType && parameter->m_Type != kTriggerType)
            return kParameterWrongType;
        slot = Slot(values.m_BoolValues, values.m_BoolCount, parameter->m_Index);
    }
    // A slot the memory does not have: the parameter is not there.
    return slot != nullptr ? kParameterDone : kParameterNotFound;
}

int AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    float* slot = nullptr;
    const int status = ParameterSlot(id, false, slot);
    // A failed read gives zero and never leaves the caller's variable unset; the status tells it
    // apart from a stored zero.
    value = slot != nullptr ? *slot : 0.0f;
    return status;
}

int AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    float* slot = nullptr;
    const int status = ParameterSlot(id, true, slot);
    // A failed write changes nothing, and the returned status says why.
    if (slot != nullptr)
        *slot = value;
    return status;
}

int AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    int32_t* slot = nullptr;
    const int status = ParameterSlot(id, false, slot);
    value = slot != nullptr ? *slot : 0;
    return status;
}

int AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    int32_t* slot = nullptr;
    const int status = ParameterSlot(id, true, slot);
    if (slot != nullptr)
        *slot = value;
    return status;
}

int AnimatorControllerPlayable::GetBool(uint32_t id, uint8_t& value) const
{
    bool* slot = nullptr;
    const int status = ParameterSlot(id, false, slot);
    value = slot != nullptr && *slot ? 1 : 0;
    return status;
}

int AnimatorControllerPlayable::SetBool(uint32_t id, uint8_t value)
{
    bool* slot = nullptr;
    const int status = ParameterSlot(id, true, slot);
    // Any non-zero byte is stored as true: after SetBool with 2, GetBool gives 1.
    if (slot != nullptr)
        *slot = value != 0;
    return status;
}

// --- The sender -----------------------------------------------------------------------------------

bool AnimatorControllerPlayable::HasController() const
{
    // A pending rebuild counts as having no controller. The records are about to be replaced, so a
    // behaviour that swaps the controller mid-step ends the sending at once.
    return !m_RebuildPending && m_Controller != nullptr && IsValid();
}

const dynamic_array<PPtr<VortanBehaviour>>* AnimatorControllerPlayable::GetStateMachineBehaviours() const
{
    // These are this playable's instances, in the order of the controller's list, so the indices
    // of the vector description fit them.
    return &m_BehaviourRefs;
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

// --- Building -------------------------------------------------------------------------------------

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again keeps the parameters and states. A new constant inside the
    // same controller is found by RebuildIfControllerChanged instead.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

void AnimatorControllerPlayable::ReleaseControllerMemory()
{
    // Compact memory is a single blob from the allocator given to CompactMemory or RestoreMemory
    // and must go back there. Otherwise the memory was made by CreateControllerMemory and is taken
    // apart on m_RecordAllocator.
    if (m_Memory.compactSize != 0 && m_Memory.compactAllocator != nullptr)
        m_Memory.compactAllocator->Deallocate(m_Memory.controllerMemory);
    else
        DestroyControllerMemory(m_Memory.controllerMemory, m_RecordAllocator);
    m_Memory.controllerMemory = nullptr;
    m_Memory.compactSize = 0;
    m_Memory.compactAllocator = nullptr;
}

void AnimatorControllerPlayable::ReleaseRecords()
{
    ReleaseControllerMemory();
    DestroyControllerWorkspace(m_Memory.workspace, m_RecordAllocator);
    DestroyControllerInput(m_Memory.input, m_RecordAllocator);
    // Must follow the three destroy calls, which still need the records. It also takes back the
    // mixer arrays that m_Memory.machines points to, so that list is cleared with it.
    m_RecordAllocator.Reset();
    m_Memory.machines.clear();
    m_Memory.syncedLayers.clear();
    m_Memory.clipConstants.clear();
    m_Memory.workspace = nullptr;
    m_Memory.input = nullptr;
    m_Memory.recordBytes = 0;
    m_Memory.constant = nullptr;
}

void AnimatorControllerPlayable::FreeLayerTrees()
{
    // Frees the pointer arrays and not the mixers in them, which belong to the subtree and are
    // destroyed by RemoveSubtree.
    for (int i = 0; i < m_LayerTreeCount; ++i)
        m_Allocator.Deallocate(m_LayerTrees[i].mixers);
    m_Allocator.Deallocate(m_LayerTrees);
    m_LayerTrees = nullptr;
    m_LayerTreeCount = 0;
}

void AnimatorControllerPlayable::Rebuild()
{
    if (m_Updating)
    {
        // A behaviour message asked for it mid-step: the step still uses these records.
        m_RebuildPending = true;
        return;
    }
    m_RebuildPending = false;
    ReleaseRecords();
    FreeLayerTrees();
    // Remembered even when the constant turns out to be null or incomplete.
    // RebuildIfControllerChanged compares against it, so an invalid controller does not cause a
    // rebuild in each frame.
    m_BoundConstant = m_Controller != nullptr ? m_Controller->GetControllerConstant() : nullptr;
    if (m_Controller != nullptr)
    {
        const ControllerConstant* constant = m_BoundConstant;
        if (constant != nullptr && IsCompleteControllerConstant(*constant))
        {
            m_ReportedInvalidController = 0;
            m_Memory.constant = constant;
            // A partial set of records is released again, which also clears m_Memory.constant.
            if (!CreateRecords(*constant))
                ReleaseRecords();
        }
        else if (m_Controller->GetInstanceID() != m_ReportedInvalidController)
        {
            // The id is kept so that rebuilding with the same invalid controller warns once.
            // Binding a complete constant resets it to 0, and a later failure is reported again.
            m_ReportedInvalidController = m_Controller->GetInstanceID();
            WarningStringObject(Format("The Animator Controller (%s) you have used is not valid. Animations will not play",
                                       m_Controller->GetName()),
                                m_Controller->GetInstanceID());
        }
    }
    // Runs in all cases: without valid records it removes the old subtree and stops there.
    BuildSubtree();
}

bool AnimatorControllerPlayable::CreateRecords(const ControllerConstant& constant)
{
    // A first pass through the playable's allocator sizes the block, so that the records lie
    // together in one block however many layers and machines the constant has.
    memory::MeasuringAllocator measuring(m_Allocator);
    // Each record is created and destroyed on the measuring allocator with the functions used for
    // the real ones, so the measured size follows the constant's layout.
    DestroyControllerInput(CreateControllerInput(constant, measuring), measuring);
    DestroyControllerMemory(CreateControllerMemory(constant, measuring), measuring);
    DestroyControllerWorkspace(CreateControllerWorkspace(constant, measuring), measuring);
    if (measuring.Failed())
        return false;
    // BuildSubtree carves the machines' motion-set mixer arrays after them.
    size_t size = measuring.GetSize();
    // Rounds up to pointer alignment and adds one pointer per motion set. With 8-byte pointers,
    // 100 bytes and a machine of 3 sets give 104 + 24 = 128; a next machine of 2 sets gives 144.
    // The order and sizes must match the Allocate calls in BuildSubtree.
    for (uint32_t m = 0; m < constant.m_StateMachineArray.size(); ++m)
        if (const StateMachineConstant* machine = Machine(constant, m))
            size = ((size + alignof(void*) - 1) & ~(alignof(void*) - 1)) + sizeof(AnimationPlayable*) * MotionSetCount(*machine);
    m_RecordAllocator.Reserve(size);
    // The input has to be the first record in the reserved block, because the prefetch in
    // UpdateStateMachines starts at its address.
    m_Memory.input = CreateControllerInput(constant, m_RecordAllocator);
    // Set only when a single block holds the records; 0 turns the prefetch off, since a range from
    // the input might then run past its block.
    m_Memory.recordBytes = m_RecordAllocator.GetBlockCount() == 1 ? size : 0;
    m_Memory.controllerMemory = CreateControllerMemory(constant, m_RecordAllocator);
    m_Memory.workspace = CreateControllerWorkspace(constant, m_RecordAllocator);
    // One missing record fails the whole set, and Rebuild then releases the others.
    return m_Memory.input != nullptr && m_Memory.controllerMemory != nullptr && m_Memory.workspace != nullptr;
}

void AnimatorControllerPlayable::RebuildIfControllerChanged()
{
    const ControllerConstant* constant = m_Controller != nullptr ? m_Controller->GetControllerConstant() : nullptr;
    // Compares pointers, which catches a controller object that stayed the same while its constant
    // was replaced. SetController would see no change there.
    if (constant != m_BoundConstant)
        Rebuild();
}

void AnimatorControllerPlayable::RemoveSubtree()
{
    m_BuiltLayerMixer = nullptr;
    // Goes from the last input to the first, so that disconnecting one cannot move an input still
    // to be visited.
    for (int i = GetInputCount() - 1; i >= 0; --i)
    {
        // Taken before the disconnect, after which this input no longer leads to the child that
        // has to be released and destroyed.
        AnimationPlayable* input = ResolveInput(i);
        Playable::DisconnectInput(this, i);
        m_NeedsRebind = 0;
        if (input != nullptr)
        {
            AnimationPlayable::ReleaseTree(input);
            input->DestroyTree(m_Allocator);
        }
    }
}

// Builds one layer mixer with a machine mixer per layer. A machine mixer holds the current side,
// the next side and a pose snapshot, and a side holds its clip slots followed by a pose. A layer
// with 4 clip slots thus takes 1 machine mixer, 2 state mixers, 8 clips, 2 side poses and 1
// snapshot: 14 playables.
void AnimatorControllerPlayable::BuildSubtree()
{
    RemoveSubtree();
    if (!IsValid())
        return;
    const ControllerConstant& constant = *m_Memory.constant;
    auto* layerMixer = MakePlayable<AnimationLayerMixerPlayable>(m_Allocator);
    if (layerMixer == nullptr)
        return;
    // Port -1 appends an input. After a rebuild, input 0 may still exist without a child, and it
    // is reused so that the layer mixer stays at input 0, where GetLayerMixer looks.
    AnimationPlayable::ConnectAnimation(layerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);
    m_BuiltLayerMixer = layerMixer;

    const uint32_t machines = constant.m_StateMachineArray.size();
    for (uint32_t m = 0; m < machines; ++m)
    {
        const StateMachineConstant* machine = Machine(constant, m);
        const uint32_t sets = machine != nullptr ? MotionSetCount(*machine) : 0;
        // Carved from the room CreateRecords added for it, which is why the records must exist
        // before the subtree is built. The array is filled with null, and a null entry means that
        // no layer has claimed that motion set yet.
        auto** mixers = static_cast<AnimationPlayable**>(sets != 0 ? m_RecordAllocator.Allocate(sizeof(AnimationPlayable*) * sets, alignof(void*)) : nullptr);
        if (mixers != nullptr)
            std::fill_n(mixers, sets, nullptr);
        // A machine without a constant or motion sets gets an entry too, so machines[m] stays
        // machine m. The owner of -1 and the empty range are filled in by BuildMachineLayers.
        m_Memory.machines.push_back({mixers, sets, -1, 0, 0});
        m_Memory.clipConstants.clear();
    }
    // Needs the machines list complete, since it checks a layer's motion set against the counts
    // stored there.
    BuildMachineLayers(constant);
    if (const ClipBindingSet* bindings = m_Controller->GetClipBindingSet(); bindings != nullptr && bindings->animationSet != nullptr)
        for (uint32_t c = 0; c < bindings->animationSet->clipCount; ++c)
        {
            AnimationClip* clip = bindings->animationSet->clips[c].clip;
            // A missing clip adds null instead of being skipped, so clipConstants and the binding
            // set's clip table keep the same indices.
            m_Memory.clipConstants.push_back(clip != nullptr ? clip->GetMuscleClip() : nullptr);
        }

    m_LayerTreeCount = int(constant.m_LayerCount);
    // Room for at least one tree, so a constant without layers does not ask for zero bytes.
    m_LayerTrees = static_cast<LayerTree*>(m_Allocator.Allocate(sizeof(LayerTree) * std::max<size_t>(m_LayerTreeCount, 1), alignof(LayerTree)));
    // Cleared in a pass of its own, so a layer that the next loop leaves early still has a
    // defined, empty tree for FreeLayerTrees.
    for (int l = 0; l < m_LayerTreeCount; ++l)
        m_LayerTrees[l] = LayerTree{};
    for (int l = 0; l < m_LayerTreeCount; ++l)
    {
        const LayerConstant* layer = Layer(constant, uint32_t(l));
        const StateMachineConstant* machine = layer != nullptr ? Machine(constant, layer->m_StateMachineIndex) : nullptr;
        // Every layer gets an input, so that layer i stays input i of the layer mixer.
        auto* machineMixer = MakePlayable<AnimationMixerPlayable>(m_Allocator);
        if (machineMixer == nullptr)
            continue;
        Playable::Connect(machineMixer, layerMixer, 0, -1);
        m_LayerTrees[l].mixers = static_cast<AnimationMixerPlayable**>(m_Allocator.Allocate(sizeof(AnimationMixerPlayable*), alignof(void*)));
        m_LayerTrees[l].mixers[0] = machineMixer;
        m_LayerTrees[l].count = 1;
        // A layer without a machine keeps its mixer without inputs, which still holds the layer's
        // place.
        if (machine == nullptr)
            continue;
        const int slots = ClipSlotCount(*machine);
        for (int side = 0; side < 2; ++side)
        {
            auto* stateMixer = MakePlayable<AnimationMixerPlayable>(m_Allocator);
            if (stateMixer == nullptr)
                continue;
            for (int j = 0; j < slots; ++j)
            {
                auto* clip = MakePlayable<AnimationClipPlayable>(m_Allocator);
                if (clip == nullptr)
                    continue;
                clip->SetPlayState(kPlayStatePaused);
                Playable::Connect(clip, stateMixer, 0, -1);
                // Clips start without weight and contribute nothing until a state machine step
                // weights them.
                Playable::SetInputWeight(stateMixer, stateMixer->GetInputCount() - 1, 0.0f);
            }
            // The pose follows the clips: with 4 slots created, ports 0 to 3 are clips and port 4
            // is the pose.
            Playable::Connect(MakePlayable<AnimationPosePlayable>(m_Allocator), stateMixer, 0, -1);
            Playable::SetInputWeight(stateMixer, stateMixer->GetInputCount() - 1, 0.0f);
            Playable::Connect(stateMixer, machineMixer, 0, -1);
            // Before the first step the current side has full weight and the next side none, as
            // when no transition is running.
            Playable::SetInputWeight(machineMixer, side, side == kCurrentStatePort ? 1.0f : 0.0f);
        }
        Playable::Connect(MakePlayable<AnimationPosePlayable>(m_Allocator), machineMixer, 0, -1);
        Playable::SetInputWeight(machineMixer, kPoseSnapshotPort, 0.0f);
        const uint32_t set = layer->m_StateMachineMotionSetIndex;
        // The index is in range: Machine() found a machine for it, and the list has one entry for
        // each machine of the constant.
        AnimationPlayable** mixers = m_Memory.machines[layer->m_StateMachineIndex].mixers;
        // The first layer to use a motion set provides its mixer. A mixer with fewer than three
        // inputs, where a side could not be created, is not handed out, and the step skips a
        // machine that has no mixer array.
        if (mixers != nullptr && set < MotionSetCount(*machine) && mixers[set] == nullptr &&
            machineMixer->GetInputCount() == kStateMachineMixerInputs)
        {
            mixers[set] = machineMixer;
            // The graph is complete below this mixer: its steps may reach it through the layout.
            StateMachineScratch* scratch = layer->m_StateMachineIndex < uint32_t(std::max(m_Memory.workspace->stateMachineCount, 0))
                                               ? m_Memory.workspace->stateMachineScratches[layer->m_StateMachineIndex]
                                               : nullptr;
            if (scratch != nullptr && set < scratch->portLayoutCount)
                scratch->portLayouts[set] = MakeStateMachinePortLayout(*machineMixer);
        }
    }
}

// Groups the layers by machine so that a step need not search them. Say layer 0 uses machine 0 set
// 0, layer 1 machine 1 set 0, and layer 2 machine 0 set 1. Machine 0 then has owner 0 and the
// range 0 to 1, which holds layer 2; machine 1 has owner 1 and the empty range 1 to 1.
void AnimatorControllerPlayable::BuildMachineLayers(const ControllerConstant& constant)
{
    m_Memory.syncedLayers.clear();
    for (uint32_t m = 0; m < m_Memory.machines.size(); ++m)
    {
        Memory::MachineLayout& machine = m_Memory.machines[m];
        machine.owner = -1;
        machine.syncedBegin = uint32_t(m_Memory.syncedLayers.size());
        for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant* layer = Layer(constant, l);
            if (layer == nullptr || layer->m_StateMachineIndex != m || layer->m_StateMachineMotionSetIndex >= machine.motionSets)
                continue;
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                // If several layers name motion set 0, the lowest one owns the machine. Its index
                // selects the state requests and goes to behaviours as the layer.
                if (machine.owner < 0)
                    machine.owner = int32_t(l);
            }
            else
                m_Memory.syncedLayers.push_back({layer->m_StateMachineMotionSetIndex, l, layer->m_SyncedLayerAffectsTiming});
        }
        machine.syncedEnd = uint32_t(m_Memory.syncedLayers.size());
    }
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    Playable* input = GetInput(0);
    // The mixer built here is recognised by its address, which spares the cast in the usual case.
    // Another node at input 0 is used if it is a layer mixer; otherwise the result is null.
    if (input != nullptr && input == m_BuiltLayerMixer)
        return m_BuiltLayerMixer;
    return dynamic_cast<AnimationLayerMixerPlayable*>(input);
}

// --- The frame --------------------------------------------------------------------------------------

void AnimatorControllerPlayable::StartFirstFrame()
{
    // Moves on only from "no evaluation yet", so a call after the first evaluation does not start
    // it again.
    if (IsValid() && m_Memory.controllerMemory->m_FirstEval == kNoEvaluationYet)
        m_Memory.controllerMemory->m_FirstEval = kFirstEvaluation;
}

void AnimatorControllerPlayable::MarkFirstFrameEvaluated()
{
    if (IsValid() && m_Memory.controllerMemory->m_FirstEval == kFirstEvaluation)
        m_Memory.controllerMemory->m_FirstEval = kFirstEvaluationDone;
}

void AnimatorControllerPlayable::Prepare(const DirectorFrameData& frameData, bool force)
{
    if (!IsValid() || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    // May replace or drop the records, so validity is tested again below and the reference to the
    // memory is taken after it.
    RebuildIfControllerChanged();
    if (!IsValid())
        return;
    ControllerMemory& memory = *m_Memory.controllerMemory;
    // Memory put in by RestoreMemory is in playback and is not advanced by a normal frame; a
    // forced call steps it anyway.
    if (!force && memory.m_InPlayback)
        return;
    const float delta = float(frameData.time - frameData.lastTime);
    // 1 only for the first evaluation that moves time.
    MarkFirstFrameEvaluated();
    // Comes after MarkFirstFrameEvaluated on purpose: in the other order one call would pass
    // through both states and the step would never see the first evaluation. With deltas 0, 0.02
    // and 0.02, the first frame leaves the state alone, the second starts it and the third marks
    // it done.
    if (delta != 0.0f)
        StartFirstFrame();
    UpdateStateMachines(delta);

    Playable* root = this;
    // Climbs while there is exactly one output and it is an animation playable. The requests
    // raised by the step are then repeated on the topmost node reached.
    while (root->GetOutputCount() == 1 && root->GetOutput(0) != nullptr && root->GetOutput(0)->GetKind() == kKindAnimation)
        root = root->GetOutput(0);
    if (root != this && root->GetKind() == kKindAnimation)
    {
        auto* animationRoot = static_cast<AnimationPlayable*>(root);
        if (IsPoseResetRequested())
            animationRoot->SetPoseResetRequested(true);
        if (IsMemoryRequested())
            animationRoot->SetMemoryRequested(true);
    }
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    // Cleared before any early return, so the flags Prepare reads afterwards come from this step
    // and not from an earlier one.
    SetPoseResetRequested(false);
    SetMemoryRequested(false);
    if (!IsValid() || m_Memory.constant == nullptr)
        return;
    // The step reads most of the records: asked for together, their misses overlap.
    if (m_Memory.recordBytes != 0)
        PrefetchBytes(m_Memory.input, reinterpret_cast<const char*>(m_Memory.input) + m_Memory.recordBytes);
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerMemory& memory = *m_Memory.controllerMemory;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    // The list is shared by all machines of one step, so it is cleared here once and not per
    // machine.
    if (workspace.consumedTriggers != nullptr)
        std::memset(workspace.consumedTriggers, 0, workspace.consumedTriggerCount);
    const AnimationSet* set = m_Controller->GetClipBindingSet() != nullptr ? m_Controller->GetClipBindingSet()->animationSet : nullptr;

    // The layout BuildSubtree made for these records; without it there is no graph to drive.
    if (m_Memory.machines.size() < size_t(std::max(workspace.stateMachineCount, 0)))
        return;
    for (int32_t i = 0; i < workspace.stateMachineCount; ++i)
    {
        const StateMachineMemory* machineMemory = memory.m_StateMachineMemory[uint32_t(i)].Get();
        if (machineMemory != nullptr && workspace.stateMachineScratches[i] != nullptr)
            PrefetchStateMachineStep(*machineMemory, *workspace.stateMachineScratches[i]);
    }
    // While this is set, a rebuild requested by a behaviour is just noted, and the references
    // taken above stay usable.
    m_Updating = true;
    bool lost = false;
    for (int32_t i = 0; i < workspace.stateMachineCount && !lost; ++i)
    {
        const StateMachineConstant* machine = Machine(constant, uint32_t(i));
        StateMachineMemory* machineMemory = memory.m_StateMachineMemory[uint32_t(i)].Get();
        if (machine == nullptr || machineMemory == nullptr)
            continue;
        // The owning layer gives motion set 0 all its weight; a synced layer gives its set the
        // layer's weight when it affects the timing.
        const Memory::MachineLayout& layout = m_Memory.machines[size_t(i)];
        const uint32_t motionSets = layout.motionSets;
        // The weights array is reused from machine to machine, so the values of the previous one
        // have to go first.
        std::fill_n(workspace.motionSetWeights, motionSets, 0.0f);
        const int32_t owner = layout.owner;
        if (owner >= 0)
            workspace.motionSetWeights[0] = 1.0f;
        for (uint32_t k = layout.syncedBegin; k < layout.syncedEnd; ++k)
        {
            const Memory::SyncedLayer& synced = m_Memory.syncedLayers[k];
            // A synced layer of weight 0.25 gives its set 0.25 if it affects the timing and 0 if
            // it does not.
            workspace.motionSetWeights[synced.motionSet] = synced.affectsTiming ? memory.m_LayerWeights[synced.layer] : 0.0f;
        }
        // Without a layer on motion set 0 there is no owner whose state requests and layer index
        // the step could use, so the machine stands still.
        if (owner < 0)
            continue;

        StateMachineStepInput input;
        input.deltaTime = deltaTime;
        input.clipTable = set != nullptr ? set->clips : nullptr;
        input.clipCount = set != nullptr ? set->clipCount : 0;
        input.clipConstants = BlendTreeClipTable{m_Memory.clipConstants.data(), m_Memory.clipConstants.size()};
        input.speed = m_Memory.input->speed;
        input.values = memory.m_Values.Get();
        input.motionSetWeights = workspace.motionSetWeights;
        // Requests are stored per layer, while a machine steps once for all its layers, so the
        // owning layer's entry is the one that counts.
        input.stateRequest = m_Memory.input->stateRequests + owner;
        input.firstEvaluation = memory.m_FirstEval;
        input.behaviourContext = &m_SenderContext;
        input.layerIndex = owner;
        input.motionSetCount = motionSets;
        StateMachineStepOutput& output = *workspace.stateMachineOutputs[i];
        output.mixers = layout.mixers;
        StateMachineScratch& scratch = *workspace.stateMachineScratches[i];
        scratch.valueConstant = constant.m_Values.Get();
        scratch.consumedTriggers = workspace.consumedTriggers;
        scratch.consumedTriggerCount = workspace.consumedTriggerCount;
        if (output.mixers == nullptr)
            continue;
        StepStateMachine(*machine, input, output, *machineMemory, scratch);
        // Tested right after the step and before its output or memory is read. A behaviour may
        // have taken the controller away, and then the remaining machines are not stepped either.
        if (IsBehaviourContextLost(input))
        {
            lost = true;
            break;
        }
        // Cleared after the step and not before, so that StepStateMachine is still given the flag
        // as it was set.
        machineMemory->m_ResetPlayableGraph = false;
        if (output.graphRebound != 0 || output.interrupted != 0)
            SetPoseResetRequested(true);
    }
    // Must be off before the Rebuild below, which would otherwise postpone itself again.
    m_Updating = false;
    if (lost || m_RebuildPending)
    {
        // Nothing of the old records is touched again: the next frame finds the rebuilt playable.
        Rebuild();
        return;
    }

    ValueArray* values = memory.m_Values.Get();
    // Consumed triggers are reset once the loop over the machines is done, so the stored value
    // does not change between two machines of the same step. The consumed list has the same
    // indices as the bool values.
    for (uint32_t b = 0; values != nullptr && b < workspace.consumedTriggerCount && b < values->m_BoolCount; ++b)
        if (workspace.consumedTriggers[b] != 0)
            values->m_BoolValues[b] = false;

    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (layerMixer == nullptr)
        return;
    for (uint32_t l = 0; l < constant.m_LayerCount && int(l) < layerMixer->GetInputCount(); ++l)
    {
        const LayerConstant* layer = Layer(constant, l);
        // Layer 0 keeps the full weight whatever its stored weight says.
        float weight = 1.0f;
        if (l != 0)
        {
            const StateMachineMemory* machineMemory =
                layer != nullptr && layer->m_StateMachineIndex < memory.m_StateMachineCount
                    ? memory.m_StateMachineMemory[layer->m_StateMachineIndex].Get()
                    : nullptr;
            const float autoWeight = machineMemory != nullptr && layer->m_StateMachineMotionSetIndex < machineMemory->m_MotionSetCount
                                         ? machineMemory->m_MotionSetAutoWeightArray[layer->m_StateMachineMotionSetIndex]
                                         : 0.0f;
            // The set weight is scaled by the automatic weight of the layer's motion set: 0.5 with
            // an automatic weight of 0.8 gives 0.4. Without machine memory or a matching motion
            // set the layer is silent.
            weight = memory.m_LayerWeights[l] * autoWeight;
        }
        Playable::SetInputWeight(layerMixer, int(l), weight);
        if (int(l) < layerMixer->GetLayerCount())
            layerMixer->GetLayer(int(l))->additive = layer != nullptr && layer->m_LayerBlendingMode == kAdditiveBlending ? 1 : 0;
    }
}

// --- Behaviour messages -----------------------------------------------------------------------------

namespace
{
// Each bit of bits, lowest first, as one message; stops once the sender lost its controller.
bool SendMessageBits(const BehaviourSenderRecord& record, const AnimatorStateInfoRecord& info, int32_t layer, uint32_t bits)
{
    bool delivered = false;
    for (uint32_t bit = kMessageStateEnter; bit <= kMessageStateIK; bit <<= 1)
    {
        if ((bits & bit) == 0)
            continue;
        // Asked again before each message, since the one before may have made the behaviour drop
        // or swap the controller.
        if (!IsSenderValid(&record))
            break;
        // The send stands left of the ||, so later messages still go out after one was delivered.
        delivered = SendStateMessage(&record, info, layer, int32_t(bit)) || delivered;
    }
    return delivered;
}
} // namespace

bool AnimatorControllerPlayable::SendBehaviourMessages(uint32_t mask)
{
    // The messages come from the outputs of the last step, so without behaviours or a workspace
    // there is nothing to send.
    if (!IsValid() || m_Behaviours.empty() || m_Memory.workspace == nullptr)
        return false;
    const ControllerConstant& constant = *m_Memory.constant;
    bool delivered = false;
    for (int32_t m = 0; m < m_Memory.workspace->stateMachineCount; ++m)
    {
        for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            // A message may have taken the controller away: nothing of the old records is read again.
            if (!IsValid() || m_Memory.workspace == nullptr || m >= m_Memory.workspace->stateMachineCount)
                return delivered;
            const LayerConstant* layer = Layer(constant, l);
            // Each layer on this machine gets the messages, synced layers included, under its own
            // layer index.
            if (layer == nullptr || layer->m_StateMachineIndex != uint32_t(m))
                continue;
            const StateMachineStepOutput* output = m_Memory.workspace->stateMachineOutputs[m];
            if (output == nullptr)
                continue;
            // The "no messages" marker is turned into 0 before masking, because its bits could
            // otherwise pass as real messages.
            const uint32_t current = output->currentMessages == kNoStateMessages ? 0 : output->currentMessages & mask;
            const uint32_t next = output->nextMessages == kNoStateMessages ? 0 : output->nextMessages & mask;
            AnimatorStateInfoRecord info;
            // An exit outside a transition means that the state has already given up its place as
            // current, so its data is read from the exit fields. During a transition the leaving
            // state is still the current one.
            const int leaving = (current & kMessageStateExit) != 0 && !IsLayerInTransition(int(l)) ? kExitStateInfo : kCurrentStateInfo;
            if (current != 0 && GetStateInfo(int(l), leaving, info))
                delivered = SendMessageBits(m_SenderContext, info, int32_t(l), current) || delivered;
            // If the transition ended within the step, the state entered is already the current
            // one and is read from there. Validity is tested again because the messages just sent
            // may have taken the controller away.
            if (next != 0 && IsValid() && GetStateInfo(int(l), IsLayerInTransition(int(l)) ? kNextStateInfo : kCurrentStateInfo, info))
                delivered = SendMessageBits(m_SenderContext, info, int32_t(l), next) || delivered;
        }
    }
    return delivered;
}

// --- Memory -----------------------------------------------------------------------------------------

void AnimatorControllerPlayable::CompactMemory(memory::Allocator& allocator)
{
    // Memory that is already compact is left as it is; a size other than 0 marks it.
    if (m_Memory.controllerMemory == nullptr || m_Memory.compactSize != 0)
        return;
    size_t size = 0;
    // Copied before the old memory is released, so a failed allocation leaves the playable as it
    // was.
    ControllerMemory* compact = CompactMemoryBlob(*m_Memory.controllerMemory, allocator, &size);
    if (compact == nullptr)
        return;
    ReleaseControllerMemory();
    m_Memory.controllerMemory = compact;
    m_Memory.compactSize = size;
    // The allocator is kept for the later release, so it must outlive this memory.
    m_Memory.compactAllocator = &allocator;
}

void AnimatorControllerPlayable::RestoreMemory(const ControllerMemory& source, memory::Allocator& allocator)
{
    size_t size = 0;
    // The source is read before anything is released, so it may even be the memory this playable
    // holds now.
    ControllerMemory* copy = CompactMemoryBlob(source, allocator, &size);
    if (copy == nullptr)
        return;
    ReleaseControllerMemory();
    m_Memory.controllerMemory = copy;
    m_Memory.compactSize = size;
    m_Memory.compactAllocator = &allocator;
    // Keeps normal frames from advancing the restored state; see the playback test in Prepare.
    copy->m_InPlayback = true;
}

// --- Layers and states ------------------------------------------------------------------------------

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? int(m_Memory.constant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::IsValidLayerIndex(int index) const
{
    if (!IsValid())
        return false;
    // With 3 layers, 0 to 2 pass, and other values give a warning. A playable without valid
    // records fails above without one.
    if (index >= 0 && index < GetLayerCount())
        return true;
    WarningStringObject(Format("Invalid Layer Index '%d'", index), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

const StateMachineMemory* AnimatorControllerPlayable::LayerMachineMemory(int layer) const
{
    // Callers check the playable and the layer index first, as the constant and memory are used
    // here without a test. Layers on the same machine get the same memory, so a synced layer
    // reports the transition of its owner.
    const LayerConstant* constant = Layer(*m_Memory.constant, uint32_t(layer));
    const ControllerMemory& memory = *m_Memory.controllerMemory;
    if (constant == nullptr || constant->m_StateMachineIndex >= memory.m_StateMachineCount)
        return nullptr;
    return memory.m_StateMachineMemory[constant->m_StateMachineIndex].Get();
}

bool AnimatorControllerPlayable::IsLayerInTransition(int layer) const
{
    if (!IsValidLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int layer, int which, AnimatorStateInfoRecord& info) const
{
    if (!IsValidLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMachineMemory(layer);
    const LayerConstant* layerConstant = Layer(*m_Memory.constant, uint32_t(layer));
    const StateMachineConstant* machine = Machine(*m_Memory.constant, layerConstant->m_StateMachineIndex);
    if (memory == nullptr || machine == nullptr)
        return false;
    // -1 stands for no state. A next state exists only during a transition; outside one the stored
    // index is ignored.
    int64_t index = -1;
    if (which == kCurrentStateInfo)
        index = memory->m_CurrentStateIndex;
    else if (which == kNextStateInfo)
        index = memory->m_InTransition ? int64_t(memory->m_NextStateIndex) : -1;
    else if (which == kExitStateInfo)
        index = memory->m_ExitStateIndex;
    // On this and the other failing returns the caller's record is left untouched.
    if (index < 0 || uint64_t(index) >= machine->m_StateConstantArray.size())
        return false;
    const StateConstant* state = machine->m_StateConstantArray[uint32_t(index)].Get();
    if (state == nullptr)
        return false;
    const bool current = which == kCurrentStateInfo;
    const bool next = which == kNextStateInfo;
    info.fullPathHash = int32_t(state->m_FullPathID);
    info.nameHash = int32_t(state->m_NameID);
    info.pathHash = int32_t(state->m_PathID);
    // A state that was left has no stored time here and reports 1, while its length and speed
    // multiplier come from the exit fields.
    info.normalizedTime = current ? memory->m_CurrentStatePreviousTime : next ? memory->m_NextStatePreviousTime : 1.0f;
    info.length = current ? memory->m_CurrentStateDuration : next ? memory->m_NextStateDuration : memory->m_ExitStateDuration;
    info.speed = state->m_Speed;
    info.speedMultiplier = current ? memory->m_CurrentStateSpeedModifier
                           : next  ? memory->m_NextStateSpeedModifier
                                   : memory->m_ExitStateSpeedModifier;
    info.tagHash = int32_t(state->m_TagID);
    info.loop = state->m_Loop ? 1 : 0;
    return true;
}
