#include <utility>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptReferenceFixups.h"

// Only references and styles (their backgrounds and font) hold object references; the list is built
// with the references-only key, so nothing else gets a command.
namespace
{
PPtrRemapper& RemapperOf(const CommandExecutionState& state)
{
    return *static_cast<PPtrRemapper*>(state.transfer);
}

// Pushes the field's metaflags on the remapper for the scope, when it has any.
class MetaFlagScope
{
public:
    MetaFlagScope(PPtrRemapper& remapper, TransferMetaFlags flags) : m_Remapper(remapper), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Remapper.PushMetaFlag(flags);
    }
    ~MetaFlagScope()
    {
        if (m_Pushed)
            m_Remapper.PopMetaFlag();
    }
    MetaFlagScope(const MetaFlagScope&) = delete;
    MetaFlagScope& operator=(const MetaFlagScope&) = delete;

private:
    PPtrRemapper& m_Remapper;
    bool m_Pushed;
};

// The slot's reference passed through the remapper; the slot then takes the object of the resulting ID
// (its own without write-back), checked against the expected class, so a wrapper bound to no object
// becomes null either way. A clone's script component whose instance is made later in the same copy
// is written once it exists, as a load does.
void RemapReference(PPtrRemapper& remapper, ScriptingObject* holder, ScriptingObject** slot, ScriptingClass* expected)
{
    int32_t instanceID = GetInstanceIDFromScriptingObject(*slot);
    remapper.RemapInstanceID(instanceID);
    ReadScriptReferenceInto(instanceID, expected, remapper.GetFlags(), holder, slot);
}

void RemapStyle(PPtrRemapper& remapper, ScriptingObject*& slot, ScriptingClass* styleClass)
{
    if (slot == nullptr)
        return;
    GUIStyle style;
    ManagedToNative(styleClass, slot, style);
    for (GUIStyleState* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused, &style.m_OnNormal,
                                 &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused})
        TransferPPtrInstanceID(state->m_Background, remapper);
    TransferPPtrInstanceID(style.m_Font, remapper);
    if (remapper.IsWritingBack())
        NativeToManaged(styleClass, style, slot);
}

void RemapReferenceField(const SerializationCommand& command, CommandExecutionState& state)
{
    PPtrRemapper& remapper = RemapperOf(state);
    MetaFlagScope flags(remapper, command.metaFlags);
    RemapReference(remapper, state.target.base, static_cast<ScriptingObject**>(state.target.FieldAddress(command)),
                   command.fieldClass);
}

void RemapStyleField(const SerializationCommand& command, CommandExecutionState& state)
{
    PPtrRemapper& remapper = RemapperOf(state);
    MetaFlagScope flags(remapper, command.metaFlags);
    RemapStyle(remapper, *static_cast<ScriptingObject**>(state.target.FieldAddress(command)), command.fieldClass);
}

void RemapReferenceElements(const SerializationCommand& command, CommandExecutionState& state)
{
    PPtrRemapper& remapper = RemapperOf(state);
    MetaFlagScope flags(remapper, command.metaFlags);
    const ScriptArrayRef& ref = *state.array;
    for (int32_t i = 0; i < ref.length; ++i)
        RemapReference(remapper, ref.array, ScriptingArrayElementRefPtr(ref.array, static_cast<size_t>(i)), command.elementClass);
}

void RemapStyleElements(const SerializationCommand& command, CommandExecutionState& state)
{
    PPtrRemapper& remapper = RemapperOf(state);
    MetaFlagScope flags(remapper, command.metaFlags);
    const ScriptArrayRef& ref = *state.array;
    for (int32_t i = 0; i < ref.length; ++i)
    {
        ScriptingObject* element = ScriptingArrayGetRef(ref.array, static_cast<size_t>(i));
        RemapStyle(remapper, element, command.elementClass);
    }
}

void RemapNestedObject(const SerializationCommand& command, CommandExecutionState& state)
{
    MetaFlagScope flags(RemapperOf(state), command.metaFlags);
    ExecuteNestedObject(command, state);
}

// The array's elements as they are: a null array is nothing to visit and stays null.
void RemapArrayField(const SerializationCommand& command, CommandExecutionState& state)
{
    ScriptArrayAccessor accessor(state.target, command);
    ScriptArrayRef ref = state.target.base != nullptr ? accessor.Get() : ScriptArrayRef{};
    if (ref.length < 0)
    {
        if (command.elementHandler == GetRemapperFieldHandlers().classArray)
            TakeNestedBlock(command, *state.cursor); // its element commands are never run
        return;
    }
    CommandExecutionState elementState{state.target, state.cursor, state.transfer, &ref};
    command.elementHandler(command, elementState);
}

void RemapClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    MetaFlagScope flags(RemapperOf(state), command.metaFlags);
    ExecuteClassArrayElements(command, state, false, state.array->length);
}

// Before-serialize always runs; after-deserialize only when results are written back.
void RunCallback(const SerializationCommand& command, CommandExecutionState& state)
{
    if (command.isBeforeSerialize)
        ExecuteSerializationCallback<false>(command, state);
    else if (RemapperOf(state).IsWritingBack())
        ExecuteSerializationCallback<true>(command, state);
}

ScriptFieldHandlerFamily MakeFamily()
{
    ScriptFieldHandlerFamily family;
    family.key = kRemapperCommands;
    family.value[static_cast<int>(ScriptFieldKind::ObjectReference)] = &RemapReferenceField;
    family.value[static_cast<int>(ScriptFieldKind::GUIStyle)] = &RemapStyleField;
    family.element[static_cast<int>(ScriptFieldKind::ObjectReference)] = &RemapReferenceElements;
    family.element[static_cast<int>(ScriptFieldKind::GUIStyle)] = &RemapStyleElements;
    family.nestedObject = &RemapNestedObject;
    family.arrayField = &RemapArrayField;
    family.classArray = &RemapClassArray;
    family.callback = &RunCallback;
    return family;
}
} // namespace

const ScriptFieldHandlerFamily& GetRemapperFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeFamily();
    return s_Family;
}

void TransferScriptFields(PPtrRemapper& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    TransferScriptFieldsWith(GetRemapperFieldHandlers(), &transfer, instance, klass, scriptCache);
}
