/*
 * Registers the director's playable types with the script runtime and implements those members
 * that are not inline in the header. Script calls go from a member to a static wrapper taking the
 * handle by reference, and from there to one engine call on the node and version it holds. The
 * graph itself lives in the engine; the structs carry only a handle, so copies of one handle act
 * on the same node. Port checks run before the engine call and raise, while a connection the
 * engine refuses comes back as false, except in AddInput. A script-derived node takes the reverse
 * path: its handle is stored first and its constructor then tests it.
 */
#include "Scripts/EngineApi/Playables.h"

#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::kImage;
using TavixEngine::Experimental::Director::AnimationPlayable;
using DirectorPlayable = TavixEngine::Experimental::Director::Playable;

namespace
{
constexpr int32_t kAnyPort = DirectorPlayable::kAnyPort;
// SetInputs gives this weight to each input it fills from the array, and the next one to the
// inputs the array does not reach.
constexpr float kConnectedWeight = 1.0f;
constexpr float kUnusedWeight = 0.0f;
constexpr uint64_t kLow32Bits = 0xFFFFFFFFu;
constexpr const char* kNegativePort = "Index must be greater than or equal to 0, or -1 to accept any port.";
// Raised by AddInput alone, whose result is an index; SetInput and SetInputs report a refusal
// through their bool.
constexpr const char* kRefusedInput = "AddInput failed: the engine refused the connection.";
// The leading space follows the class name put in front, and the trailing one parts the repeats
// when the constructor joins the sentence three times.
constexpr const char* kNotMadeByEngine = " can only be made by the engine, through the playable it wraps. ";

using TavixEngine::Experimental::Director::PlayState;
} // namespace

// Reached for every negative port that is not accepted as any port, so also for -1 when the
// caller's check does not allow it.
void DirectorPlayable::RaiseNegativePort()
{
    VortanThrow<System::IndexOutOfRangeException>(kNegativePort);
}

void DirectorPlayable::RaisePortOutOfRange(int32_t index, int32_t inputCount)
{
    // Index 3 on a playable with 2 inputs reads "Index 3 is out of bounds: the playable has 2
    // inputs." An index equal to the count is already out of range.
    const std::string message = "Index " + std::to_string(index) + " is out of bounds: the playable has " +
                                std::to_string(inputCount) + " inputs. Use an index from 0 up to the input count.";
    VortanThrow<System::IndexOutOfRangeException>(message.c_str());
}

VORTAN_ENUM_BEGIN(TavixEngine::Experimental::Director::PlayState, kImage, "TavixEngine.Experimental.Director", "PlayState",
                  kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Paused);
    VORTAN_ENUM_VALUE(Playing);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::FrameData, kImage, "TavixEngine.Experimental.Director", "FrameData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_UpdateId, kVortanFieldAttrPrivate);
    // The padding is registered as a field like the others: it fills the four bytes after the
    // update id, so that the double behind it starts at offset 8.
    VORTAN_FIELD(m_Padding, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Time, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LastTime, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TimeScale, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

constexpr uint32_t kStatic = kVortanMethodAttrPublic | kVortanMethodAttrStatic;
constexpr uint32_t kPrivateStatic = kVortanMethodAttrPrivate | kVortanMethodAttrStatic;
constexpr uint32_t kInternalStatic = kVortanMethodAttrPrivate | kVortanMethodAttrStatic;

// The names ending in Internal are the private static engine wrappers; the public members below
// them are built on those. CheckInputBoundsWith is a template and stays out of the table, so
// scripts reach the check through its two plain overloads.
VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::Playable, kImage, "TavixEngine.Experimental.Director", "Playable",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Handle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Version, kVortanFieldAttrPrivate);
    VORTAN_METHOD(IsValidInternal, kPrivateStatic);
    VORTAN_METHOD(GetPlayStateInternal, kPrivateStatic);
    VORTAN_METHOD(SetPlayStateInternal, kPrivateStatic);
    VORTAN_METHOD(GetTimeInternal, kPrivateStatic);
    VORTAN_METHOD(SetTimeInternal, kPrivateStatic);
    VORTAN_METHOD(GetDurationInternal, kPrivateStatic);
    VORTAN_METHOD(SetDurationInternal, kPrivateStatic);
    VORTAN_METHOD(GetInputCountInternal, kPrivateStatic);
    VORTAN_METHOD(GetOutputCountInternal, kPrivateStatic);
    VORTAN_METHOD(GetInputInternal, kPrivateStatic);
    VORTAN_METHOD(GetOutputInternal, kPrivateStatic);
    VORTAN_METHOD(SetInputWeightFromIndexInternal, kPrivateStatic);
    VORTAN_METHOD(GetInputWeightInternal, kPrivateStatic);
    VORTAN_METHOD(Destroy, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsValid, kVortanMethodAttrPublic);
    VORTAN_METHOD(Connect, kStatic);
    VORTAN_METHOD(Disconnect, kStatic);
    VORTAN_METHOD(get_inputCount, kVortanMethodProperty);
    VORTAN_METHOD(get_outputCount, kVortanMethodProperty);
    VORTAN_METHOD(get_state, kVortanMethodProperty);
    VORTAN_METHOD(set_state, kVortanMethodProperty);
    VORTAN_METHOD(get_time, kVortanMethodProperty);
    VORTAN_METHOD(set_time, kVortanMethodProperty);
    VORTAN_METHOD(get_duration, kVortanMethodProperty);
    VORTAN_METHOD(set_duration, kVortanMethodProperty);
    VORTAN_METHOD(GetInputs, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetInput, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetOutput, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetInputWeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetInputWeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // The member pointer type picks the overload, as the bare name would be ambiguous. The
    // one-argument form does not accept -1.
    VORTAN_METHOD_OVERLOAD(CheckInputBounds, bool (DirectorPlayable::*)(int32_t), kVortanMethodAttrPrivate);
    VORTAN_METHOD_OVERLOAD(CheckInputBounds, bool (DirectorPlayable::*)(int32_t, bool), kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::Playables, kImage, "TavixEngine.Experimental.Director", "Playables",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(InternalDestroy, kInternalStatic);
    VORTAN_METHOD(ConnectInternal, kInternalStatic);
    VORTAN_METHOD(DisconnectInternal, kInternalStatic);
    VORTAN_METHOD(CastToInternal, kInternalStatic);
    VORTAN_METHOD(CheckInputBounds, kInternalStatic);
    VORTAN_METHOD(IsValid, kStatic);
    VORTAN_METHOD(GetInputCount, kStatic);
    VORTAN_METHOD(GetOutputCount, kStatic);
    VORTAN_METHOD(GetPlayState, kStatic);
    VORTAN_METHOD(SetPlayState, kStatic);
    VORTAN_METHOD(GetTime, kStatic);
    VORTAN_METHOD(SetTime, kStatic);
    VORTAN_METHOD(GetDuration, kStatic);
    VORTAN_METHOD(SetDuration, kStatic);
    VORTAN_METHOD(GetInput, kStatic);
    VORTAN_METHOD(GetOutput, kStatic);
    VORTAN_METHOD(SetInputWeight, kStatic);
    VORTAN_METHOD(GetInputWeight, kStatic);
    VORTAN_METHOD(Equals, kStatic);
VORTAN_CLASS_END()

using InstanceAddInput = int32_t (AnimationPlayable::*)(DirectorPlayable);
using StaticAddInput = int32_t (*)(AnimationPlayable, DirectorPlayable);
using InstanceSetInput = bool (AnimationPlayable::*)(DirectorPlayable, int32_t);
using StaticSetInput = bool (*)(AnimationPlayable, DirectorPlayable, int32_t);
using InstanceSetInputs = bool (AnimationPlayable::*)(System::ArrayOf<DirectorPlayable>*);
using StaticSetInputs = bool (*)(AnimationPlayable, System::ArrayOf<DirectorPlayable>*);
using InstanceRemoveInput = bool (AnimationPlayable::*)(int32_t);
using StaticRemoveInput = bool (*)(AnimationPlayable, int32_t);
using InstanceRemoveAll = bool (AnimationPlayable::*)();
using StaticRemoveAll = bool (*)(AnimationPlayable);

// Each input operation is registered twice under one name, as an instance method and as a static
// one that takes the playable by value and forwards to it. The aliases above select between the
// two, so a changed signature has to be changed in its alias as well.
VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::AnimationPlayable, kImage, "TavixEngine.Experimental.Director",
                   "AnimationPlayable", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(handle, kVortanFieldAttrPrivate);
    VORTAN_METHOD_OVERLOAD(AddInput, InstanceAddInput, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(AddInput, StaticAddInput, kStatic);
    VORTAN_METHOD_OVERLOAD(SetInput, InstanceSetInput, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SetInput, StaticSetInput, kStatic);
    VORTAN_METHOD_OVERLOAD(SetInputs, InstanceSetInputs, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SetInputs, StaticSetInputs, kStatic);
    VORTAN_METHOD_OVERLOAD(RemoveInput, InstanceRemoveInput, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RemoveInput, StaticRemoveInput, kStatic);
    VORTAN_METHOD_OVERLOAD(RemoveAllInputs, InstanceRemoveAll, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RemoveAllInputs, StaticRemoveAll, kStatic);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD(op_Implicit, kStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(IsValid, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_inputCount, kVortanMethodProperty);
    VORTAN_METHOD(GetInput, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::AnimatorControllerPlayable, kImage, "TavixEngine.Experimental.Director",
                   "AnimatorControllerPlayable", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(handle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetHandle, kVortanMethodAttrPublic);
    VORTAN_METHOD(op_Implicit, kStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::GenericMixerPlayable, kImage, "TavixEngine.Experimental.Director",
                   "GenericMixerPlayable", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(handle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(InternalCreate, kPrivateStatic);
    VORTAN_METHOD(Create, kStatic);
    VORTAN_METHOD(GetHandle, kVortanMethodAttrPublic);
    VORTAN_METHOD(Destroy, kVortanMethodAttrPublic);
    VORTAN_METHOD(op_Implicit, kStatic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// The engine's animation nodes that carry only their handle here.
#define TAVIX_HANDLE_ONLY_PLAYABLE(Name)                                                                                  \
    VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::Name, kImage, "TavixEngine.Experimental.Director", #Name,     \
                       kVortanTypeAttrPublic | kVortanTypeAttrSealed)                                                     \
        VORTAN_FIELD(handle, kVortanFieldAttrPrivate);                                                                    \
    VORTAN_CLASS_END()

TAVIX_HANDLE_ONLY_PLAYABLE(AnimationClipPlayable)
TAVIX_HANDLE_ONLY_PLAYABLE(AnimationLayerMixerPlayable)
TAVIX_HANDLE_ONLY_PLAYABLE(AnimationMixerPlayable)
TAVIX_HANDLE_ONLY_PLAYABLE(AnimationOffsetPlayable)
#undef TAVIX_HANDLE_ONLY_PLAYABLE

VORTAN_CLASS_BEGIN(TavixEngine::Experimental::Director::CustomAnimationPlayable, kImage, "TavixEngine.Experimental.Director",
                   "CustomAnimationPlayable", kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_FIELD(handle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetHandle, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetHandle, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Destroy, kVortanMethodAttrPublic);
    // Both conversions carry the script name op_Implicit and differ there only in their return
    // type. C++ cannot overload on the return type alone, hence the two C++ names.
    VORTAN_METHOD_NAMED(ToPlayable, "op_Implicit", kStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(ToAnimationPlayable, "op_Implicit", kStatic | kVortanMethodAttrSpecialName);
    // These three hooks have empty bodies in the base class, so a subclass overrides only the ones
    // it needs.
    VORTAN_METHOD(PrepareFrame, kVortanMethodSlot);
    VORTAN_METHOD(OnSetTime, kVortanMethodSlot);
    VORTAN_METHOD(OnSetPlayState, kVortanMethodSlot);
    VORTAN_METHOD(get_inputCount, kVortanMethodProperty);
    VORTAN_METHOD(GetInput, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_outputCount, kVortanMethodProperty);
    VORTAN_METHOD(GetOutput, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetInputWeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetInputWeight, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_state, kVortanMethodProperty);
    VORTAN_METHOD(set_state, kVortanMethodProperty);
    VORTAN_METHOD(get_time, kVortanMethodProperty);
    VORTAN_METHOD(set_time, kVortanMethodProperty);
    VORTAN_METHOD(get_duration, kVortanMethodProperty);
    VORTAN_METHOD(set_duration, kVortanMethodProperty);
    VORTAN_METHOD(AddInput, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetInput, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetInputs, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveInput, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveAllInputs, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace TavixEngine::Experimental::Director
{
// --- Playable -------------------------------------------------------------------------------------
bool Playable::IsValidInternal(Playable& self)
{
    // Native() is the address of this very struct seen as the engine's handle, not a copy. It
    // relies on the size and version offset asserted in the header; the wrappers below depend on
    // the same layout.
    return VortanCallInternal<Playable_IsValidInternal>(self.Native());
}

PlayState Playable::GetPlayStateInternal(Playable& self)
{
    return static_cast<PlayState>(VortanCallInternal<Playable_GetPlayStateInternal>(self.Native()));
}

void Playable::SetPlayStateInternal(Playable& self, PlayState state)
{
    // The state goes over as its plain number, without a range check on this side.
    VortanCallInternal<Playable_SetPlayStateInternal>(self.Native(), static_cast<int32_t>(state));
}

double Playable::GetTimeInternal(Playable& self)
{
    return VortanCallInternal<Playable_GetTimeInternal>(self.Native());
}

void Playable::SetTimeInternal(Playable& self, double time)
{
    VortanCallInternal<Playable_SetTimeInternal>(self.Native(), time);
}

double Playable::GetDurationInternal(Playable& self)
{
    return VortanCallInternal<Playable_GetDurationInternal>(self.Native());
}

void Playable::SetDurationInternal(Playable& self, double duration)
{
    VortanCallInternal<Playable_SetDurationInternal>(self.Native(), duration);
}

int32_t Playable::GetOutputCountInternal(Playable& self)
{
    return VortanCallInternal<Playable_GetOutputCountInternal>(self.Native());
}

void Playable::GetInputInternal(Playable& self, int32_t index, Playable& out)
{
    // The result comes back through the second handle, which the engine call receives by address;
    // the index is passed on unchecked.
    VortanCallInternal<Playable_GetInputInternal>(self.Native(), index, out.Native());
}

void Playable::GetOutputInternal(Playable& self, int32_t index, Playable& out)
{
    VortanCallInternal<Playable_GetOutputInternal>(self.Native(), index, out.Native());
}

void Playable::Destroy()
{
    Playables::InternalDestroy(*this);
}

// Neither port is checked here, so -1 reaches the engine as any port and a refusal shows as false.
// Both playables are by-value copies, which gives the reference parameters of the wrapper
// something to bind to.
bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Playables::ConnectInternal(source, target, sourceOutputPort, targetInputPort);
}

void Playable::Disconnect(Playable target, int32_t inputPort)
{
    // Checked first, so that a bad port raises before the graph is touched. Unlike Connect, this
    // refuses -1: an input to cut has to be named.
    target.CheckInputBounds(inputPort);
    Playables::DisconnectInternal(target, inputPort);
}

// Builds a new script array on each call, in port order, with one engine call per input besides
// the count. Code that needs only the number of inputs should read get_inputCount instead. With no
// inputs the array has length 0.
System::ArrayOf<Playable>* Playable::GetInputs()
{
    const int32_t count = get_inputCount();
    auto* inputs = System::ArrayOf<Playable>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*inputs)[i] = GetInput(i);
    return inputs;
}

Playable Playable::GetInput(int32_t index)
{
    // Starts as a null node with version 0, so the handle has a defined value before the engine
    // call gets its address. No bounds check is made here; SetInput checks the port itself before
    // it calls this.
    Playable input{};
    GetInputInternal(*this, index, input);
    return input;
}

Playable Playable::GetOutput(int32_t index)
{
    Playable output{};
    GetOutputInternal(*this, index, output);
    return output;
}

bool Playable::Equals(System::Object* other)
{
    // The other object's hash code is taken through its virtual method, so its type is not
    // compared: a boxed AnimationPlayable forwards to its handle's hash and equals the Playable it
    // wraps. Two values whose hash codes collide compare equal too. A change to GetHashCode
    // therefore changes equality.
    return other != nullptr && VortanCallVirtual<&System::Object::GetHashCode>(other) == GetHashCode();
}

int32_t Playable::GetHashCode()
{
    // Only the low half of the node's address counts, mixed with the version. Address 0x100000010
    // with version 3 gives 0x10 ^ 3 = 0x13, which is 19. The arithmetic is unsigned until the
    // final cast, so the result may be negative.
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Handle) & kLow32Bits);
    return static_cast<int32_t>(low ^ static_cast<uint32_t>(m_Version));
}

// --- Playables ------------------------------------------------------------------------------------
void Playables::InternalDestroy(Playable& playable)
{
    VortanCallInternal<Playables_InternalDestroy>(playable.Native());
}

bool Playables::ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return VortanCallInternal<Playables_ConnectInternal>(source.Native(), target.Native(), sourceOutputPort, targetInputPort);
}

void Playables::DisconnectInternal(Playable& target, int32_t inputPort)
{
    VortanCallInternal<Playables_DisconnectInternal>(target.Native(), inputPort);
}

System::Object* Playables::CastToInternal(System::Type* type, intptr_t handle, int32_t version)
{
    // Takes the node and the version as separate values, not a handle by reference as the other
    // wrappers here do.
    return VortanCallInternal<Playables_CastToInternal>(type, handle, version);
}

// --- AnimationPlayable ----------------------------------------------------------------------------
int32_t AnimationPlayable::AddInput(Playable input)
{
    // The input is the source and this node the target, with any port on both sides. A refusal
    // raises here, before an index is worked out.
    if (!Playables::ConnectInternal(input, handle, kAnyPort, kAnyPort))
        VortanThrow<System::InvalidOperationException>(kRefusedInput);
    // The count is read after the connection: where two inputs become three, 3 - 1 gives index 2.
    return handle.get_inputCount() - 1;
}

// Replaces the source of an existing input. The port has to be below the current count, so this
// cannot append, and -1 raises. The input's weight is left alone.
bool AnimationPlayable::SetInput(Playable source, int32_t index)
{
    handle.CheckInputBounds(index);
    Playable current = handle.GetInput(index);
    // Only a port that holds a valid playable is disconnected, and this has to happen before the
    // new source is connected to it. If the engine then refuses the new source, the old one is
    // already gone and the result is false.
    if (Playable::IsValidInternal(current))
    {
        handle.CheckInputBounds(index);
        Playables::DisconnectInternal(handle, index);
    }
    return Playables::ConnectInternal(source, handle, kAnyPort, index);
}

// Works in three passes: it cuts the present inputs, connects the sources in array order, then
// sets the weight of the inputs left over to 0. The result is true when at least one source was
// connected, so one refusal among several does not show, and an empty array gives false.
bool AnimationPlayable::SetInputs(System::ArrayOf<Playable>* sources)
{
    // The count is asked again on each pass instead of being kept. This loop runs before the null
    // test below, so a null array raises with the inputs already disconnected.
    for (int32_t i = 0; i < handle.get_inputCount(); ++i)
    {
        handle.CheckInputBounds(i);
        Playables::DisconnectInternal(handle, i);
    }
    if (sources == nullptr)
        VortanThrow<System::NullReferenceException>(nullptr);
    bool connected = false;
    int32_t i = 0;
    for (Playable& source : *sources)
    {
        // Existing ports are reused by position, and past them the engine picks the port. With 2
        // inputs and 3 sources the ports are 0, 1 and -1. The count is read anew for each source
        // because a connection may have added an input.
        const int32_t port = i < handle.get_inputCount() ? i : kAnyPort;
        connected |= Playables::ConnectInternal(source, handle, kAnyPort, port);
        // The weight goes to input i even when the port was -1, so the connection must have
        // brought the count above i. If it did not, the bounds check in SetInputWeight raises and
        // the remaining sources are not connected.
        handle.SetInputWeight(i, kConnectedWeight);
        ++i;
    }
    // Carries on from the i the loop above ended with. With 3 inputs and 1 source, input 0 has
    // weight 1 and inputs 1 and 2 get 0.
    for (; i < handle.get_inputCount(); ++i)
        handle.SetInputWeight(i, kUnusedWeight);
    return connected;
}

// The result is true whenever the call returns: a negative port, or one at or above the input
// count, raises instead of giving false. The weight of the input is not changed.
bool AnimationPlayable::RemoveInput(int32_t index)
{
    handle.CheckInputBounds(index);
    handle.CheckInputBounds(index);
    Playables::DisconnectInternal(handle, index);
    return true;
}

bool AnimationPlayable::RemoveAllInputs()
{
    // The count is taken once, while RemoveInput checks each index against the live count. The
    // loop thus relies on a disconnect leaving the number of inputs as it was. Without inputs it
    // does nothing and returns true.
    const int32_t count = handle.get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(i);
    return true;
}

// --- GenericMixerPlayable -------------------------------------------------------------------------
void GenericMixerPlayable::InternalCreate(GenericMixerPlayable& out)
{
    // The engine is given the inner handle, which it fills in place; the mixer struct around it
    // holds nothing else.
    VortanCallInternal<GenericMixerPlayable_InternalCreate>(out.handle.Native());
}

GenericMixerPlayable GenericMixerPlayable::Create()
{
    // Cleared first, so the handle is a null node with version 0 until the engine call writes it.
    // The call returns nothing, so the handle is the only thing that tells how it went.
    GenericMixerPlayable mixer{};
    InternalCreate(mixer);
    return mixer;
}

// --- CustomAnimationPlayable ----------------------------------------------------------------------
CustomAnimationPlayable::CustomAnimationPlayable()
{
    // The handle is read as SetHandle left it. The constructor must not initialise that member, in
    // an initialiser list or in the class, because this would wipe the stored node and make each
    // construction raise.
    if (Playable::IsValidInternal(handle.handle))
        return;
    // The engine set the handle before this constructor ran; nobody else can.
    System::String* name = System::String::New(VortanClassFullName(m_VortanClass).c_str());
    // The name comes from the object's own runtime class, so the message names the script's
    // subclass and not this base.
    System::String* text = System::String::New(kNotMadeByEngine);
    System::String* once = System::String::Concat(name, text);
    // Joins the sentence to itself twice, so the message holds it three times in a row.
    System::String* message = System::String::Concat(System::String::Concat(once, once), once);
    VortanApiRaiseException(VortanNewException<System::InvalidOperationException>(message->ToUtf8().c_str()));
}

// Takes the version before the node, the reverse of the order in the struct. Both are integers and
// convert into each other, so swapped arguments may well compile. It has to run before the
// constructor, which tests the handle.
void CustomAnimationPlayable::SetHandle(int32_t version, intptr_t node)
{
    handle.handle.m_Handle = reinterpret_cast<void*>(node);
    handle.handle.m_Version = version;
}

Playable CustomAnimationPlayable::ToPlayable(CustomAnimationPlayable* playable)
{
    // The method is static, so a null object arrives as an ordinary argument and needs its own
    // test before the handle is read.
    if (playable == nullptr)
        VortanThrow<System::NullReferenceException>(nullptr);
    // Two levels down: the object holds an AnimationPlayable, which holds the Playable. The caller
    // gets a copy of node and version, not a reference into the object.
    return playable->handle.handle;
}

// Same null rule as ToPlayable, but it stops one level higher, so the result keeps the operations
// that manage inputs.
AnimationPlayable CustomAnimationPlayable::ToAnimationPlayable(CustomAnimationPlayable* playable)
{
    if (playable == nullptr)
        VortanThrow<System::NullReferenceException>(nullptr);
    return playable->handle;
}
} // namespace TavixEngine::Experimental::Director
