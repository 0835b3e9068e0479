/*
 * Describes a script class's serialized fields as type tree nodes, without moving any field data.
 * TransferScriptFields takes the class's command list, cached or built for the call, and
 * ExecuteCommands runs it; the handlers declare nodes on the TypeTreeBuilder that travels untyped
 * in the execution state. Value and array handlers are templates over the field kind, expanded
 * into the tables of one handler family. Nested classes and class arrays run their own block of
 * commands between the begin and end of their node, so the tree takes the nesting of the classes.
 */
#include <utility>

#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredForms.h"

// Declares nodes only: no handler reads or writes the fields, so a tree can be built from the class
// alone (a target without object).
namespace
{
// The cast relies on both paths of TransferScriptFields below passing a TypeTreeBuilder as the
// transfer; this family must not be run with another back-end's transfer.
TypeTreeBuilder& BuilderOf(const CommandExecutionState& state)
{
    return *static_cast<TypeTreeBuilder*>(state.transfer);
}

// Null when the target has no object, so that no field offset is applied to a null base.
const void* AddressOf(const SerializationCommand& command, const CommandExecutionState& state)
{
    return state.target.base != nullptr ? state.target.FieldAddress(command) : nullptr;
}

// One value's node: the field node itself (name = the field's) or an array's "data" element.
template <ScriptFieldKind K>
void DeclareValue(TypeTreeBuilder& builder, const SerializationCommand& command, const char* name, const void* address,
                  TransferMetaFlags metaFlags, ScriptingClass* klass)
{
    if constexpr (K == ScriptFieldKind::String)
        DeclareScriptStringNode(builder, name, address, metaFlags);
    else if constexpr (K == ScriptFieldKind::ObjectReference)
    {
        // klass is the field's class for a single value and the element class for an array;
        // without one the type name is made from an empty string.
        const core::string typeName = ScriptReferenceTypeName(klass != nullptr ? ScriptingClassGetName(klass) : "");
        DeclareScriptReferenceNode(builder, name, typeName.c_str(), metaFlags);
    }
    else if constexpr (IsScriptWrapperKind(K))
    {
        // The child nodes come from the stored record's own Transfer, run on a default value: its
        // contents do not matter, and the layout is not repeated here.
        typename ScriptWrapperKind<K>::Native value;
        typename ScriptWrapperKind<K>::Stored record{value};
        builder.BeginTransfer(name, ScriptWrapperKind<K>::Stored::GetTypeString(), address, metaFlags);
        record.Transfer(builder);
        builder.EndTransfer();
    }
    else
    {
        DeclareScriptStoredNode(builder, *ScriptValueStoredNode(K), name, address, metaFlags);
    }
    (void)command;
}

template <ScriptFieldKind K>
void DeclareValueField(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    DeclareValue<K>(builder, command, command.name, AddressOf(command, state), command.metaFlags, command.fieldClass);
    // Padding is part of the layout: without it a tree would place the next field directly behind
    // a short value, where the stored data has filler bytes.
    if (ScriptKindAlignsAfter(K))
        builder.Align();
}

// Builds three levels: the field's "vector" node, an "Array" node and one "data" child. The child
// stands for every element, so it is declared once, whatever the array's length, and has no
// address.
template <ScriptFieldKind K>
void DeclareArrayField(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    builder.BeginTransfer(command.name, "vector", AddressOf(command, state), command.metaFlags);
    builder.BeginArrayTransfer("Array", "Array", nullptr, 0);
    DeclareValue<K>(builder, command, "data", nullptr, 0, command.elementClass);
    builder.EndArrayTransfer();
    // Byte elements pad after the array and after the field; 2-byte ones after the field.
    const int size = ScriptFieldKindByteSize(K);
    if (size == 1)
        builder.Align();
    builder.EndTransfer();
    // For example, three 1-byte elements take 3 bytes and pad to 4, three 2-byte ones take 6 and
    // pad to 8, while three 4-byte ones take 12 and need nothing.
    if (size == 1 || size == 2)
        builder.Align();
}

void DeclareNestedObject(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    CommandCursor nested = TakeNestedBlock(command, *state.cursor);
    // Without an object the inner target has a null base too, so AddressOf gives null at every
    // depth below; the class is still passed on.
    const ScriptFieldTarget inner = state.target.base != nullptr
                                        ? NestedObjectTarget(command, state.target)
                                        : ScriptFieldTarget{true, nullptr, command.fieldClass, -1};
    builder.BeginTransfer(command.name, ScriptingClassGetName(command.fieldClass), AddressOf(command, state),
                          command.metaFlags);
    ExecuteCommands(nested, state.transfer, inner);
    builder.EndTransfer();
}

// The array step of this family: it hands the command to the element kind's handler. The state
// gets an empty array reference, because DeclareArrayField does not look at the array.
void DeclareArray(const SerializationCommand& command, CommandExecutionState& state)
{
    CommandExecutionState elementState{state.target, state.cursor, state.transfer, nullptr};
    ScriptArrayRef none;
    elementState.array = &none;
    command.elementHandler(command, elementState);
}

void DeclareClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    CommandCursor block = TakeNestedBlock(command, *state.cursor);
    // The element class's name types both the field node and its "data" child, unlike arrays of
    // plain kinds, whose field node is a "vector".
    const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Type";
    builder.BeginTransfer(command.name, elementName, AddressOf(command, state), command.metaFlags);
    builder.BeginArrayTransfer("Array", "Array", nullptr, 0);
    builder.BeginTransfer("data", elementName, nullptr, 0);
    // One element's fields are declared from the class alone even when the instance exists, since
    // its array may be null or empty.
    ExecuteCommands(block, state.transfer, ScriptFieldTarget{true, nullptr, command.elementClass, -1});
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

// Fills the callback slot, so that a command list with callbacks runs under this family without
// calling script code.
void SkipCallback(const SerializationCommand&, CommandExecutionState&) {}

template <template <ScriptFieldKind> class Handlers, size_t... I>
void FillKindTable(SerializationCommandHandler (&table)[kScriptFieldKindCount], std::index_sequence<I...>)
{
    ((table[I + 1] = Handlers<static_cast<ScriptFieldKind>(I + 1)>::handler), ...);
}
// A class template around the handler, because a function template cannot be passed as a template
// template argument.
template <ScriptFieldKind K>
struct ValueHandler
{
    static constexpr SerializationCommandHandler handler = &DeclareValueField<K>;
};
template <ScriptFieldKind K>
struct ElementHandler
{
    static constexpr SerializationCommandHandler handler = &DeclareArrayField<K>;
};

ScriptFieldHandlerFamily MakeFamily()
{
    ScriptFieldHandlerFamily family;
    // The same key is used below to ask the script cache for this family's compiled list; the two
    // must agree, or the list found would hold other handlers.
    family.key = kTypeTreeCommands;
    FillKindTable<ValueHandler>(family.value, std::make_index_sequence<kScriptFieldKindCount - 1>{});
    FillKindTable<ElementHandler>(family.element, std::make_index_sequence<kScriptFieldKindCount - 1>{});
    family.nestedObject = &DeclareNestedObject;
    family.arrayField = &DeclareArray;
    family.classArray = &DeclareClassArray;
    family.callback = &SkipCallback;
    return family;
}
} // namespace

const ScriptFieldHandlerFamily& GetTypeTreeFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeFamily();
    return s_Family;
}

void TransferScriptFields(TypeTreeBuilder& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    if (instance != nullptr)
    {
        TransferScriptFieldsWith(GetTypeTreeFieldHandlers(), &transfer, instance, klass, scriptCache);
        return;
    }
    // From the class alone: nothing to prefetch or address.
    ScriptingThreadAttachScope attach;
    // A thread that cannot be attached declares no script nodes, and the caller is not told.
    if (!attach.IsAttached())
        return;
    bool depthWarningGiven = false;
    SerializationCommandList temporary;
    const SerializationCommandList* list = GetSerializationCommands(scriptCache, kTypeTreeCommands, &depthWarningGiven);
    if (list == nullptr)
    {
        // The list lives outside this block because the cursor made below points into it until
        // ExecuteCommands returns.
        BuildCommandList(GetTypeTreeFieldHandlers(), klass, temporary);
        list = &temporary;
    }
    CommandCursor cursor{list->commands.begin(), list->commands.begin(), list->commands.end()};
    ExecuteCommands(cursor, &transfer, ScriptFieldTarget{true, nullptr, klass, -1});
}
