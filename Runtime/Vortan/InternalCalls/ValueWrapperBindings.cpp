/*
 * Implements and registers the calls by which managed curve, gradient and rect offset objects
 * create, use and free their native records. Init goes through ReplaceRecord and Cleanup through
 * FreeRecord, and these two helpers are the only code here that changes a wrapper's field. The
 * other calls fetch the record through GetScriptingNativeRecordOrRaise, so they need an Init
 * before them and no Cleanup in between. Curve keys cross the boundary as raw memory, copied in by
 * Init and out by GetKeys.
 */
#include "Runtime/Vortan/InternalCalls/ValueWrapperBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"

namespace
{
// Creation and deletion must use the same label, so both helpers take it from here.
constexpr MemoryLabel kRecordLabel = kScriptingNativeRecordLabel;

// Stores a new record in the wrapper; a record it already held is freed first, so a second Init
// does not leak the first.
template <class T>
T* ReplaceRecord(ScriptingObject* self)
{
    // The receiver is tested by hand because an empty field is normal during Init, while the
    // raising lookup used by the other calls would refuse it.
    if (self == nullptr)
        RaiseNullException("GetRef");
    TAVIX_DELETE(GetScriptingNativeRecord<T>(self), kRecordLabel);
    T* record = TAVIX_NEW(T, kRecordLabel);
    // The field is written even if the allocation gave null, which leaves the wrapper empty. A
    // caller that goes on to fill the record has to test the result.
    SetScriptingNativeRecord(self, record);
    return record;
}

// Frees the record and empties the field, so a second Cleanup (or a call after it) finds no record
// rather than freed memory. Runs on the finaliser too.
template <class T>
void FreeRecord(ScriptingObject* self)
{
    T* record = GetScriptingNativeRecord<T>(self);
    if (record == nullptr)
        return;
    // T is spelled out because nullptr gives the compiler no type to deduce it from.
    SetScriptingNativeRecord<T>(self, nullptr);
    TAVIX_DELETE(record, kRecordLabel);
}

// --- AnimationCurve ---------------------------------------------------------------------------------
void AnimationCurve_Init_Impl(ScriptingObject* self, ScriptingArray* keys)
{
    AnimationCurve* curve = ReplaceRecord<AnimationCurve>(self);
    // A null key array is accepted: the wrapper keeps the freshly built curve and no keys are
    // copied.
    if (curve == nullptr || keys == nullptr)
        return;
    const size_t count = ScriptingArrayLength(keys);
    dynamic_array<Keyframe>& stored = curve->GetKeyArray();
    // The new elements may stay uninitialised because the copy below overwrites all of them. A
    // failed allocation shows only as a size that differs from count, hence the test that follows.
    stored.resize_uninitialized(count);
    if (stored.size() != count)
    {
        stored.clear(); // the failed allocation was reported
        return;
    }
    // An empty array has no element 0 to take the address of. The raw copy needs the managed and
    // the native Keyframe to have the same layout; three keys copy 3 * sizeof(Keyframe) bytes.
    if (count != 0)
        std::memcpy(stored.data(), ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe)), count * sizeof(Keyframe));
    // This has to come before the sort. A NaN time compares false in both directions, so it would
    // count as equal to 1 and to 2 although 1 < 2, and std::sort has undefined behaviour without a
    // consistent order.
    curve->DropNonFiniteKeys();
    // Scripts may pass keys in any order: times 2, 0, 1 become 0, 1, 2. std::sort is not stable,
    // so keys with equal times may end up in either order.
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // The keys were changed directly through the array reference, so the cache is dropped once
    // they have their final content and order.
    curve->InvalidateCache();
}

// Accepts an empty field without raising, unlike the calls below.
void AnimationCurve_Cleanup_Impl(ScriptingObject* self)
{
    FreeRecord<AnimationCurve>(self);
}

float AnimationCurve_Evaluate_Impl(ScriptingObject* self, float time)
{
    return GetScriptingNativeRecordOrRaise<AnimationCurve>(self).Evaluate(time);
}

int32_t AnimationCurve_get_length_Impl(ScriptingObject* self)
{
    return GetScriptingNativeRecordOrRaise<AnimationCurve>(self).GetKeyCount();
}

// A negative index is refused before the receiver is looked at.
void AnimationCurve_GetKey_Internal_Impl(ScriptingObject* self, int32_t index, Keyframe& key)
{
    // Index -1 on a wrapper without a record therefore raises the range exception, not the null
    // one.
    if (index < 0)
        RaiseOutOfRangeException("GetKey");
    const AnimationCurve& curve = GetScriptingNativeRecordOrRaise<AnimationCurve>(self);
    // The upper bound needs the curve, so it is tested second. With three keys, 0 to 2 pass and 3
    // raises; a curve without keys refuses every index.
    if (index >= curve.GetKeyCount())
        RaiseOutOfRangeException("GetKey");
    key = curve.GetKey(index);
}

// Returns a new managed array on each call, so a script that edits the result does not change the
// curve; it has to pass the keys back through Init.
ScriptingArray* AnimationCurve_GetKeys_Impl(ScriptingObject* self)
{
    AnimationCurve& curve = GetScriptingNativeRecordOrRaise<AnimationCurve>(self);
    const size_t count = static_cast<size_t>(curve.GetKeyCount());
    ScriptingArray* keys = ScriptingArrayNew(GetCoreScriptingClasses().keyframe, sizeof(Keyframe), count);
    // A curve without keys yields an array of length zero, not null. Null is returned only if the
    // array could not be created.
    if (keys != nullptr && count != 0)
        std::memcpy(ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe)), curve.GetKeyArray().data(),
                    count * sizeof(Keyframe));
    return keys;
}

// --- Gradient ---------------------------------------------------------------------------------------
void Gradient_Init_Impl(ScriptingObject* self)
{
    // The result is ignored because nothing more is filled in; if the allocation failed, the field
    // is simply empty.
    ReplaceRecord<Gradient>(self);
}

void Gradient_Cleanup_Impl(ScriptingObject* self)
{
    FreeRecord<Gradient>(self);
}

// --- RectOffset -------------------------------------------------------------------------------------
void RectOffset_Init_Impl(ScriptingObject* self)
{
    ReplaceRecord<RectOffset>(self);
}

void RectOffset_Cleanup_Impl(ScriptingObject* self)
{
    FreeRecord<RectOffset>(self);
}

// The edge is a template argument, so each instantiation is an ordinary function with the
// signature of a getter and its address can be registered directly. One body serves all four
// edges.
template <int RectOffset::*Edge>
int32_t RectOffset_Get(ScriptingObject* self)
{
    return GetScriptingNativeRecordOrRaise<RectOffset>(self).*Edge;
}

// Stores the value as given; negative numbers are neither clamped nor refused.
template <int RectOffset::*Edge>
void RectOffset_Set(ScriptingObject* self, int32_t value)
{
    GetScriptingNativeRecordOrRaise<RectOffset>(self).*Edge = value;
}

// Computed from the two edges on each call, so it follows the latest setter: left 4 and right 6
// give 10.
int32_t RectOffset_get_horizontal_Impl(ScriptingObject* self)
{
    const RectOffset& offset = GetScriptingNativeRecordOrRaise<RectOffset>(self);
    return offset.m_Left + offset.m_Right;
}

int32_t RectOffset_get_vertical_Impl(ScriptingObject* self)
{
    const RectOffset& offset = GetScriptingNativeRecordOrRaise<RectOffset>(self);
    return offset.m_Top + offset.m_Bottom;
}
} // namespace

// Pairs each tag from the header with its function. The sums horizontal and vertical have getters
// only, as they are derived from the edges.
void RegisterValueWrapperBindings()
{
    RegisterInternalCall<AnimationCurve_Init>(&AnimationCurve_Init_Impl);
    RegisterInternalCall<AnimationCurve_Cleanup>(&AnimationCurve_Cleanup_Impl);
    RegisterInternalCall<AnimationCurve_Evaluate>(&AnimationCurve_Evaluate_Impl);
    RegisterInternalCall<AnimationCurve_get_length>(&AnimationCurve_get_length_Impl);
    RegisterInternalCall<AnimationCurve_INTERNAL_CALL_GetKey_Internal>(&AnimationCurve_GetKey_Internal_Impl);
    RegisterInternalCall<AnimationCurve_GetKeys>(&AnimationCurve_GetKeys_Impl);

    RegisterInternalCall<Gradient_Init>(&Gradient_Init_Impl);
    RegisterInternalCall<Gradient_Cleanup>(&Gradient_Cleanup_Impl);

    RegisterInternalCall<RectOffset_Init>(&RectOffset_Init_Impl);
    RegisterInternalCall<RectOffset_Cleanup>(&RectOffset_Cleanup_Impl);
    // Getter and setter of an edge must name the same member. All four are ints, so a mix-up would
    // still compile.
    RegisterInternalCall<RectOffset_get_left>(&RectOffset_Get<&RectOffset::m_Left>);
    RegisterInternalCall<RectOffset_set_left>(&RectOffset_Set<&RectOffset::m_Left>);
    RegisterInternalCall<RectOffset_get_right>(&RectOffset_Get<&RectOffset::m_Right>);
    RegisterInternalCall<RectOffset_set_right>(&RectOffset_Set<&RectOffset::m_Right>);
    RegisterInternalCall<RectOffset_get_top>(&RectOffset_Get<&RectOffset::m_Top>);
    RegisterInternalCall<RectOffset_set_top>(&RectOffset_Set<&RectOffset::m_Top>);
    RegisterInternalCall<RectOffset_get_bottom>(&RectOffset_Get<&RectOffset::m_Bottom>);
    RegisterInternalCall<RectOffset_set_bottom>(&RectOffset_Set<&RectOffset::m_Bottom>);
    RegisterInternalCall<RectOffset_get_horizontal>(&RectOffset_get_horizontal_Impl);
    RegisterInternalCall<RectOffset_get_vertical>(&RectOffset_get_vertical_Impl);
}
