/*
 * Copies values of the wrapper classes between managed objects and native values, singly or for a
 * whole array. Both single-value directions take the same two steps: a null slot gets a new
 * wrapper, then a wrapper without a native record gets one, after which the copy is a plain
 * assignment of T. The array versions loop over the single ones.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"

namespace
{
// The wrapper's record; a wrapper whose record was freed (or never made) receives a fresh one.
template <class T>
T* RecordOf(ScriptingObject* wrapper)
{
    T* record = GetScriptingNativeRecord<T>(wrapper);
    // A null wrapper comes back as null, so both callers test the result before copying.
    if (record == nullptr && wrapper != nullptr)
    {
        record = TAVIX_NEW(T, kScriptingNativeRecordLabel);
        SetScriptingNativeRecord(wrapper, record);
    }
    return record;
}

template <class T>
ScriptingObject* WrapperFor(ScriptingClass* klass, ScriptingObject*& slot)
{
    // slot is a reference, so a new wrapper lands directly in the field or local variable the
    // caller passed.
    if (slot == nullptr && klass != nullptr)
        slot = NewScriptObjectAndLog(klass);
    return slot;
}
} // namespace

template <class T>
void ManagedToNative(ScriptingClass* klass, ScriptingObject*& slot, T& out)
{
    if (const T* record = RecordOf<T>(WrapperFor<T>(klass, slot)))
        out = *record;
}

template <class T>
void NativeToManaged(ScriptingClass* klass, const T& value, ScriptingObject*& slot)
{
    if (T* record = RecordOf<T>(WrapperFor<T>(klass, slot)))
        *record = value;
}

template <class T>
void ManagedArrayToNative(ScriptFieldTempVector<T>& out, const ScriptArrayRef& ref, ScriptingClass* elementClass)
{
    const size_t length = ref.array != nullptr && ref.length > 0 ? static_cast<size_t>(ref.length) : 0;
    // Clearing first makes resize construct every element anew; a null element then ends with T's
    // defaults and not with a value left from an earlier use of out.
    out.clear();
    out.resize(length);
    for (size_t i = 0; i < length; ++i)
    {
        ScriptingObject* element = ScriptingArrayGetRef(ref.array, i);
        if (element != nullptr)
            ManagedToNative(elementClass, element, out[i]);
    }
}

template <class T>
void NativeArrayToManaged(const ScriptFieldTempVector<T>& values, ScriptArrayRef& ref, ScriptingClass* elementClass)
{
    const int32_t count = static_cast<int32_t>(values.size());
    // Only ref is updated here; storing a new array in the owning field is left to the caller.
    if (ref.length != count || ref.array == nullptr)
        ref = {ScriptingArrayNew(elementClass, 0, static_cast<uintptr_t>(count)), count};
    if (ref.array == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObject* element = ScriptingArrayGetRef(ref.array, static_cast<size_t>(i));
        NativeToManaged(elementClass, values[static_cast<size_t>(i)], element);
        // element is a local copy of the slot, so a wrapper made for a null element reaches the
        // array only through this store.
        ScriptingArraySetRef(ref.array, static_cast<size_t>(i), element);
    }
}

#define TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS(T)                                                           \
    template void ManagedToNative<T>(ScriptingClass*, ScriptingObject*&, T&);                                    \
    template void NativeToManaged<T>(ScriptingClass*, const T&, ScriptingObject*&);                              \
    template void ManagedArrayToNative<T>(ScriptFieldTempVector<T>&, const ScriptArrayRef&, ScriptingClass*);    \
    template void NativeArrayToManaged<T>(const ScriptFieldTempVector<T>&, ScriptArrayRef&, ScriptingClass*);
// The template bodies are visible only in this source, so a wrapper kind without a line here fails
// to link elsewhere.
TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS(AnimationCurve)
TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS(Gradient)
TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS(RectOffset)
TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS(GUIStyle)
#undef TAVIX_INSTANTIATE_SCRIPT_FIELD_CONVERSIONS
