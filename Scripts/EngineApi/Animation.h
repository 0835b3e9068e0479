#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Vortan/InternalCalls/AnimationBindings.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/NativeTrackedReference.h"

namespace TavixEngine
{
// How Play treats the other states; values other than the default pass through to the engine.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
};
} // namespace TavixEngine

VORTAN_DECLARE_ENUM(TavixEngine::PlayMode)

namespace TavixEngine
{
class AnimationState;

// The legacy animation component: its states by clip name or index, playing the default clip.
class Animation : public Behaviour
{
    VORTAN_CLASS(Animation, Behaviour)

public:
    // Reads the state count before each step, so states built meanwhile are reached.
    class Enumerator : public System::Object
    {
        VORTAN_CLASS(Enumerator, System::Object)

    public:
        explicit Enumerator(Animation* outer) : m_Outer(outer), m_CurrentIndex(-1) {}
        System::Object* get_Current();
        bool MoveNext();
        void Reset() { m_CurrentIndex = -1; }

        Animation* m_Outer;
        int32_t m_CurrentIndex;
    };

    void Stop() { INTERNAL_CALL_Stop(this); }
    static void INTERNAL_CALL_Stop(Animation* self);
    AnimationState* StateByName(System::String* name) { return GetState(name); }
    bool PlayDefault() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    // True when the default clip started.
    bool PlayDefaultAnimation(PlayMode mode);
    Enumerator* GetEnumerator();
    // Null when no clip has that name.
    AnimationState* GetState(System::String* name);
    // An index outside the states raises TavixException "Animation State out of bounds!".
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
};

// The controller asset an animator runs.
class RuntimeAnimatorController : public Object
{
    VORTAN_CLASS(RuntimeAnimatorController, Object)
};

// The state-machine animator: its parameters by name and its controller.
class Animator : public Behaviour
{
    VORTAN_CLASS(Animator, Behaviour)

public:
    bool GetBool(System::String* name) { return VortanCallInternal<Animator_GetBoolString>(this, name); }
    void SetBool(System::String* name, bool value) { VortanCallInternal<Animator_SetBoolString>(this, name, value); }
    void SetTrigger(System::String* name) { VortanCallInternal<Animator_SetTrigger>(this, name); }
    void ResetTrigger(System::String* name) { VortanCallInternal<Animator_ResetTrigger>(this, name); }
    RuntimeAnimatorController* get_runtimeAnimatorController()
    {
        return static_cast<RuntimeAnimatorController*>(VortanCallInternal<Animator_get_runtimeAnimatorController>(this));
    }
    // CRC-32 of the name's UTF-8 bytes; 0 for null.
    static int32_t StringToHash(System::String* name) { return VortanCallInternal<Animator_StringToHash>(name); }
};

// One state of a legacy animation component, made and held by the engine; once the engine's state is
// gone every member raises NullReferenceException "GetRef". Games set these on many states every
// frame: the calls are inline.
class AnimationState : public NativeTrackedReference
{
    VORTAN_CLASS(AnimationState, NativeTrackedReference)

public:
    float get_time() { return VortanCallInternal<AnimationState_get_time>(this); }
    void set_time(float value) { VortanCallInternal<AnimationState_set_time>(this, value); }
    void set_speed(float value) { VortanCallInternal<AnimationState_set_speed>(this, value); }
    // The clip's length in seconds.
    float get_length() { return VortanCallInternal<AnimationState_get_length>(this); }
};

// The animator's name hash of a text: 0 for null.
int32_t AnimatorNameHash(System::String* name);

// The animator's record of one state, as the engine writes it.
struct AnimatorStateInfo
{
    VORTAN_STRUCT(AnimatorStateInfo)

    // The full path, then the name, then the path hash: the first that matches.
    bool IsName(System::String* name);
    bool IsTag(System::String* tag) { return AnimatorNameHash(tag) == m_TagHash; }
    int32_t get_fullPathHash() { return m_FullPathHash; }
    int32_t get_pathHash() { return m_PathHash; }
    int32_t get_nameHash() { return m_NameHash; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    int32_t get_tagHash() { return m_TagHash; }
    bool get_loop() { return m_Loop != 0; }

    int32_t m_NameHash;
    int32_t m_PathHash;
    int32_t m_FullPathHash;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_TagHash;
    int32_t m_Loop;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the engine writes 36 bytes");

// The animator's record of one transition; m_AnyState is one byte here and 32 bits in native records.
struct AnimatorTransitionInfo
{
    VORTAN_STRUCT(AnimatorTransitionInfo)

    static constexpr int32_t kEntryBit = 2;
    static constexpr int32_t kExitBit = 4;

    bool IsName(System::String* name);
    bool IsUserName(System::String* name) { return AnimatorNameHash(name) == m_UserNameHash; }
    int32_t get_fullPathHash() { return m_FullPathHash; }
    int32_t get_nameHash() { return m_NameHash; }
    int32_t get_userNameHash() { return m_UserNameHash; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState; }
    bool get_entry() { return (m_TransitionType & kEntryBit) != 0; }
    bool get_exit() { return (m_TransitionType & kExitBit) != 0; }

    int32_t m_FullPathHash;
    int32_t m_UserNameHash;
    int32_t m_NameHash;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;
};
static_assert(sizeof(AnimatorTransitionInfo) == 24, "24 bytes managed");

// The native form of a transition record.
struct AnimatorTransitionInfoNative
{
    int32_t fullPathHash;
    int32_t userNameHash;
    int32_t nameHash;
    float normalizedTime;
    int32_t anyState;
    int32_t transitionType;
};

// The animator's clip record carried by an event; no members.
struct AnimatorClipInfo
{
    VORTAN_STRUCT(AnimatorClipInfo)

    int32_t m_ClipInstanceID;
    float m_Weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8, "the engine writes 8 bytes");

// The record as an event hands it to scripts: the clip's id only while it names a live clip (loaded
// when needed), else 0; the weight as it is.
void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination);

// An animation event as the engine hands it to a method that takes one. The engine writes the fields
// after the header in one copy: their order and widths are fixed.
class AnimationEvent : public System::Object
{
    VORTAN_CLASS(AnimationEvent, System::Object)

public:
    // Who fired it.
    static constexpr int32_t kNotFired = 0;
    static constexpr int32_t kFiredByLegacy = 1;
    static constexpr int32_t kFiredByAnimator = 2;

    AnimationEvent();

    System::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(System::String* value) { m_StringParameter = value; }
    System::String* get_data() { return m_StringParameter; }
    void set_data(System::String* value) { m_StringParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Object* value) { m_ObjectReferenceParameter = value; }
    System::String* get_functionName() { return m_FunctionName; }
    void set_functionName(System::String* value) { m_FunctionName = value; }
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == kFiredByLegacy; }
    bool get_isFiredByAnimator() { return m_Source == kFiredByAnimator; }
    // The three below log an error on an event of the other source and return the stored value.
    AnimationState* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // A null function name raises NullReferenceException.
    int32_t GetHash();

    float m_Time;
    System::String* m_FunctionName;
    System::String* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    AnimationState* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;
};
} // namespace TavixEngine
