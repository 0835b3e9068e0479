/*
 * Runs the flat command lists that move script fields, for reading and for writing.
 * TransferScriptFieldsWith gets a list, cached or temporary, and ExecuteCommands calls each
 * command's handler with a state holding target, cursor and transfer. Handlers for nested objects
 * and class arrays take their block of commands off the shared cursor and run it against an inner
 * target. A target is either an object of its own or a value inside another object, found through
 * valueOffset. ScriptArrayAccessor lets handlers treat plain arrays and lists alike.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"

#include <cstring>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
ScriptingObject** ReferenceSlot(ScriptingObject* object, int32_t offset)
{
    return reinterpret_cast<ScriptingObject**>(reinterpret_cast<unsigned char*>(object) + offset);
}

// The field's address in a target; null when the target has no object.
void* FieldAddressIn(const ScriptFieldTarget& target, ScriptingField* field)
{
    if (target.base == nullptr)
        return nullptr;
    // A throwaway command carrying just the offset lets this reuse FieldAddress, so reference and
    // value targets follow the same address rule.
    SerializationCommand probe;
    probe.offset = ScriptingFieldGetOffset(field);
    return target.FieldAddress(probe);
}
} // namespace

ScriptingObject* NewScriptObjectAndLog(ScriptingClass* klass)
{
    ScriptingObject* object = ScriptingObjectNew(klass);
    ScriptingObjectInitAndLog(object);
    return object;
}

ScriptFieldTarget GetOrCreateFieldObject(ScriptingField* field, const ScriptFieldTarget& target, bool store)
{
    void* address = FieldAddressIn(target, field);
    // A target without an object yields one with neither object nor class, so base has to be
    // tested before use.
    if (address == nullptr)
        return ScriptFieldTarget{true, nullptr, nullptr, -1};
    ScriptingClass* klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    ScriptingObject* object = *static_cast<ScriptingObject**>(address);
    if (object == nullptr)
    {
        object = NewScriptObjectAndLog(klass);
        // With store false the caller still gets a new object to work on, but the owner's field
        // stays null.
        if (store)
            *static_cast<ScriptingObject**>(address) = object;
    }
    return ScriptFieldTarget{true, object, klass, -1};
}

// For a plain array both offsets stay 0 and the element class comes from the field's type. For a
// list the offsets locate its two backing fields, and the element class comes from the type of the
// items array.
ScriptingClass* ScriptArrayAccessor::DescribeField(ScriptingField* field, int32_t* itemsOffset, int32_t* sizeOffset)
{
    *itemsOffset = 0;
    *sizeOffset = 0;
    ScriptingType* type = ScriptingFieldGetType(field);
    if (ScriptingTypeGetTypeCode(type) == kScriptingTypeSzArray)
        return ScriptingTypeGetClassOrElementClass(type);
    ScriptingClass* listClass = ScriptingClassFromType(type);
    ScriptingField* items = ScriptingClassGetFieldByName(listClass, "_items");
    ScriptingField* size = ScriptingClassGetFieldByName(listClass, "_size");
    if (items == nullptr || size == nullptr)
        return nullptr; // not the core library's list: no command is built for it
    *itemsOffset = ScriptingFieldGetOffset(items);
    *sizeOffset = ScriptingFieldGetOffset(size);
    return ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
}

namespace
{
// Whatever is not a plain array counts as a list. That holds because DescribeField returns null
// for other types, which then get no command.
bool IsListCommand(const SerializationCommand& command)
{
    return command.typeCode != kScriptingTypeSzArray;
}

void* FieldAddressOf(const ScriptFieldTarget& target, const SerializationCommand& command)
{
    return target.base != nullptr ? target.FieldAddress(command) : nullptr;
}
} // namespace

ScriptArrayAccessor::ScriptArrayAccessor(const ScriptFieldTarget& owner, const SerializationCommand& command)
    : m_Command(command), m_Owner(owner)
{
    if (IsListCommand(command))
    {
        if (void* address = FieldAddressOf(owner, command))
            m_List = *static_cast<ScriptingObject**>(address);
    }
}

ScriptArrayRef ScriptArrayAccessor::Get() const
{
    if (IsListCommand(m_Command))
    {
        if (m_List == nullptr)
            return {};
        auto* array = reinterpret_cast<ScriptingArray*>(*ReferenceSlot(m_List, m_Command.listItemsOffset));
        if (array == nullptr)
            return {};
        int32_t count;
        std::memcpy(&count, reinterpret_cast<unsigned char*>(m_List) + m_Command.listSizeOffset, sizeof(count));
        // A count beyond the items is not trusted: only stored elements are moved.
        const int32_t length = array->Length();
        // With 4 slots in the items array, a size of 9 gives 4, a size of -2 gives 0, and a size
        // of 3 gives 3, leaving out the spare slot.
        return {array, count < 0 ? 0 : (count > length ? length : count)};
    }
    void* address = FieldAddressOf(m_Owner, m_Command);
    if (address == nullptr)
        return {};
    auto* array = *static_cast<ScriptingArray**>(address);
    if (array == nullptr)
        return {};
    return {array, array->Length()};
}

void ScriptArrayAccessor::Set(ScriptArrayRef ref)
{
    void* address = FieldAddressOf(m_Owner, m_Command);
    if (address == nullptr)
        return;
    if (!IsListCommand(m_Command))
    {
        *static_cast<ScriptingArray**>(address) = ref.array;
        return;
    }
    // An existing list object is kept and only its contents are replaced, so other references to
    // it see the new elements.
    if (m_List == nullptr)
    {
        m_List = NewScriptObjectAndLog(m_Command.fieldClass);
        if (m_List == nullptr)
            return;
    }
    *ReferenceSlot(m_List, m_Command.listItemsOffset) = reinterpret_cast<ScriptingObject*>(ref.array);
    const int32_t count = ref.length < 0 ? 0 : ref.length;
    // Size and items are replaced together: a size left from the old array could exceed the new
    // one, and the list would then index past its items.
    std::memcpy(reinterpret_cast<unsigned char*>(m_List) + m_Command.listSizeOffset, &count, sizeof(count));
    *static_cast<ScriptingObject**>(address) = m_List;
}

void ExecuteCommands(CommandCursor& cursor, void* transfer, const ScriptFieldTarget& target)
{
    // The array member is null at this level; ExecuteArrayField makes a separate state with an
    // array for the element handlers.
    CommandExecutionState state{target, &cursor, transfer, nullptr};
    while (cursor.current != cursor.end)
    {
        // The cursor advances before the handler runs, because a handler that takes a nested block
        // expects it at the first command of that block.
        const SerializationCommand& command = *cursor.current++;
        command.execute(command, state);
    }
}

ScriptFieldTarget NestedObjectTarget(const SerializationCommand& command, const ScriptFieldTarget& outer)
{
    const bool isValue = command.typeCode == kScriptingTypeValueType;
    // With no outer object there is no slot to read or fill. A value gets a null base, while a
    // class gets a detached object that is allocated without the init call used below.
    if (outer.base == nullptr)
        return isValue ? ScriptFieldTarget{true, nullptr, command.fieldClass, -1}
                       : ScriptFieldTarget{true, ScriptingObjectNew(command.fieldClass), command.fieldClass, -1};
    // A nested value has no object of its own, so base stays the enclosing object and only the
    // offset moves. An offset of 24 stays 24 directly inside a reference; inside a value at
    // valueOffset 32 it becomes 24 + 32 - 16 = 40.
    if (isValue)
        return {false, outer.base, command.fieldClass,
                outer.isReference ? command.offset : command.offset + outer.valueOffset - 16};
    ScriptingObject*& slot = *static_cast<ScriptingObject**>(outer.FieldAddress(command));
    // The new object is stored in the outer one, so a null class field is no longer null
    // afterwards, when writing as well as when reading.
    if (slot == nullptr)
        slot = NewScriptObjectAndLog(command.fieldClass);
    return {true, slot, command.fieldClass, -1};
}

CommandCursor TakeNestedBlock(const SerializationCommand& command, CommandCursor& cursor)
{
    // With the cursor at command 5 and a nestedCount of 3, the block is 5 to 7 and the outer loop
    // goes on at 8. The count must include the commands of deeper blocks, as they lie within this
    // range.
    CommandCursor nested{cursor.current, cursor.current, cursor.current + command.nestedCount};
    cursor.current = nested.end;
    return nested;
}

void ExecuteNestedObject(const SerializationCommand& command, CommandExecutionState& state)
{
    const ScriptFieldTarget inner = NestedObjectTarget(command, state.target);
    CommandCursor nested = TakeNestedBlock(command, *state.cursor);
    // The commands also run when inner has no object, so handlers must be able to cope with a null
    // base.
    ExecuteCommands(nested, state.transfer, inner);
}

template <bool kReading>
void ExecuteArrayField(const SerializationCommand& command, CommandExecutionState& state)
{
    ScriptArrayAccessor accessor(state.target, command);
    ScriptArrayRef ref;
    if (state.target.base != nullptr)
        ref = accessor.Get();
    if constexpr (!kReading)
    {
        // A length of -1 stands for an absent array. When writing, the handler gets a real array
        // of length 0 instead; the field itself stays null, since Set runs only when reading.
        if (ref.length == -1)
            ref = {ScriptingArrayNew(command.elementClass, 0, 0), 0};
    }
    // The outer cursor is shared, not copied: when a class-array handler takes its nested block,
    // the outer loop is moved past it too.
    CommandExecutionState elementState{state.target, state.cursor, state.transfer, &ref};
    command.elementHandler(command, elementState);
    if constexpr (kReading)
    {
        // The length is still -1 when the field was null and the data held nothing for it; the
        // field then stays null.
        if (ref.length != -1)
            accessor.Set(ref);
    }
}

template void ExecuteArrayField<true>(const SerializationCommand&, CommandExecutionState&);
template void ExecuteArrayField<false>(const SerializationCommand&, CommandExecutionState&);

template <bool kReading>
void ExecuteSerializationCallback(const SerializationCommand& command, CommandExecutionState& state)
{
    // A callback command meant for the other direction is passed over, so both sorts can stand in
    // one list.
    if (kReading ? !command.isAfterDeserialize : !command.isBeforeSerialize)
        return;
    const ScriptFieldTarget& target = state.target;
    if (target.base == nullptr)
        return;
    ScriptingException* exception = nullptr; // logged by the invocation; the transfer goes on
    if (target.isReference)
    {
        ScriptingInvocation invocation(target.base, command.callbackMethod);
        invocation.Invoke(&exception);
    }
    else
    {
        // A value lives inside another object, so the method is invoked on the address of its data
        // and not on target.base, which is the enclosing object.
        ScriptingInvocation invocation(reinterpret_cast<unsigned char*>(target.base) + target.valueOffset,
                                       command.callbackMethod);
        invocation.Invoke(&exception);
    }
}

void CallInternalOnAfterDeserialize(ScriptingObject* style, ScriptingClass* styleClass)
{
    if (style == nullptr || styleClass == nullptr)
        return;
    // The lookup accepts any parameter count, so the count is checked afterwards: the invocation
    // passes no arguments. A class without such a method is skipped silently.
    ScriptingMethod* method = ScriptingFindMethod(styleClass, "InternalOnAfterDeserialize", kScriptingAnyParameterCount);
    if (method == nullptr || ScriptingMethodGetParamCount(method) != 0)
        return;
    ScriptingInvocation invocation(style, method);
    ScriptingException* exception = nullptr; // logged by the invocation; the transfer goes on
    invocation.Invoke(&exception);
}

template void ExecuteSerializationCallback<true>(const SerializationCommand&, CommandExecutionState&);
template void ExecuteSerializationCallback<false>(const SerializationCommand&, CommandExecutionState&);

ScriptFieldTarget ClassArrayElementTarget(const SerializationCommand& command, const ScriptArrayRef& ref, int32_t index)
{
    if (ScriptingClassIsValueType(command.elementClass))
    {
        // Value elements lie inline in the array, so the array itself is the base. With elements
        // of 24 bytes, index 2 starts 48 bytes after kVortanArrayDataOffset.
        const int32_t elementSize = ScriptingClassArrayElementSize(command.elementClass);
        return {false, reinterpret_cast<ScriptingObject*>(ref.array), command.elementClass,
                static_cast<int32_t>(kVortanArrayDataOffset) + index * elementSize};
    }
    ScriptingObject* object = ScriptingArrayGetRef(ref.array, static_cast<size_t>(index));
    if (object == nullptr)
    {
        // A null element gets an object that is also stored in the array, so the fields moved next
        // belong to the array's own element.
        object = NewScriptObjectAndLog(command.elementClass);
        ScriptingArraySetRef(ref.array, static_cast<size_t>(index), object);
    }
    return {true, object, command.elementClass, -1};
}

void ResizeClassArray(const SerializationCommand& command, ScriptArrayRef& ref, int32_t count)
{
    // Keeping an array of the right length also keeps its element objects, which are then filled
    // in place. A new array starts without them.
    if (ref.length != count || ref.array == nullptr)
        ref = {ScriptingArrayNew(command.elementClass, 0, static_cast<uintptr_t>(count)), count};
}

void ExecuteClassArrayElements(const SerializationCommand& command, CommandExecutionState& state, bool reading,
                               int32_t count)
{
    // Taken before the null check, so that an absent array still moves the outer cursor past the
    // element commands.
    CommandCursor block = TakeNestedBlock(command, *state.cursor);
    ScriptArrayRef& ref = *state.array;
    // count matters only when reading; when writing, the loop below goes by ref.length.
    if (reading)
        ResizeClassArray(command, ref, count);
    if (ref.array == nullptr)
        return;
    for (int32_t i = 0; i < ref.length; ++i)
    {
        // block is a local cursor, so rewinding it for each element leaves the outer one where
        // TakeNestedBlock put it.
        block.current = block.begin;
        ExecuteCommands(block, state.transfer, ClassArrayElementTarget(command, ref, i));
    }
}

namespace
{
void RunTopLevelList(const SerializationCommandList& list, void* transfer, ScriptingObject* instance, ScriptingClass* klass)
{
    // Objects lie scattered in the collector's heap: ask for all of this one's lines at once, then for
    // the objects its fields hold, so the misses overlap instead of following one another.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(instance);
    // One request per 64 bytes: a fieldBytes of 130 asks for offsets 0, 64 and 128.
    for (int32_t line = 0; line < list.fieldBytes; line += 64)
        __builtin_prefetch(bytes + line);
    for (const int32_t offset : list.referenceOffsets)
    {
        const void* referenced;
        std::memcpy(&referenced, bytes + offset, sizeof(referenced));
        __builtin_prefetch(referenced); // null is harmless: a prefetch never faults
    }
    // The cursor points into list.commands, so the list must stay alive and unchanged until the
    // run ends.
    CommandCursor cursor{list.commands.begin(), list.commands.begin(), list.commands.end()};
    ExecuteCommands(cursor, transfer, ScriptFieldTarget{true, instance, klass, -1});
}
} // namespace

void TransferScriptFieldsWith(const ScriptFieldHandlerFamily& family, void* transfer, ScriptingObject* instance,
                              ScriptingClass* klass, VortanScriptCache* scriptCache)
{
    // Handlers create managed objects and invoke managed methods, so the thread stays attached for
    // the whole run. If it cannot be attached, nothing is transferred.
    ScriptingThreadAttachScope attach;
    if (!attach.IsAttached())
        return;
    bool depthWarningGiven = false;
    if (const SerializationCommandList* cached = GetSerializationCommands(scriptCache, family.key, &depthWarningGiven))
    {
        RunTopLevelList(*cached, transfer, instance, klass);
        return;
    }
    // Without a cached list the commands are built for this call alone and dropped when it
    // returns.
    SerializationCommandList temporary;
    BuildCommandList(family, klass, temporary);
    RunTopLevelList(temporary, transfer, instance, klass);
}
