#pragma once

#include <cstdint>

#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

// Running a command list against a managed instance: where a command finds its field, nested blocks,
// arrays and lists, arrays of custom classes and the serialization callbacks.

// Where the fields of the current class live: a managed object of its own, or a value stored inline in
// base at valueOffset (header included; -1 for a reference target).
struct ScriptFieldTarget
{
    bool isReference = true;
    ScriptingObject* base = nullptr;
    ScriptingClass* klass = nullptr;
    int32_t valueOffset = -1;

    // Field offsets of a value type count the header of its boxed form, which an inline value lacks.
    void* FieldAddress(const SerializationCommand& command) const
    {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(base);
        return isReference ? bytes + command.offset : bytes + command.offset + valueOffset - 16;
    }
};

struct CommandCursor
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
};

// length -1: no array.
struct ScriptArrayRef
{
    ScriptingArray* array = nullptr;
    int32_t length = -1;
};

// Built once per list run and handed to every handler by reference: handlers read it and never change
// it (an element handler gets a state of its own).
struct CommandExecutionState
{
    ScriptFieldTarget target;
    CommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    ScriptArrayRef* array = nullptr;
};

// Reads and replaces an array field (T[]) or a list field of a target, as the command describes it. A
// list keeps its items in the array field "_items" and its count in "_size".
class ScriptArrayAccessor
{
public:
    // owner must outlive the accessor (it is kept by reference).
    ScriptArrayAccessor(const ScriptFieldTarget& owner, const SerializationCommand& command);
    ScriptArrayRef Get() const;
    // Stores the array; for a list also its count, and the list into the owner (a new list when it was null).
    void Set(ScriptArrayRef ref);

    // What a command for field needs, by reflection (when the list is built): the element class, null
    // for a field that is no array or list of the core library; the list's offsets.
    static ScriptingClass* DescribeField(ScriptingField* field, int32_t* itemsOffset, int32_t* sizeOffset);

private:
    const SerializationCommand& m_Command;
    const ScriptFieldTarget& m_Owner;
    ScriptingObject* m_List = nullptr;
};

void ExecuteCommands(CommandCursor& cursor, void* transfer, const ScriptFieldTarget& target);

// The object held by field in target, a new one (constructor run, exceptions logged) when it is null,
// stored into the field when store is set.
ScriptFieldTarget GetOrCreateFieldObject(ScriptingField* field, const ScriptFieldTarget& target, bool store);

// A new instance of klass with its default constructor run; a constructor exception is logged.
ScriptingObject* NewScriptObjectAndLog(ScriptingClass* klass);

// The target of a nested-object command's block: a class field's object (made and stored when null),
// a struct field in place.
ScriptFieldTarget NestedObjectTarget(const SerializationCommand& command, const ScriptFieldTarget& outer);
// The block of a nested or class-array command, taken from the running cursor.
CommandCursor TakeNestedBlock(const SerializationCommand& command, CommandCursor& cursor);
// Element index of a class array: a struct in place, or the element object (a new one stored first when null).
ScriptFieldTarget ClassArrayElementTarget(const SerializationCommand& command, const ScriptArrayRef& ref, int32_t index);
// Makes ref hold count elements: a new array (elements null) when its length differs.
void ResizeClassArray(const SerializationCommand& command, ScriptArrayRef& ref, int32_t count);

// Shared handler bodies.
void ExecuteNestedObject(const SerializationCommand& command, CommandExecutionState& state);
// The array-field handler; reading stores the array back, writing hands a null array over as empty.
template <bool kReading>
void ExecuteArrayField(const SerializationCommand& command, CommandExecutionState& state);
// Readers call after-deserialize methods, writers before-serialize ones.
template <bool kReading>
void ExecuteSerializationCallback(const SerializationCommand& command, CommandExecutionState& state);
// After a style was read into a script field: the method "InternalOnAfterDeserialize" of styleClass or
// its bases, called on style when it takes no parameter (one that takes any is left alone, as it
// would be called with missing arguments). Null style or class, or no such method: nothing happens.
void CallInternalOnAfterDeserialize(ScriptingObject* style, ScriptingClass* styleClass);
// For a class array whose count the back-end has handled: when reading, first makes ref hold count
// elements; then runs the element block (the commands that follow) once per element.
void ExecuteClassArrayElements(const SerializationCommand& command, CommandExecutionState& state, bool reading,
                               int32_t count);

// Moves every serialized field of instance (of class klass) through transfer with the family's lists:
// the cached list when scriptCache is given, otherwise a list built for this call.
void TransferScriptFieldsWith(const ScriptFieldHandlerFamily& family, void* transfer, ScriptingObject* instance,
                              ScriptingClass* klass, VortanScriptCache* scriptCache);
