/*
 * Builds, combines, removes and calls delegates, and creates them from reflection. A delegate is
 * either one entry, made of a target with a method or a native function with a closure, or a
 * combined delegate whose m_invocationList holds such entries. Combine and Remove read both
 * operands as flat runs of entries and hand a new run to WithEntries, leaving the operands
 * unchanged. DynamicInvokeSlots calls the entries in order and keeps the last result. Create
 * checks a reflected method against the delegate class's Invoke before it makes a single-entry
 * delegate.
 */
#include "Platform/ScriptRuntime/VortanDelegates.h"

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

using namespace System;

VORTAN_CLASS_BEGIN(Delegate, VortanCorlib::kImageName, "System", "Delegate",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_target, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Combine, kVortanMethodAttrPublic);
    VORTAN_METHOD(Remove, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Reflection::MethodInfo, VortanCorlib::kImageName, "System.Reflection", "MethodInfo",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Method, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_Name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MulticastDelegate, VortanCorlib::kImageName, "System", "MulticastDelegate",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_invocationList, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Action, VortanCorlib::kImageName, "System", "Action",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

void* VortanAllocateClosure(std::size_t bytes)
{
    // Scanned, because a closure may capture managed references that nothing else keeps alive.
    void* memory = VortanCollectorAllocate(bytes, false);
    if (memory == nullptr)
        VortanThrow<OutOfMemoryException>("Insufficient memory to continue the execution.");
    return memory;
}

namespace
{
bool IsMulticast(Delegate* delegate)
{
    // Delegate types derive from MulticastDelegate directly: that answer needs no walk of the metadata.
    const VortanClass* klass = delegate->m_VortanClass;
    if (klass != nullptr && klass->parent == MulticastDelegate::StaticClass())
        return true;
    return VortanClassIsSubclassOf(klass, MulticastDelegate::StaticClass(), false);
}

ArrayOf<Delegate*>* ListOf(Delegate* delegate)
{
    // Null means the delegate is its own only entry, which covers a class outside
    // MulticastDelegate and a multicast delegate without a list.
    return IsMulticast(delegate) ? static_cast<MulticastDelegate*>(delegate)->m_invocationList : nullptr;
}

bool SameEntry(Delegate* a, Delegate* b)
{
    // Two delegates made separately for the same target and method match, while native ones must
    // share the same m_closure, not just equal contents.
    return a->m_VortanClass == b->m_VortanClass && a->m_target == b->m_target && a->m_method == b->m_method &&
           a->m_native == b->m_native && a->m_closure == b->m_closure;
}

// A delegate of the class of `like` holding the entries [first, first + count) of `entries`.
Delegate* WithEntries(Delegate* like, Delegate* const* entries, int32_t count)
{
    // An empty run becomes null and a single entry is returned as it is, so a list built here has
    // at least two entries.
    if (count == 0)
        return nullptr;
    if (count == 1)
        return entries[0];
    if (!IsMulticast(like))
        VortanThrow<ArgumentException>("Delegates of this class cannot be combined.");
    MulticastDelegate* combined = static_cast<MulticastDelegate*>(VortanApiObjectNew(like->m_VortanClass));
    VortanNotNull(combined);
    ArrayOf<Delegate*>* list = ArrayOf<Delegate*>::New(count);
    for (int32_t i = 0; i < count; ++i)
        list->Data()[i] = entries[i];
    // The combined delegate reads as its last entry; calls go through the list.
    Delegate* last = entries[count - 1];
    // get_Method reads m_method without looking at the list, so on a combined delegate it names
    // the last entry's method.
    combined->m_target = last->m_target;
    combined->m_method = last->m_method;
    combined->m_native = last->m_native;
    combined->m_closure = last->m_closure;
    combined->m_invocationList = list;
    return combined;
}
} // namespace

int32_t Delegate::EntryCount()
{
    ArrayOf<Delegate*>* list = ListOf(this);
    return list != nullptr ? list->Length() : 1;
}

Delegate* Delegate::Entry(int32_t index)
{
    ArrayOf<Delegate*>* list = ListOf(this);
    if (list != nullptr)
        return (*list)[index];
    if (index != 0)
        VortanRaiseIndexOutOfRange();
    return this;
}

Delegate* Delegate::Combine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // Null operands have returned by now, so null acts as the empty delegate. The classes must be
    // identical; a shared base is not enough.
    if (a->m_VortanClass != b->m_VortanClass)
        VortanThrow<ArgumentException>("Delegates must be of the same type.");
    const int32_t countA = a->EntryCount();
    const int32_t countB = b->EntryCount();
    ArrayOf<Delegate*>* entries = ArrayOf<Delegate*>::New(countA + countB);
    // Entries are copied one by one rather than nested: [x, y] and [z] give [x, y, z].
    // DynamicInvokeSlots relies on this, since it does not look for a list inside an entry.
    for (int32_t i = 0; i < countA; ++i)
        entries->Data()[i] = a->Entry(i);
    for (int32_t i = 0; i < countB; ++i)
        entries->Data()[countA + i] = b->Entry(i);
    return WithEntries(a, entries->Data(), countA + countB);
}

Delegate* Delegate::Remove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    // With source [A, B, A, B, C] and value [A, B], start 3 fails, start 2 matches, and [A, B, C]
    // remains. When value has more entries than source, start begins below zero and source is
    // returned unchanged.
    const int32_t sourceCount = source->EntryCount();
    const int32_t valueCount = value->EntryCount();
    // The last place where value's entries appear in order, as one run.
    for (int32_t start = sourceCount - valueCount; start >= 0; --start)
    {
        bool matches = true;
        for (int32_t i = 0; i < valueCount && matches; ++i)
            matches = SameEntry(source->Entry(start + i), value->Entry(i));
        if (!matches)
            continue;
        ArrayOf<Delegate*>* kept = ArrayOf<Delegate*>::New(sourceCount - valueCount);
        int32_t count = 0;
        for (int32_t i = 0; i < sourceCount; ++i)
        {
            if (i < start || i >= start + valueCount)
                kept->Data()[count++] = source->Entry(i);
        }
        return WithEntries(source, kept->Data(), count);
    }
    return source;
}

Object* Delegate::DynamicInvokeSlots(void** arguments)
{
    Object* result = nullptr;
    // The invocation list is looked up once per call, not once per entry: a call is on the hot path of
    // every per-element callable.
    ArrayOf<Delegate*>* list = ListOf(this);
    // Fixed for the whole call: Combine and Remove write to new arrays, so an entry that adds or
    // removes handlers does not alter the list being walked.
    const int32_t count = list != nullptr ? list->Length() : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* entry = list != nullptr ? list->Data()[i] : this;
        // m_native is tried first. An entry with neither a native function nor an invoker is
        // passed over, leaving the earlier result; an exception from one entry stops the rest.
        if (entry->m_native != nullptr)
            result = entry->m_native(entry->m_closure, arguments);
        else if (entry->m_method != nullptr && entry->m_method->invoker != nullptr)
        {
            if ((entry->m_method->flags & kVortanMethodAttrStatic) == 0 && entry->m_target == nullptr)
                VortanRaiseNullReference();
            result = entry->m_method->invoker(entry->m_method, VortanReceiverFor(entry->m_method, entry->m_target),
                                              arguments);
        }
    }
    return result;
}

void Action::Invoke()
{
    VortanDelegateCall<void>(this);
}

// --- Creation from reflection ------------------------------------------------------------------------
Reflection::MethodInfo* Reflection::MethodInfo::For(VortanMethod* method)
{
    if (method == nullptr)
        return nullptr;
    // A new object on each call, so two results for one method are different references.
    MethodInfo* info = VortanNew<MethodInfo>();
    info->m_Method = method;
    return info;
}

String* Reflection::MethodInfo::get_Name()
{
    return String::New(m_Method != nullptr ? m_Method->name : "");
}

namespace
{
constexpr const char* kCannotBind =
    "Cannot bind to the target method because its signature is not compatible with that of the delegate type.";

// The Invoke method of a delegate class; ArgumentException when the class is not a delegate type.
VortanMethod* InvokeOf(Type* type)
{
    if (type == nullptr)
        VortanRaiseArgumentNull("type");
    // Delegate and MulticastDelegate are ruled out explicitly, and a derived class without an
    // Invoke method ends in the same ArgumentException.
    VortanClass* klass = type->m_Class;
    VortanMethod* invoke = klass != nullptr && klass != Delegate::StaticClass() &&
                                   klass != MulticastDelegate::StaticClass() &&
                                   VortanClassIsSubclassOf(klass, Delegate::StaticClass(), false)
                               ? VortanApiClassGetMethodFromName(klass, "Invoke", -1)
                               : nullptr;
    if (invoke == nullptr)
        VortanThrow<ArgumentException>("Type must derive from Delegate.");
    return invoke;
}

Delegate* Create(Type* type, Object* target, Reflection::MethodInfo* info, bool bound)
{
    VortanMethod* invoke = InvokeOf(type);
    if (info == nullptr || info->m_Method == nullptr)
        VortanRaiseArgumentNull("method");
    VortanMethod* method = info->m_Method;
    const bool isStatic = (method->flags & kVortanMethodAttrStatic) != 0;
    // The types must be equal, without variance: a method returning String does not fit a delegate
    // whose Invoke returns Object.
    const bool fits = method->invoker != nullptr && method->returnType == invoke->returnType &&
                      method->parameters == invoke->parameters;
    // A static method takes no target at all. An instance method needs one of its class, so it is
    // refused when the caller gave null or used the overload without a target.
    const bool targetFits = isStatic ? target == nullptr
                                     : bound && target != nullptr &&
                                           VortanClassIsSubclassOf(target->m_VortanClass, method->klass, true);
    if (!fits || !targetFits)
        VortanThrow<ArgumentException>(kCannotBind);
    Delegate* delegate = static_cast<Delegate*>(VortanApiObjectNew(type->m_Class));
    VortanNotNull(delegate);
    delegate->m_target = isStatic ? nullptr : target;
    delegate->m_method = method;
    return delegate;
}
} // namespace

Delegate* Delegate::CreateDelegate(Type* type, Object* target, Reflection::MethodInfo* method)
{
    return Create(type, target, method, true);
}

Delegate* Delegate::CreateDelegate(Type* type, Reflection::MethodInfo* method)
{
    return Create(type, nullptr, method, false);
}

Reflection::MethodInfo* Delegate::get_Method()
{
    // Null when the delegate has no m_method.
    return Reflection::MethodInfo::For(m_method);
}
