#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Vortan/InternalCalls/PlayableBindings.h"

namespace TavixEngine::Experimental::Director
{
// A playable's play state, passed through to the engine.
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};
} // namespace TavixEngine::Experimental::Director

VORTAN_DECLARE_ENUM(TavixEngine::Experimental::Director::PlayState)

namespace TavixEngine::Experimental::Director
{
// The frame record a script node's PrepareFrame receives (the engine's script frame layout).
struct FrameData
{
    VORTAN_STRUCT(FrameData)

    int32_t m_UpdateId;
    int32_t m_Padding;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;
};
static_assert(sizeof(FrameData) == sizeof(DirectorScriptFrameData), "the engine's script frame record");

// A handle to a node of an engine graph: valid while the node exists and carries the version. Every
// operation is an engine call on the handle; ports are indexes, -1 meaning any or the next free port.
struct Playable
{
    VORTAN_STRUCT(Playable)

    // The engine calls' static wrappers, each taking the handle by reference.
    static bool IsValidInternal(Playable& self);
    static PlayState GetPlayStateInternal(Playable& self);
    static void SetPlayStateInternal(Playable& self, PlayState state);
    static double GetTimeInternal(Playable& self);
    static void SetTimeInternal(Playable& self, double time);
    static double GetDurationInternal(Playable& self);
    static void SetDurationInternal(Playable& self, double duration);
    // The three calls of a weight read and write name their inline engine side: a resolved call is the
    // stub's compare and the engine's checks, with no jump.
    static int32_t GetInputCountInternal(Playable& self)
    {
        return VortanCallInternalExpecting<Playable_GetInputCountInternal, &PlayableCalls::GetInputCount>(self.Native());
    }
    static int32_t GetOutputCountInternal(Playable& self);
    static void GetInputInternal(Playable& self, int32_t index, Playable& out);
    static void GetOutputInternal(Playable& self, int32_t index, Playable& out);
    static void SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight)
    {
        VortanCallInternalExpecting<Playable_SetInputWeightFromIndexInternal, &PlayableCalls::SetInputWeightFromIndex>(self.Native(), index,
                                                                                                               weight);
    }
    static float GetInputWeightInternal(Playable& self, int32_t index)
    {
        return VortanCallInternalExpecting<Playable_GetInputWeightInternal, &PlayableCalls::GetInputWeight>(self.Native(), index);
    }

    void Destroy();
    bool IsValid() { return IsValidInternal(*this); }
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable target, int32_t inputPort);
    int32_t get_inputCount() { return GetInputCountInternal(*this); }
    int32_t get_outputCount() { return GetOutputCountInternal(*this); }
    PlayState get_state() { return GetPlayStateInternal(*this); }
    void set_state(PlayState value) { SetPlayStateInternal(*this, value); }
    double get_time() { return GetTimeInternal(*this); }
    void set_time(double value) { SetTimeInternal(*this, value); }
    double get_duration() { return GetDurationInternal(*this); }
    void set_duration(double value) { SetDurationInternal(*this, value); }
    System::ArrayOf<Playable>* GetInputs();
    Playable GetInput(int32_t index);
    Playable GetOutput(int32_t index);
    bool SetInputWeight(int32_t index, float weight)
    {
        // Both stubs asked first, so the count and the write inline with one receiver check between
        // them; the same calls in the same order as through the stubs.
        if (VortanInternalCallHolds<Playable_GetInputCountInternal, &PlayableCalls::GetInputCount>() &&
            VortanInternalCallHolds<Playable_SetInputWeightFromIndexInternal, &PlayableCalls::SetInputWeightFromIndex>()) [[likely]]
        {
            CheckInputBoundsWith(index, false, [this] { return PlayableCalls::GetInputCount(Native()); });
            PlayableCalls::SetInputWeightFromIndex(Native(), index, weight);
            return true;
        }
        CheckInputBounds(index);
        SetInputWeightFromIndexInternal(*this, index, weight);
        return true;
    }
    // No bounds check: the engine answers 0 outside the inputs.
    float GetInputWeight(int32_t index) { return GetInputWeightInternal(*this, index); }
    // False for null; else the hash codes compare.
    bool Equals(System::Object* other);
    int32_t GetHashCode();
    // -1 passes when acceptAny; a port below that or at or above the input count raises
    // IndexOutOfRangeException before any engine call.
    bool CheckInputBounds(int32_t index) { return CheckInputBounds(index, false); }
    bool CheckInputBounds(int32_t index, bool acceptAny)
    {
        return CheckInputBoundsWith(index, acceptAny, [this] { return get_inputCount(); });
    }
    // The check with the input count read by countInputs, only once the port is not negative.
    template <class CountInputs>
    static bool CheckInputBoundsWith(int32_t index, bool acceptAny, CountInputs countInputs)
    {
        if (index == kAnyPort && acceptAny)
            return true;
        if (index < 0)
            RaiseNegativePort();
        // The input count alone: building the input array on every check costs an allocation per call.
        const int32_t count = countInputs();
        if (index < count)
            return true;
        RaisePortOutOfRange(index, count);
    }
    // A port index meaning any port, or the next free one.
    static constexpr int32_t kAnyPort = -1;
    // Apart, so the inline checks stay a compare and a branch.
    [[noreturn]] static void RaiseNegativePort();
    [[noreturn]] static void RaisePortOutOfRange(int32_t index, int32_t inputCount);

    PlayableHandle* Native() { return reinterpret_cast<PlayableHandle*>(this); }

    void* m_Handle;
    int32_t m_Version;
};
static_assert(sizeof(Playable) == 16 && sizeof(Playable) == sizeof(PlayableHandle), "a handle is node and version");
static_assert(offsetof(Playable, m_Version) == offsetof(PlayableHandle, version), "the engine's handle layout");

// The graph operations on handles: connecting, disconnecting, destroying and the by-value forms of
// the Playable members.
class Playables : public System::Object
{
    VORTAN_CLASS(Playables, System::Object)

public:
    static void InternalDestroy(Playable& playable);
    static bool ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void DisconnectInternal(Playable& target, int32_t inputPort);
    static System::Object* CastToInternal(System::Type* type, intptr_t handle, int32_t version);

    static bool CheckInputBounds(Playable playable, int32_t index) { return playable.CheckInputBounds(index); }
    static bool IsValid(Playable playable) { return playable.IsValid(); }
    static int32_t GetInputCount(Playable playable) { return playable.get_inputCount(); }
    static int32_t GetOutputCount(Playable playable) { return playable.get_outputCount(); }
    static PlayState GetPlayState(Playable playable) { return playable.get_state(); }
    static void SetPlayState(Playable playable, PlayState state) { playable.set_state(state); }
    static double GetTime(Playable playable) { return playable.get_time(); }
    static void SetTime(Playable playable, double time) { playable.set_time(time); }
    static double GetDuration(Playable playable) { return playable.get_duration(); }
    static void SetDuration(Playable playable, double duration) { playable.set_duration(duration); }
    static Playable GetInput(Playable playable, int32_t index) { return playable.GetInput(index); }
    static Playable GetOutput(Playable playable, int32_t index) { return playable.GetOutput(index); }
    static bool SetInputWeight(Playable playable, int32_t index, float weight) { return playable.SetInputWeight(index, weight); }
    static float GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
    static bool Equals(Playable playable, System::Object* other) { return playable.Equals(other); }
};

// An animation node whose inputs scripts manage.
struct AnimationPlayable
{
    VORTAN_STRUCT(AnimationPlayable)

    // The new input's index; an engine refusal raises InvalidOperationException.
    int32_t AddInput(Playable input);
    bool SetInput(Playable source, int32_t index);
    // Sources fill inputs 0.. at weight 1 (appended past the count); inputs left over get weight 0.
    bool SetInputs(System::ArrayOf<Playable>* sources);
    bool RemoveInput(int32_t index);
    bool RemoveAllInputs();
    bool Equals(System::Object* other) { return handle.Equals(other); }
    int32_t GetHashCode() { return handle.GetHashCode(); }
    static Playable op_Implicit(AnimationPlayable playable) { return playable.handle; }
    bool IsValid() { return handle.IsValid(); }
    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.GetInput(index); }

    static int32_t AddInput(AnimationPlayable playable, Playable input) { return playable.AddInput(input); }
    static bool SetInput(AnimationPlayable playable, Playable source, int32_t index) { return playable.SetInput(source, index); }
    static bool SetInputs(AnimationPlayable playable, System::ArrayOf<Playable>* sources) { return playable.SetInputs(sources); }
    static bool RemoveInput(AnimationPlayable playable, int32_t index) { return playable.RemoveInput(index); }
    static bool RemoveAllInputs(AnimationPlayable playable) { return playable.RemoveAllInputs(); }

    Playable handle;
};

// The node an animator's controller runs in; the state machine's messages carry it.
struct AnimatorControllerPlayable
{
    VORTAN_STRUCT(AnimatorControllerPlayable)

    Playable GetHandle() { return handle; }
    static Playable op_Implicit(AnimatorControllerPlayable playable) { return playable.handle; }
    bool Equals(System::Object* other) { return handle.Equals(other); }
    int32_t GetHashCode() { return handle.GetHashCode(); }

    Playable handle;
};

// A mixer of the director made from script.
struct GenericMixerPlayable
{
    VORTAN_STRUCT(GenericMixerPlayable)

    static void InternalCreate(GenericMixerPlayable& out);
    static GenericMixerPlayable Create();
    Playable GetHandle() { return handle; }
    void Destroy() { Playables::InternalDestroy(handle); }
    static Playable op_Implicit(GenericMixerPlayable playable) { return playable.handle; }

    Playable handle;
};

// The engine's animation nodes without members of their own here.
struct AnimationClipPlayable
{
    VORTAN_STRUCT(AnimationClipPlayable)
    Playable handle;
};

struct AnimationLayerMixerPlayable
{
    VORTAN_STRUCT(AnimationLayerMixerPlayable)
    Playable handle;
};

struct AnimationMixerPlayable
{
    VORTAN_STRUCT(AnimationMixerPlayable)
    Playable handle;
};

struct AnimationOffsetPlayable
{
    VORTAN_STRUCT(AnimationOffsetPlayable)
    Playable handle;
};

// A script-derived animation node, made only by the engine: it stores the handle through SetHandle
// before the constructor runs, so one made by the script runtime's own allocation has no valid handle
// and its constructor raises InvalidOperationException.
class CustomAnimationPlayable : public System::Object
{
    VORTAN_CLASS(CustomAnimationPlayable, System::Object)

public:
    CustomAnimationPlayable();

    AnimationPlayable GetHandle() { return handle; }
    void SetHandle(int32_t version, intptr_t node);
    void Destroy() { Playables::InternalDestroy(handle.handle); }
    static Playable ToPlayable(CustomAnimationPlayable* playable);
    static AnimationPlayable ToAnimationPlayable(CustomAnimationPlayable* playable);

    // Overridable; the engine calls a subclass's PrepareFrame, ProcessFrame, OnSetTime, OnSetPlayState
    // and OnDestroy by name.
    void PrepareFrame(FrameData) {}
    void OnSetTime(float) {}
    void OnSetPlayState(PlayState) {}

    int32_t get_inputCount() { return handle.handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.handle.GetInput(index); }
    int32_t get_outputCount() { return handle.handle.get_outputCount(); }
    Playable GetOutput(int32_t index) { return handle.handle.GetOutput(index); }
    float GetInputWeight(int32_t index) { return handle.handle.GetInputWeight(index); }
    bool SetInputWeight(int32_t index, float weight) { return handle.handle.SetInputWeight(index, weight); }
    PlayState get_state() { return handle.handle.get_state(); }
    void set_state(PlayState value) { handle.handle.set_state(value); }
    double get_time() { return handle.handle.get_time(); }
    void set_time(double value) { handle.handle.set_time(value); }
    double get_duration() { return handle.handle.get_duration(); }
    void set_duration(double value) { handle.handle.set_duration(value); }
    int32_t AddInput(Playable input) { return handle.AddInput(input); }
    bool SetInput(Playable source, int32_t index) { return handle.SetInput(source, index); }
    bool SetInputs(System::ArrayOf<Playable>* sources) { return handle.SetInputs(sources); }
    bool RemoveInput(int32_t index) { return handle.RemoveInput(index); }
    bool RemoveAllInputs() { return handle.RemoveAllInputs(); }

    AnimationPlayable handle;
};
} // namespace TavixEngine::Experimental::Director
