#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ControllerWorkspace.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Animation/gaitmor/StateMachineStep.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class RuntimeAnimatorController;

// Statuses of the parameter operations (the animator turns them into messages).
enum AnimatorParameterStatus : int
{
    kParameterDone = 1,
    kParameterWrongType = 2,
    kParameterNotFound = 4,
    kParameterNoMemory = 8,
    kParameterDrivenByCurve = 16,
};

// The state the animator reports for one layer (scripts read it as 36 bytes).
using AnimatorStateInfoRecord = gaitmor::AnimatorStateInfoRecord;

// One animator controller inside a playable tree: the subtree its constant asks for (a layer mixer;
// per layer a state-machine mixer of the current state, the next state and a frozen pose; per state
// side a clip playable per clip slot and a pose playable), the controller's run-time records, and
// the step of every state machine once per frame. Parameters, layers, states and behaviours are
// reached through it. The subtree's playables live on this playable's allocator.
class AnimatorControllerPlayable : public AnimationPlayable, public gaitmor::IStateMachineBehaviourSender
{
public:
    static constexpr int kScriptLockFlags = kLockInputs | kLockInputWeights;
    static constexpr int kSubtreeLockFlags = kLockInputs | kLockInputWeights | kLockDestroy;
    static constexpr unsigned kBehaviourCloneHideFlags = 61;
    // The record allocator's block size past its measured first block (used only if that runs short).
    static constexpr size_t kRecordBlockSize = 1024;

    // The controller's run-time records and what the step reads from the controller each frame.
    struct Memory
    {
        virtual ~Memory() = default;
        const gaitmor::ControllerConstant* constant = nullptr;
        gaitmor::ControllerMemory* controllerMemory = nullptr;
        gaitmor::ControllerWorkspace* workspace = nullptr;
        gaitmor::ControllerInput* input = nullptr;
        size_t compactSize = 0; // the memory is one block of this size; 0: built record by record
        size_t recordBytes = 0; // the block the records were carved from, starting at input
        gaitmor::memory::Allocator* compactAllocator = nullptr;
        dynamic_array<const ClipMuscleConstant*> clipConstants{MemoryLabel::Animation};
        // A layer that weighs a machine's motion set above 0.
        struct SyncedLayer
        {
            uint32_t motionSet;
            uint32_t layer;
            bool affectsTiming;
        };
        // What the step of one state machine needs from the graph and the layers, read from the
        // constant once per build, one entry per machine side by side: the machine's motion-set
        // mixers (carved with the records), MotionSetCount of its constant (counting walks every
        // state), the owning layer (motion set 0, -1 when none) and its synced layers in layer
        // order, from syncedBegin to syncedEnd of syncedLayers.
        struct MachineLayout
        {
            AnimationPlayable** mixers;
            uint32_t motionSets;
            int32_t owner;
            uint32_t syncedBegin;
            uint32_t syncedEnd;
        };
        dynamic_array<MachineLayout> machines{MemoryLabel::Animation};
        dynamic_array<SyncedLayer> syncedLayers{MemoryLabel::Animation};
    };

    struct LayerTree
    {
        AnimationMixerPlayable** mixers = nullptr;
        int count = 0;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Playable
    bool CanRunInJob() const override;
    void PrepareFrame(const DirectorFrameData& frameData) override;
    void SetPlayState(PlayState state) override;
    void ReleaseScriptObject() override;

    // AnimationPlayable
    void AllocateMemory(const AnimationPlayableContext& context) override;
    void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) override;
    void CollectClips(dynamic_array<Object*>& clips) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers) override;
    void DestroyBehaviours() override;
    void ReleaseMemory() override;
    bool CreateBehaviours(Object* owner) override;
    Object* GetAsset() const override;
    void DestroyWithAllocator(gaitmor::memory::Allocator& allocator) override;

    // Own operations in their slot order.
    virtual int GetFloat(uint32_t id, float& value) const;
    virtual int SetFloat(uint32_t id, float value);
    virtual int GetInteger(uint32_t id, int32_t& value) const;
    virtual int SetInteger(uint32_t id, int32_t value);
    virtual int GetBool(uint32_t id, uint8_t& value) const;
    virtual int SetBool(uint32_t id, uint8_t value);
    virtual int ResetTrigger(uint32_t id) { return SetBool(id, 0); }
    virtual int SetTrigger(uint32_t id) { return SetBool(id, 1); }
    virtual bool HasBehaviourInstances() const { return !m_Behaviours.empty(); }
    virtual const dynamic_array<int32_t>& GetBehaviourList() const { return m_Behaviours; }
    virtual bool IsValid() const { return m_Memory.controllerMemory != nullptr; }

    // IStateMachineBehaviourSender
    bool HasController() const override;
    bool HasStateMachineBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<PPtr<VortanBehaviour>>* GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override;

    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // A different controller is stored and the playable rebuilt.
    void SetController(RuntimeAnimatorController* controller);
    void Rebuild();
    void RebuildIfControllerChanged();
    void Prepare(const DirectorFrameData& frameData, bool force);
    void UpdateStateMachines(float deltaTime);
    // The controller memory's first frame: started (the state machines see their first evaluation)
    // when it has not started yet, and marked evaluated once a pass ran it.
    void StartFirstFrame();
    void MarkFirstFrameEvaluated();
    // The messages of mask the last step left pending, to the behaviours of the states they concern:
    // the state being left or current first, then the state being entered. Whether any was delivered.
    bool SendBehaviourMessages(uint32_t mask);

    // The memory as one block (the hold byte untouched); a restored copy holds its state until the
    // hold byte is cleared.
    void CompactMemory(gaitmor::memory::Allocator& allocator);
    void RestoreMemory(const gaitmor::ControllerMemory& source, gaitmor::memory::Allocator& allocator);

    int GetLayerCount() const;
    bool IsValidLayerIndex(int index) const;
    bool IsLayerInTransition(int layer) const;
    // which: 0 current, 1 next (while in transition), 2 the state the last transition left.
    bool GetStateInfo(int layer, int which, AnimatorStateInfoRecord& info) const;

    const Memory& GetMemory() const { return m_Memory; }
    gaitmor::ControllerInput* GetControllerInput() const { return m_Memory.input; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    const LayerTree* GetLayerTrees() const { return m_LayerTrees; }
    int GetLayerTreeCount() const { return m_LayerTreeCount; }

protected:
    ScriptingClass* GetAnimationScriptClass() const override;

private:
    void ReleaseRecords();
    // The input, memory and workspace for constant, carved in that order from one block of the
    // record allocator. Whether all three were made.
    bool CreateRecords(const gaitmor::ControllerConstant& constant);
    void FreeLayerTrees();
    void BuildSubtree();
    void BuildMachineLayers(const gaitmor::ControllerConstant& constant);
    void RemoveSubtree();
    void ReleaseControllerMemory();
    int FindParameter(uint32_t id, const ValueConstant*& value) const;
    // The status of an operation on a parameter of T's kind and, when done, its value's slot.
    template <class T>
    int ParameterSlot(uint32_t id, bool write, T*& slot) const;
    const gaitmor::StateMachineMemory* LayerMachineMemory(int layer) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    // The constant of the last rebuild, valid or not: a changed one rebuilds.
    const gaitmor::ControllerConstant* m_BoundConstant = nullptr;
    Memory m_Memory;
    // Holds the run-time records of the bound controller side by side: a frame's step reads them all,
    // and separate heap records cost a cache line each. Freed whole on every rebuild.
    gaitmor::memory::ChainedAllocator m_RecordAllocator{kRecordBlockSize};
    dynamic_array<int32_t> m_Behaviours{MemoryLabel::DynamicArray};
    dynamic_array<PPtr<VortanBehaviour>> m_BehaviourRefs{MemoryLabel::Animation};
    gaitmor::BehaviourSenderRecord m_SenderContext;
    Object* m_BehaviourOwner = nullptr;
    // The layer mixer the last build connected at input 0 (GetLayerMixer checks it is still there).
    AnimationLayerMixerPlayable* m_BuiltLayerMixer = nullptr;
    LayerTree* m_LayerTrees = nullptr;
    int m_LayerTreeCount = 0;
    // A behaviour message may rebuild the playable while its machines step: the rebuild waits.
    bool m_Updating = false;
    bool m_RebuildPending = false;
    // The controller last reported as not valid: the animator rebinds every frame while nothing plays,
    // and one report per controller says it.
    int32_t m_ReportedInvalidController = 0;
};
