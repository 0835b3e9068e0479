/*
 * Exposes the engine's animation types to scripts and carries their calls over to the engine.
 * Animation wraps its states as an enumerable collection, whose enumerator asks the engine for the
 * count and for each state by index. The Animator records hold hashes in place of names, so a name
 * check hashes its argument and compares numbers. AnimationEvent remembers which system fired it,
 * and its source-specific getters log an error on a mismatch but still return what they hold. The
 * transition record has its own conversion to and from a native layout.
 */
#include "Scripts/EngineApi/Animation.h"

#include <cstddef>

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Vortan/InternalCalls/AnimationBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/ValueTypeSupport.h"

using namespace TavixEngine;

// Six members in 24 bytes. The two converters below copy them one by one, so a change of the
// native record has to be carried into both.
static_assert(sizeof(AnimatorTransitionInfoNative) == 24, "the native transition record");

namespace
{
// Used for AnimationEvent, which is registered as refusing marshalling. The text names
// m_StateSender, the field that refers to an AnimationState object.
constexpr VortanMarshalRefusalText kAnimationEventRefusal{"m_StateSender", "AnimationEvent", true};

constexpr VortanMarshalFunctions kTransitionInfoMarshalling{
    .nativeSize = sizeof(AnimatorTransitionInfoNative),
    .toNative =
        [](void* managed, void* native) {
            // The braces fill the native record by position, so their order has to follow its
            // declaration. Swapping two hashes would still compile and would silently exchange
            // their meaning. The bool is written as 1 or 0 because the native side keeps a number
            // there.
            const auto& from = *static_cast<const AnimatorTransitionInfo*>(managed);
            *static_cast<AnimatorTransitionInfoNative*>(native) = {from.m_FullPathHash, from.m_UserNameHash, from.m_NameHash,
                                                                   from.m_NormalizedTime, from.m_AnyState ? 1 : 0,
                                                                   from.m_TransitionType};
        },
    .fromNative =
        [](const void* native, void* managed) {
            // The way back assigns by member name, so order plays no part here.
            const auto& from = *static_cast<const AnimatorTransitionInfoNative*>(native);
            auto& to = *static_cast<AnimatorTransitionInfo*>(managed);
            to.m_FullPathHash = from.fullPathHash;
            to.m_UserNameHash = from.userNameHash;
            to.m_NameHash = from.nameHash;
            to.m_NormalizedTime = from.normalizedTime;
            // Any nonzero number reads as true. A native 2 therefore becomes true, and goes back
            // out as 1.
            to.m_AnyState = from.anyState != 0;
            to.m_TransitionType = from.transitionType;
        },
    .cleanup = [](void*) {},
};

// Shared by the getter and the setter of data, so that both point script authors to the same
// replacement.
constexpr const char* kDataObsolete = "Use stringParameter instead";
constexpr int32_t kEventHashFactor = 33;

// Logs and returns, it does not raise, so the calling getter goes on to return its field. For
// animationState the message reads "AnimationEvent.animationState is only set on events fired by a
// legacy Animation component."
void LogWrongSource(const char* member, const char* source)
{
    Debug::LogError(System::String::New(
        (std::string("AnimationEvent.") + member + " is only set on events fired by " + source + ".").c_str()));
}
} // namespace

VORTAN_ENUM_BEGIN(TavixEngine::PlayMode, kImage, "TavixEngine", "PlayMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(StopSameLayer);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::RuntimeAnimatorController, kImage, "TavixEngine", "RuntimeAnimatorController", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Animator, kImage, "TavixEngine", "Animator", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(GetBool, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetBool, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTrigger, kVortanMethodAttrPublic);
    VORTAN_METHOD(ResetTrigger, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_runtimeAnimatorController, kVortanMethodProperty);
    // Static, so a name can be hashed without an Animator at hand. AnimatorNameHash below relies
    // on that.
    VORTAN_METHOD(StringToHash, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Animation, kImage, "TavixEngine", "Animation", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Stop, kVortanMethodAttrPublic);
    // Static, with the component passed as an explicit argument in place of this.
    VORTAN_METHOD(INTERNAL_CALL_Stop, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    // The script name differs from the C++ name here: get_Item is the accessor behind the indexer,
    // so scripts write animation[name]. PlayDefault likewise appears to scripts as Play, next to
    // the method already called that, and the two are told apart by their parameters.
    VORTAN_METHOD_NAMED(StateByName, "get_Item", kVortanMethodProperty);
    VORTAN_METHOD_NAMED(PlayDefault, "Play", kVortanMethodAttrPublic);
    VORTAN_METHOD(Play, kVortanMethodAttrPublic);
    VORTAN_METHOD(PlayDefaultAnimation, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetEnumerator, kVortanMethodSlot);
    VORTAN_METHOD(GetState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetStateAtIndex, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetStateCount, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::Animation::Enumerator, TavixEngine::Animation, "Enumerator",
                          kVortanTypeAttrNestedPrivate | kVortanTypeAttrSealed)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    // The enumerator keeps a reference to its Animation and a position, not a copy of the states,
    // so it sees the component as it is at each step.
    VORTAN_FIELD(m_Outer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CurrentIndex, kVortanFieldAttrPrivate);
    // These three take interface slots, since scripts reach them through IEnumerator and not
    // through the private nested type.
    VORTAN_METHOD(get_Current, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AnimationState, kImage, "TavixEngine", "AnimationState", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_time, kVortanMethodProperty);
    VORTAN_METHOD(set_time, kVortanMethodProperty);
    VORTAN_METHOD(set_speed, kVortanMethodProperty);
    VORTAN_METHOD(get_length, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AnimatorStateInfo, kImage, "TavixEngine", "AnimatorStateInfo", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_NameHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PathHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FullPathHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_NormalizedTime, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Length, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_SpeedMultiplier, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TagHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Loop, kVortanFieldAttrPrivate);
    VORTAN_METHOD(IsName, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsTag, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_fullPathHash, kVortanMethodProperty);
    VORTAN_METHOD(get_pathHash, kVortanMethodProperty);
    VORTAN_METHOD(get_nameHash, kVortanMethodProperty);
    VORTAN_METHOD(get_normalizedTime, kVortanMethodProperty);
    VORTAN_METHOD(get_length, kVortanMethodProperty);
    VORTAN_METHOD(get_speed, kVortanMethodProperty);
    VORTAN_METHOD(get_speedMultiplier, kVortanMethodProperty);
    VORTAN_METHOD(get_tagHash, kVortanMethodProperty);
    VORTAN_METHOD(get_loop, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AnimatorTransitionInfo, kImage, "TavixEngine", "AnimatorTransitionInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_FullPathHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UserNameHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_NameHash, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_NormalizedTime, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AnyState, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TransitionType, kVortanFieldAttrPrivate);
    // The native record stores anyState as a number while the script record has a bool, so the
    // record goes through the field-by-field converters defined above.
    VORTAN_MARSHALLING(kTransitionInfoMarshalling);
    VORTAN_METHOD(IsName, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsUserName, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_fullPathHash, kVortanMethodProperty);
    VORTAN_METHOD(get_nameHash, kVortanMethodProperty);
    VORTAN_METHOD(get_userNameHash, kVortanMethodProperty);
    VORTAN_METHOD(get_normalizedTime, kVortanMethodProperty);
    VORTAN_METHOD(get_anyState, kVortanMethodProperty);
    VORTAN_METHOD(get_entry, kVortanMethodProperty);
    VORTAN_METHOD(get_exit, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AnimatorClipInfo, kImage, "TavixEngine", "AnimatorClipInfo", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_ClipInstanceID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Weight, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AnimationEvent, kImage, "TavixEngine", "AnimationEvent", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Time, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FunctionName, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_StringParameter, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ObjectReferenceParameter, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FloatParameter, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_IntParameter, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_MessageOptions, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Source, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_StateSender, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AnimatorStateInfo, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AnimatorClipInfo, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kAnimationEventRefusal>);
    VORTAN_METHOD(get_stringParameter, kVortanMethodProperty);
    VORTAN_METHOD(set_stringParameter, kVortanMethodProperty);
    VORTAN_METHOD(get_data, kVortanMethodProperty);
    // The attribute is attached to each accessor separately. With it on the getter alone,
    // assigning to data would give no hint.
    VORTAN_METHOD_ATTRIBUTE(get_data, System::ObsoleteAttribute, kDataObsolete);
    VORTAN_METHOD(set_data, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(set_data, System::ObsoleteAttribute, kDataObsolete);
    VORTAN_METHOD(get_floatParameter, kVortanMethodProperty);
    VORTAN_METHOD(set_floatParameter, kVortanMethodProperty);
    VORTAN_METHOD(get_intParameter, kVortanMethodProperty);
    VORTAN_METHOD(set_intParameter, kVortanMethodProperty);
    VORTAN_METHOD(get_objectReferenceParameter, kVortanMethodProperty);
    VORTAN_METHOD(set_objectReferenceParameter, kVortanMethodProperty);
    VORTAN_METHOD(get_functionName, kVortanMethodProperty);
    VORTAN_METHOD(set_functionName, kVortanMethodProperty);
    VORTAN_METHOD(get_time, kVortanMethodProperty);
    VORTAN_METHOD(set_time, kVortanMethodProperty);
    VORTAN_METHOD(get_messageOptions, kVortanMethodProperty);
    VORTAN_METHOD(set_messageOptions, kVortanMethodProperty);
    VORTAN_METHOD(get_isFiredByLegacy, kVortanMethodProperty);
    VORTAN_METHOD(get_isFiredByAnimator, kVortanMethodProperty);
    VORTAN_METHOD(get_animationState, kVortanMethodProperty);
    VORTAN_METHOD(get_animatorStateInfo, kVortanMethodProperty);
    VORTAN_METHOD(get_animatorClipInfo, kVortanMethodProperty);
    VORTAN_METHOD(GetHash, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// --- Animation ----------------------------------------------------------------------------------------
void Animation::INTERNAL_CALL_Stop(Animation* self)
{
    // The component travels as an ordinary first argument here, where the instance methods below
    // pass this.
    VortanCallInternal<Animation_INTERNAL_CALL_Stop>(self);
}

bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    // The binding takes the mode as a plain integer, so the numeric values of PlayMode are part of
    // the contract with the engine.
    return VortanCallInternal<Animation_PlayDefaultAnimation>(this, static_cast<int32_t>(mode));
}

Animation::Enumerator* Animation::GetEnumerator()
{
    // A new object for each call, so nested loops over the same component keep separate positions.
    return VortanNew<Enumerator>(this);
}

AnimationState* Animation::GetState(System::String* name)
{
    // The cast is not checked at run time, here and in GetStateAtIndex, so the bindings have to
    // return an AnimationState or null. A null passes through the cast unchanged and the caller
    // has to expect it.
    return static_cast<AnimationState*>(VortanCallInternal<Animation_GetState>(this, name));
}

AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    return static_cast<AnimationState*>(VortanCallInternal<Animation_GetStateAtIndex>(this, index));
}

int32_t Animation::GetStateCount()
{
    return VortanCallInternal<Animation_GetStateCount>(this);
}

System::Object* Animation::Enumerator::get_Current()
{
    // The index is handed on without a range check, so Current is meant to be read after a
    // MoveNext that returned true.
    return VortanNotNull(m_Outer)->GetStateAtIndex(m_CurrentIndex);
}

bool Animation::Enumerator::MoveNext()
{
    // The count is asked again on each call, so states added or removed during a loop shift its
    // end.
    const int32_t count = VortanNotNull(m_Outer)->GetStateCount();
    // Increments before comparing, so the position has to start at -1 for state 0 to come first.
    // With three states it then moves to 0, 1 and 2 with true, and to 3 with false. The position
    // advances on the failing call too.
    return ++m_CurrentIndex < count;
}

// --- Animator records ---------------------------------------------------------------------------------
int32_t TavixEngine::AnimatorNameHash(System::String* name)
{
    // The records hash names through this one function, so they use the same hash as
    // Animator::StringToHash gives to scripts.
    return Animator::StringToHash(name);
}

bool AnimatorStateInfo::IsName(System::String* name)
{
    // Hashed once and compared with three stored values, so a state answers to whichever form of
    // its name was hashed into one of them. The comparison sees numbers, so two names with equal
    // hashes cannot be told apart.
    const int32_t hash = AnimatorNameHash(name);
    return hash == m_FullPathHash || hash == m_NameHash || hash == m_PathHash;
}

bool AnimatorTransitionInfo::IsName(System::String* name)
{
    // Matches the name or the full path. m_UserNameHash is left out, so a user name does not match
    // here unless its hash equals one of these two. The second hash is computed when the first
    // comparison fails.
    return AnimatorNameHash(name) == m_NameHash || AnimatorNameHash(name) == m_FullPathHash;
}

// --- AnimationEvent -----------------------------------------------------------------------------------
AnimationEvent::AnimationEvent()
    : m_Time(0.0f), m_FunctionName(System::String::Empty()), m_StringParameter(System::String::Empty()),
      m_ObjectReferenceParameter(nullptr), m_FloatParameter(0.0f), m_IntParameter(0), m_MessageOptions(0),
      m_Source(kNotFired), m_StateSender(nullptr), m_AnimatorStateInfo{}, m_AnimatorClipInfo{}
{
}

AnimationState* AnimationEvent::get_animationState()
{
    // A mismatch is reported but does not stop the read. An event made by a script starts as
    // kNotFired with no sender, so it logs the error and returns null.
    if (m_Source != kFiredByLegacy)
        LogWrongSource("animationState", "a legacy Animation component");
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    // For an event that was not fired by an Animator, the returned record is whatever the field
    // holds, and in a newly constructed event that is zeros. It is returned by value, so changes
    // to the result do not reach the event.
    if (m_Source != kFiredByAnimator)
        LogWrongSource("animatorStateInfo", "an Animator");
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    // Same rule as for the state info: the clip info is meaningful on events fired by an Animator,
    // and elsewhere the call logs and returns the stored record.
    if (m_Source != kFiredByAnimator)
        LogWrongSource("animatorClipInfo", "an Animator");
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHash()
{
    // Unsigned, so that the multiplication wraps and does not overflow a signed type. The
    // constructor sets an empty function name, so a new event passes the null check, but a script
    // that sets the name to null does not.
    const uint32_t nameHash = static_cast<uint32_t>(VortanNotNull(m_FunctionName)->GetHashCode());
    // A name hash of 10 and a time hash of 4 give 10 * 33 + 4 = 334. Function name and time alone
    // enter the result, so events that differ just in their parameters share a hash, and equal
    // hashes do not mean equal events.
    return static_cast<int32_t>(nameHash * kEventHashFactor + static_cast<uint32_t>(FloatHash(m_Time)));
}
