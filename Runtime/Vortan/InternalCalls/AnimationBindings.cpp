/*
 * Connects the script classes Animation, AnimationState and Animator to the native animation
 * objects. Each call first turns its managed receiver into a native reference, components through
 * Receiver and states through StateReceiver, then forwards to it. Animator parameter calls share
 * one path: AccessParameter hashes the name, hands the hash to the given access as the parameter's
 * id and reports a failing status. StringToHash exposes the same hash to scripts, so ids made
 * there agree with those used here. RegisterAnimationBindings binds the functions to their tags.
 */
#include "Runtime/Vortan/InternalCalls/AnimationBindings.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
using BindingReceivers::Receiver;

// A null state becomes a null script object, so a GetState lookup that finds nothing answers null
// to the script instead of raising.
ScriptingObject* ScriptObjectOfState(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    return state->GetScriptObject(GetAnimationScriptingClasses().animationState);
}

AnimationState& StateReceiver(ScriptingObject* self)
{
    // States are mapped back from their own script object, not through Receiver as the components
    // are. The dereference below relies on the raise not returning.
    AnimationState* state = AnimationState::FromScriptObject(self);
    if (state == nullptr)
        RaiseNullException("GetRef");
    return *state;
}

void StopImpl(ScriptingObject* self)
{
    Receiver<Animation>(self).Stop();
}

bool PlayDefaultAnimationImpl(ScriptingObject* self, int32_t mode)
{
    // The cast maps by number alone, so the values of the managed PlayMode and of
    // Animation::PlayMode must agree.
    return Receiver<Animation>(self).PlayDefaultClip(static_cast<Animation::PlayMode>(mode));
}

ScriptingObject* GetStateImpl(ScriptingObject* self, ScriptingString* name)
{
    Animation& animation = Receiver<Animation>(self);
    return ScriptObjectOfState(animation.GetState(ScriptingStringToUtf8(name).c_str()));
}

ScriptingObject* GetStateAtIndexImpl(ScriptingObject* self, int32_t index)
{
    Animation& animation = Receiver<Animation>(self);
    // Valid indices run from 0 to the count less one: with three states 0 to 2 pass, while -1 and
    // 3 raise. An empty component refuses every index.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseEngineException("Animation State out of bounds!");
    return ScriptObjectOfState(animation.GetStateAtIndex(index));
}

int32_t GetStateCountImpl(ScriptingObject* self)
{
    return Receiver<Animation>(self).GetStateCount();
}

float GetTimeImpl(ScriptingObject* self)
{
    return static_cast<float>(StateReceiver(self).GetTime());
}

void SetTimeImpl(ScriptingObject* self, float time)
{
    StateReceiver(self).SetTime(time);
}

void SetSpeedImpl(ScriptingObject* self, float speed)
{
    StateReceiver(self).SetSpeed(speed);
}

float GetLengthImpl(ScriptingObject* self)
{
    return StateReceiver(self).GetLength();
}

// The CRC-32 of the name's UTF-8 bytes. Parameter names are ASCII as a rule: their units are the
// bytes, hashed in chunks from the stack; any other name goes through the UTF-8 conversion.
int32_t NameHash(ScriptingString* name)
{
    if (name == nullptr)
        return 0;
    // Below this value a UTF-16 unit equals its single UTF-8 byte, so 'A' (0x41) is hashed as
    // 0x41. From 0x80 on UTF-8 needs several bytes: 0xE9 becomes 0xC3 0xA9.
    constexpr uint16_t kFirstNonAscii = 0x80;
    constexpr int kChunk = 64;
    const int32_t length = VortanApiStringLength(name);
    const uint16_t* units = VortanApiStringChars(name);
    uint8_t bytes[kChunk];
    uint32_t crc = Crc32Begin();
    int filled = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (units[i] >= kFirstNonAscii)
        {
            // Starts over with a fresh CRC across the whole name, because earlier chunks may
            // already be in crc and the bytes gathered so far would otherwise count twice.
            const core::string utf8 = ScriptingStringToUtf8(name);
            crc = Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.size());
            return static_cast<int32_t>(Crc32End(crc));
        }
        bytes[filled++] = static_cast<uint8_t>(units[i]);
        if (filled == kChunk)
        {
            // Chunking does not change the result, since the CRC carries on from one update to the
            // next. A 70-character ASCII name is hashed as 64 bytes here and the remaining 6 after
            // the loop.
            crc = Crc32Update(crc, bytes, size_t(filled));
            filled = 0;
        }
    }
    // Only the first filled bytes are read; the rest of the buffer is stale or was never set.
    // After a name of exactly 64 characters filled is 0 and this update adds nothing.
    return static_cast<int32_t>(Crc32End(Crc32Update(crc, bytes, size_t(filled))));
}

int32_t StringToHashImpl(ScriptingString* name)
{
    return NameHash(name);
}

// --- Animator: parameters by name; a failed access is reported, never raised ---

// The name's text is made only for a failure's report.
template <class Access>
void AccessParameter(ScriptingObject* self, ScriptingString* name, Access&& access)
{
    Animator& animator = Receiver<Animator>(self);
    // The access must return the animator's status, as anything but kParameterDone triggers the
    // report.
    const int status = access(animator, NameHash(name));
    if (status != kParameterDone)
        Animator::ReportParameterError(status, ScriptingStringToUtf8(name).c_str());
}

void SetBoolStringImpl(ScriptingObject* self, ScriptingString* name, bool value)
{
    AccessParameter(self, name, [value](Animator& animator, int id) { return animator.SetBool(id, value); });
}

bool GetBoolStringImpl(ScriptingObject* self, ScriptingString* name)
{
    // Set beforehand so that a failed access, which is only reported, still leaves a defined
    // answer.
    bool value = false;
    AccessParameter(self, name, [&value](Animator& animator, int id) { return animator.GetBool(id, value); });
    return value;
}

void SetTriggerStringImpl(ScriptingObject* self, ScriptingString* name)
{
    AccessParameter(self, name, [](Animator& animator, int id) { return animator.SetTrigger(id); });
}

void ResetTriggerStringImpl(ScriptingObject* self, ScriptingString* name)
{
    AccessParameter(self, name, [](Animator& animator, int id) { return animator.ResetTrigger(id); });
}

ScriptingObject* GetRuntimeAnimatorControllerImpl(ScriptingObject* self)
{
    return BindingReceivers::WrapperOf(Receiver<Animator>(self).GetRuntimeAnimatorController());
}
} // namespace

void RegisterAnimationBindings()
{
    // The function type must equal the tag's signature, but two tags with the same signature can
    // be swapped without a compile error, as with SetTrigger and ResetTrigger. Those two tags
    // stand for the managed methods SetTriggerString and ResetTriggerString.
    RegisterInternalCall<Animation_INTERNAL_CALL_Stop>(&StopImpl);
    RegisterInternalCall<Animation_PlayDefaultAnimation>(&PlayDefaultAnimationImpl);
    RegisterInternalCall<Animation_GetState>(&GetStateImpl);
    RegisterInternalCall<Animation_GetStateAtIndex>(&GetStateAtIndexImpl);
    RegisterInternalCall<Animation_GetStateCount>(&GetStateCountImpl);
    RegisterInternalCall<AnimationState_get_time>(&GetTimeImpl);
    RegisterInternalCall<AnimationState_set_time>(&SetTimeImpl);
    RegisterInternalCall<AnimationState_set_speed>(&SetSpeedImpl);
    RegisterInternalCall<AnimationState_get_length>(&GetLengthImpl);
    RegisterInternalCall<Animator_StringToHash>(&StringToHashImpl);
    RegisterInternalCall<Animator_SetBoolString>(&SetBoolStringImpl);
    RegisterInternalCall<Animator_GetBoolString>(&GetBoolStringImpl);
    RegisterInternalCall<Animator_SetTrigger>(&SetTriggerStringImpl);
    RegisterInternalCall<Animator_ResetTrigger>(&ResetTriggerStringImpl);
    RegisterInternalCall<Animator_get_runtimeAnimatorController>(&GetRuntimeAnimatorControllerImpl);
}
