/*
 * Turns the fields of a script class into flat command lists, one per transfer back-end, and
 * caches them on the class's script cache. GetSerializationCommands is the entry for transfers: on
 * first use it builds the cache, where BuildCommandList runs for the built-in back-ends and
 * registered builders then add theirs. BuildClassCommands walks a class with its bases,
 * ShouldSerializeField filters the fields, and AddFieldCommand picks the handler, recursing
 * through AppendNestedBlock for nested classes. Adjacent plain values are merged afterwards, and
 * prefetch data is gathered from the merged list. The builder table is process-wide state that is
 * read when a cache is built, so a builder has to be registered before that moment to contribute.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Objects/ScriptingTypes.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"

namespace
{
// One of these bits is enough to exclude a field.
constexpr uint32_t kFieldStaticInitOnlyNotSerialized =
    kVortanFieldAttrStatic | kVortanFieldAttrInitOnly | kVortanFieldAttrNotSerialized;

// One field under examination. The contexts live on the stack of the recursive build and link
// outward through containingField, so a pointer to one must not be kept after the build returns.
struct FieldBuildContext
{
    ScriptingField* field = nullptr;
    ScriptingClass* fieldClass = nullptr;
    int32_t typeCode = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    // Zero for fields of the transferred class. Entering a nested object adds one, and so does
    // entering the elements of an array or list.
    int depth = 0;
    const FieldBuildContext* containingField = nullptr;
    ScriptingClass* elementClass = nullptr;
    int32_t elementTypeCode = 0;
};

// What stays fixed while one class is walked. Base classes and nested classes get a fresh context
// with their own klass but the same core classes and handler family.
struct CommandBuildContext
{
    ScriptingClass* klass;
    const CoreScriptingClasses* core;
    int depth;
    const ScriptFieldHandlerFamily* family;
};

bool IsInCoreLibrary(ScriptingClass* klass)
{
    return ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

// The library check keeps a user class that merely has the same name from matching. The digit
// after the backtick is the number of generic parameters.
bool IsCoreGeneric(ScriptingClass* klass, const char* name)
{
    const char* className = ScriptingClassGetName(klass);
    return className != nullptr && std::strcmp(className, name) == 0 && IsInCoreLibrary(klass);
}

bool IsDictionaryClass(ScriptingClass* klass)
{
    return IsCoreGeneric(klass, "Dictionary`2");
}

bool IsEngineObjectClass(ScriptingClass* klass, const CoreScriptingClasses& core)
{
    return core.object != nullptr && (klass == core.object || ScriptingClassHasParent(klass, core.object));
}

// The walk up the base classes ends at these classes, whose own fields get no commands. Callers
// test klass for null first, because a null klass would equal a class entry that is itself null.
bool IsWalkStop(ScriptingClass* klass, const CoreScriptingClasses& core)
{
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* systemObject = manager != nullptr ? manager->GetCommonClasses().object : nullptr;
    return klass == systemObject || klass == core.vortanBehaviour || klass == core.scriptableObject ||
           klass == core.object;
}

core::string GetFieldDisplayName(const FieldBuildContext& field)
{
    ScriptingClass* declaring = ScriptingFieldGetParent(field.field);
    const char* namespaze = ScriptingClassGetNamespace(declaring);
    if (namespaze != nullptr && namespaze[0] != '\0')
        return Format("%s::%s.%s", namespaze, ScriptingClassGetName(declaring), field.name);
    return Format("%s.%s", ScriptingClassGetName(declaring), field.name);
}

// Gives the log message an object to point at. Off the main thread the script table is not
// consulted, and 0 means no context object.
int32_t ContextInstanceIDForClass(ScriptingClass* klass)
{
    if (!CurrentThreadIsMainThread())
        return 0;
    VortanManager* manager = GetVortanManager();
    if (manager == nullptr)
        return 0;
    VortanScript* script = FindVortanScriptForClass(manager->GetScripts(), klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

void LogDepthWarning(const FieldBuildContext& refused)
{
    core::string hierarchy;
    // Levels count down from the refused field outward: with a limit of 8 it is printed as 8, the
    // field containing it as 7, and so on along the chain.
    int level = kScriptFieldDepthLimit;
    for (const FieldBuildContext* field = &refused; field != nullptr; field = field->containingField)
        hierarchy += Format("%i: %s\n", level--, GetFieldDisplayName(*field).c_str());
    // The limit is reported as 7, the deepest level at which fields of class type are still
    // accepted.
    const core::string message =
        Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more "
               "of your serialized classes.\n\nSerialization hierarchy:\n%s",
               kScriptFieldDepthLimit - 1, GetFieldDisplayName(refused).c_str(), hierarchy.c_str());
    LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning,
               ContextInstanceIDForClass(ScriptingFieldGetParent(refused.field)), 0, 0);
}

// Type and depth tests come before visibility, so a type that can't be stored is refused even when
// the field is public or carries an attribute, and a private field can trigger the depth warning
// too.
bool ShouldSerializeField(SerializationCommandList& list, ScriptingClass* declaringClass, const FieldBuildContext& field,
                          const CoreScriptingClasses& core)
{
    if ((field.attributes & kFieldStaticInitOnlyNotSerialized) != 0)
        return false;
    // The later tests hand fieldClass to class queries, so a type that yields no class is dropped
    // first.
    if (field.fieldClass == nullptr)
        return false;
    if (field.typeCode == kScriptingTypeGenericInst && IsDictionaryClass(field.fieldClass))
        return false;
    if (field.typeCode == kScriptingTypeClass)
    {
        // A class derived from a dictionary has the plain class code and its own name, so the
        // generic test above misses it. For a class Table deriving from Dictionary, the second
        // step of this walk finds the base and refuses the field.
        for (ScriptingClass* klass = field.fieldClass; klass != nullptr && !IsWalkStop(klass, core);
             klass = ScriptingClassGetParent(klass))
        {
            if (IsDictionaryClass(klass))
                return false;
        }
        const ScriptingManager* manager = GetScriptingManager();
        ScriptingClass* delegateClass = manager != nullptr ? manager->GetCommonClasses().multicastDelegate : nullptr;
        if (delegateClass != nullptr && ScriptingClassHasParent(field.fieldClass, delegateClass))
            return false;
        // A class holding a field of its own type, such as Node with a Node next, would nest
        // without end. Engine objects are exempt because they are stored as references and not
        // expanded. Longer cycles, and Node[] children, are stopped by the depth limit instead.
        if (field.fieldClass == declaringClass && !IsEngineObjectClass(declaringClass, core))
            return false;
    }
    // Numbers, strings and structs pass at this depth: a struct can't contain itself by value, so
    // a cycle has to go through a class field, an array or a list, and these are what is refused.
    if (field.depth >= kScriptFieldDepthLimit &&
        (field.typeCode == kScriptingTypeClass || IsArrayOrList(field.fieldClass)))
    {
        // The flag travels from list to list during a build, so a cycle met along many paths is
        // logged once and not for each path.
        if (!list.depthWarningGiven)
        {
            LogDepthWarning(field);
            list.depthWarningGiven = true;
        }
        return false;
    }
    if (std::strchr(field.name, '.') != nullptr)
        return false;
    if (IsPublicFieldFlags(field.attributes))
        return true;
    // A non-public field needs an attribute, either on the class that declares it or on the field
    // itself. If the attribute classes were not found, non-public fields are left out.
    if (core.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(declaringClass, core.serializePrivateVariables))
        return true;
    return core.serializeField != nullptr && ScriptingFieldHasAttribute(field.field, core.serializeField);
}

// None means that the type code alone doesn't settle the kind, and SelectValueKind goes on to
// compare classes.
ScriptFieldKind KindForTypeCode(int32_t code)
{
    switch (code)
    {
        case kScriptingTypeBoolean: return ScriptFieldKind::Bool;
        case kScriptingTypeChar: return ScriptFieldKind::Char;
        case kScriptingTypeI1: return ScriptFieldKind::SInt8;
        case kScriptingTypeU1: return ScriptFieldKind::UInt8;
        case kScriptingTypeI2: return ScriptFieldKind::SInt16;
        case kScriptingTypeU2: return ScriptFieldKind::UInt16;
        case kScriptingTypeI4: return ScriptFieldKind::SInt32;
        case kScriptingTypeU4: return ScriptFieldKind::UInt32;
        case kScriptingTypeI8: return ScriptFieldKind::SInt64;
        case kScriptingTypeU8: return ScriptFieldKind::UInt64;
        case kScriptingTypeR4: return ScriptFieldKind::Float;
        case kScriptingTypeR8: return ScriptFieldKind::Double;
        case kScriptingTypeString: return ScriptFieldKind::String;
        default: return ScriptFieldKind::None;
    }
}

// For arrays and lists this is called with the element kind, so a bool[] field carries the same
// flag as a single bool.
TransferMetaFlags MetaFlagsForKind(ScriptFieldKind kind)
{
    if (kind == ScriptFieldKind::Bool)
        return kScriptBoolMetaFlag;
    if (kind == ScriptFieldKind::Char)
        return kScriptCharMetaFlag;
    return 0;
}

// The value kind of a field or element of klass with type code code; None when it has no value handler.
ScriptFieldKind SelectValueKind(ScriptingClass* klass, int32_t code, ScriptingField* field, const char* fieldName,
                                const CoreScriptingClasses& core, bool* hasReferences)
{
    *hasReferences = false;
    if (ScriptFieldKind kind = KindForTypeCode(code); kind != ScriptFieldKind::None)
        return kind;
    // Engine types are recognised by class identity. An entry may be null when its class is not
    // available, which is why the loop tests for that before comparing.
    const std::pair<ScriptingClass*, ScriptFieldKind> engineValues[] = {
        {core.vector3, ScriptFieldKind::Vector3},   {core.vector2, ScriptFieldKind::Vector2},
        {core.vector4, ScriptFieldKind::Vector4},   {core.rect, ScriptFieldKind::Rect},
        {core.quaternion, ScriptFieldKind::Quaternion}, {core.matrix4x4, ScriptFieldKind::Matrix4x4},
        {core.bounds, ScriptFieldKind::Bounds},     {core.color, ScriptFieldKind::Color},
        {core.color32, ScriptFieldKind::Color32},   {core.layerMask, ScriptFieldKind::LayerMask},
        {core.animationCurve, ScriptFieldKind::AnimationCurve}, {core.gradient, ScriptFieldKind::Gradient},
        {core.rectOffset, ScriptFieldKind::RectOffset},
    };
    for (const auto& [valueClass, kind] : engineValues)
    {
        if (valueClass != nullptr && klass == valueClass)
            return kind;
    }
    // Styles come from the immediate-mode GUI module: without it they are not recognised.
    if (IIMGUI* imgui = GetIIMGUI(); imgui != nullptr)
    {
        // A style counts as holding references, so it stays in lists that keep references only,
        // unlike the engine values above.
        if (ScriptingClass* styleClass = imgui->GetGUIStyleClass(); styleClass != nullptr && klass == styleClass)
        {
            *hasReferences = true;
            return ScriptFieldKind::GUIStyle;
        }
    }
    if (ScriptingClassIsEnum(klass))
    {
        // An enum is moved as its underlying integer: one based on byte has code 5 and becomes
        // UInt8. Enums based on long or ulong (codes 10 and 11) are refused with an error.
        const int32_t underlying = ScriptingTypeGetTypeCode(ScriptingClassGetEnumBaseType(klass));
        if (underlying != kScriptingTypeI8 && underlying != kScriptingTypeU8)
        {
            const ScriptFieldKind kind = KindForTypeCode(underlying);
            if (kind != ScriptFieldKind::None && kind != ScriptFieldKind::String)
                return kind;
        }
        char* typeName = ScriptingTypeGetName(ScriptingClassGetType(klass));
        const core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName,
                                            fieldName, ScriptingClassGetName(ScriptingFieldGetParent(field)));
        // The type name is a buffer owned by this function. It is released only after Format has
        // copied it into the message.
        ScriptingFree(typeName);
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        return ScriptFieldKind::None;
    }
    // Engine objects must be caught here, before the callers test for a serializable custom class,
    // so that they become references and are not expanded field by field.
    if (code == kScriptingTypeClass && IsEngineObjectClass(klass, core))
    {
        *hasReferences = true;
        return ScriptFieldKind::ObjectReference;
    }
    return ScriptFieldKind::None;
}

// Declared ahead because this function and AppendNestedBlock call each other.
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list,
                        const FieldBuildContext* containingField, bool inheritedPass);

// The commands of klass's fields as a nested block: appended behind head unless the block is empty
// and the list keeps references only.
void AppendNestedBlock(const CommandBuildContext& outer, SerializationCommandList& list, SerializationCommand head,
                       ScriptingClass* klass, const FieldBuildContext& field)
{
    // The block is built in a list of its own because its head must carry the number of commands
    // behind it, and because an empty block may have to be dropped together with its head.
    SerializationCommandList nested;
    nested.depthWarningGiven = list.depthWarningGiven;
    // An array has already added its level when it described its elements, and its head is known
    // by the element handler; a single nested object adds the level here. Either way, fields
    // inside a depth 0 field are built at depth 1.
    BuildClassCommands({klass, outer.core, field.depth + (head.elementHandler != nullptr ? 0 : 1), outer.family}, nested,
                       &field, false);
    list.depthWarningGiven = list.depthWarningGiven || nested.depthWarningGiven;
    // Other back-ends keep the head with a count of 0, so a nested object without serializable
    // fields still gets its command.
    if (outer.family->key.referencesOnly != 0 && nested.commands.empty())
        return;
    // Counts all descendants, not just direct children. A class with one int and one nested class
    // of three fields gives 1 + 1 + 3 = 5, so a walker can skip the whole block in one step.
    head.nestedCount = static_cast<int32_t>(nested.commands.size());
    list.commands.push_back(head);
    for (const SerializationCommand& command : nested.commands)
        list.commands.push_back(command);
}

// Fills in what all field commands share. The element members start out as the field's own class
// and code, and array commands overwrite them. Names are kept as pointers, so the runtime's
// strings must outlive the list.
SerializationCommand PrepareCommand(const FieldBuildContext& field)
{
    SerializationCommand command;
    command.field = field.field;
    command.name = field.name;
    command.typeName = ScriptingClassGetName(field.fieldClass);
    command.fieldClass = field.fieldClass;
    command.typeCode = field.typeCode;
    command.offset = ScriptingFieldGetOffset(field.field);
    command.elementClass = field.fieldClass;
    command.elementTypeCode = field.typeCode;
    return command;
}

void AddArrayFieldCommand(const CommandBuildContext& context, SerializationCommandList& list, const FieldBuildContext& field)
{
    int32_t itemsOffset = 0;
    int32_t sizeOffset = 0;
    // The element context is a copy of the field's, so it keeps the name and the outward link, and
    // the depth warning shows an array and its elements as one level.
    FieldBuildContext element = field;
    element.elementClass = ScriptArrayAccessor::DescribeField(field.field, &itemsOffset, &sizeOffset);
    // Without an element class no handler can be chosen, so the field gets no command.
    if (element.elementClass == nullptr)
        return;
    element.elementTypeCode = ScriptingTypeGetTypeCode(ScriptingClassGetType(element.elementClass));
    element.depth = field.depth + 1;

    SerializationCommand command = PrepareCommand(field);
    command.execute = context.family->arrayField;
    command.listItemsOffset = itemsOffset;
    command.listSizeOffset = sizeOffset;
    command.elementClass = element.elementClass;
    command.elementTypeCode = element.elementTypeCode;
    bool hasReferences = false;
    const ScriptFieldKind kind = SelectValueKind(element.elementClass, element.elementTypeCode, field.field, field.name,
                                                 *context.core, &hasReferences);
    if (kind != ScriptFieldKind::None)
    {
        command.metaFlags |= MetaFlagsForKind(kind);
        command.valueKind = kind;
        command.elementHandler = context.family->element[static_cast<int>(kind)];
        // Two cases drop the field: the back-end has no handler for this kind, or it keeps
        // references only and the elements hold none. An int[] is left out of a references-only
        // list, while an array of engine objects stays.
        if (command.elementHandler != nullptr && (context.family->key.referencesOnly == 0 || hasReferences))
            list.commands.push_back(command);
        return;
    }
    // Arrays of arrays end here without a command: the element of int[][] has code 29 and that of
    // List<int>[] code 21, and neither is accepted.
    if ((element.elementTypeCode == kScriptingTypeValueType || element.elementTypeCode == kScriptingTypeClass) &&
        IsSerializableCustomClass(element.elementClass))
    {
        command.elementHandler = context.family->classArray;
        command.elementClassName = ScriptingClassGetName(element.elementClass);
        AppendNestedBlock(context, list, command, element.elementClass, element);
    }
}

// Chooses one of three forms: an array or list command, a single value, or a nested block. A field
// that fits none of them is left out silently.
void AddFieldCommand(const CommandBuildContext& context, SerializationCommandList& list, const FieldBuildContext& field)
{
    if (IsArrayOrList(field.fieldClass))
    {
        AddArrayFieldCommand(context, list, field);
        return;
    }
    SerializationCommand command = PrepareCommand(field);
    bool hasReferences = false;
    const ScriptFieldKind kind =
        SelectValueKind(field.fieldClass, field.typeCode, field.field, field.name, *context.core, &hasReferences);
    // Once a kind is known the function returns even if nothing was added, so a value refused by
    // the back-end is not tried again as a nested class.
    if (kind != ScriptFieldKind::None)
    {
        command.metaFlags |= MetaFlagsForKind(kind);
        command.valueKind = kind;
        command.execute = context.family->value[static_cast<int>(kind)];
        if (command.execute != nullptr && (context.family->key.referencesOnly == 0 || hasReferences))
            list.commands.push_back(command);
        return;
    }
    if ((field.typeCode == kScriptingTypeValueType || field.typeCode == kScriptingTypeClass) &&
        IsSerializableCustomClass(field.fieldClass))
    {
        command.execute = context.family->nestedObject;
        AppendNestedBlock(context, list, command, field.fieldClass, field);
    }
}

// Adds the command that calls the script's own callback before or after the transfer of its
// fields. Nothing is added when the class doesn't implement the receiver interface or the back-end
// has no callback handler.
void AddCallbackCommand(const CommandBuildContext& context, SerializationCommandList& list, bool before)
{
    const CoreScriptingClasses& core = *context.core;
    ScriptingMethod* method = before ? core.iSerializationCallbackReceiverOnBeforeSerialize
                                     : core.iSerializationCallbackReceiverOnAfterDeserialize;
    if (method == nullptr || core.iSerializationCallbackReceiver == nullptr ||
        !ScriptingClassIsSubclassOf(context.klass, core.iSerializationCallbackReceiver) ||
        context.family->callback == nullptr)
        return;
    // The virtual lookup works on an object, so an instance is created just to find the method
    // that this exact class would run. The method is then stored in the command and needs no
    // lookup during a transfer.
    ScriptingObject* probe = ScriptingObjectNew(context.klass);
    ScriptingMethod* override = probe != nullptr ? ScriptingObjectGetVirtualMethod(probe, method) : nullptr;
    if (override == nullptr)
        return;
    // The command has no field. That null is what later keeps it out of merged value blocks and
    // out of the prefetch data.
    SerializationCommand command;
    command.execute = context.family->callback;
    command.callbackMethod = override;
    command.isBeforeSerialize = before;
    command.isAfterDeserialize = !before;
    list.commands.push_back(command);
}

// Command order is the order of transfer: before-callback, base class fields, own fields,
// after-callback. For C deriving from B this gives C's before-callback, B's fields, C's fields,
// C's after-callback. Base classes run as inherited passes and add no callbacks, so a callback is
// not called twice for one object.
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list,
                        const FieldBuildContext* containingField, bool inheritedPass)
{
    if (!inheritedPass)
        AddCallbackCommand(context, list, true);
    ScriptingClass* base = ScriptingClassGetParent(context.klass);
    // Recursing before the own fields are read puts the fields of the topmost script base first.
    if (base != nullptr && !IsWalkStop(base, *context.core))
        BuildClassCommands({base, context.core, context.depth, context.family}, list, nullptr, true);

    dynamic_array<ScriptingField*> fields(MemoryLabel::TempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingField* scriptingField : fields)
    {
        FieldBuildContext field;
        field.field = scriptingField;
        ScriptingType* type = ScriptingFieldGetType(scriptingField);
        field.fieldClass = ScriptingClassFromType(type);
        field.typeCode = ScriptingTypeGetTypeCode(type);
        field.attributes = ScriptingFieldGetFlags(scriptingField);
        field.name = ScriptingFieldGetName(scriptingField);
        field.depth = context.depth;
        field.containingField = containingField;
        if (ShouldSerializeField(list, context.klass, field, *context.core))
            AddFieldCommand(context, list, field);
    }
    if (!inheritedPass)
        AddCallbackCommand(context, list, false);
}

// A single-field value command whose stored bytes are its bytes in memory, with no padding after it.
bool IsBlockValue(const SerializationCommand& command, const ScriptFieldHandlerFamily& family)
{
    // An array command also has a value kind, that of its elements, but its execute is the array
    // handler, so the comparison with the single-value handler rejects it. The size test drops
    // bool, char and the other small integers, and also strings and references, whose size is 0.
    const ScriptFieldKind kind = command.valueKind;
    return command.field != nullptr && command.nestedCount == 0 && kind != ScriptFieldKind::None &&
           command.execute == family.value[static_cast<int>(kind)] && ScriptFieldKindByteSize(kind) >= 4 &&
           kind != ScriptFieldKind::Matrix4x4;
}

// Copies count commands of one block level into out, runs of adjacent block values merged into one
// value-block command each; nested blocks are handled the same way and their heads recounted.
size_t CoalesceValueBlocks(const SerializationCommand* in, size_t count, dynamic_array<SerializationCommand>& out,
                           const ScriptFieldHandlerFamily& family)
{
    size_t emitted = 0;
    size_t i = 0;
    while (i < count)
    {
        SerializationCommand command = in[i];
        if (command.nestedCount > 0)
        {
            // The position is remembered as an index because the recursive call appends to out,
            // which may move its storage.
            const size_t head = out.size();
            out.push_back(command);
            const size_t inner = CoalesceValueBlocks(in + i + 1, static_cast<size_t>(command.nestedCount), out, family);
            // Merging can shrink a block. If three adjacent floats become one command, the head's
            // count goes from 3 to 1; the input index below still advances by the old count.
            out[head].nestedCount = static_cast<int32_t>(inner);
            emitted += 1 + inner;
            i += 1 + static_cast<size_t>(command.nestedCount);
            continue;
        }
        size_t next = i + 1;
        if (IsBlockValue(command, family))
        {
            int32_t bytes = ScriptFieldKindByteSize(command.valueKind);
            // A run goes on while the next field starts right where the last one ended. A Vector3
            // at 24, a float at 36 and an int at 40 give 12 + 4 + 4 = 20 bytes; a gap ends the
            // run. The bound count keeps a run inside its own block.
            while (next < count && IsBlockValue(in[next], family) && in[next].offset == command.offset + bytes)
                bytes += ScriptFieldKindByteSize(in[next++].valueKind);
            // A field standing alone keeps its normal handler. In a merged run the first field's
            // command stands for all, so its offset is where the block starts.
            if (next > i + 1)
            {
                command.execute = family.valueBlock;
                command.blockBytes = bytes;
            }
        }
        out.push_back(command);
        ++emitted;
        i = next;
    }
    return emitted;
}

// The first g_BuilderCount slots are in use, and builders run in slot order.
SerializationCacheBuilder g_Builders[SerializationCache::kCapacity];
int g_BuilderCount = 0;
} // namespace

// Matches one-dimensional arrays and List itself. A class derived from List has another name and
// is not treated as a list.
bool IsArrayOrList(ScriptingClass* klass)
{
    if (klass == nullptr)
        return false;
    return ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)) == kScriptingTypeSzArray || IsCoreGeneric(klass, "List`1");
}

// Accepts concrete classes marked as serializable whose image has an index in the script manager.
// Core library classes are refused even when they carry the mark, and without a manager nothing is
// accepted.
bool IsSerializableCustomClass(ScriptingClass* klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kVortanTypeAttrSerializable) == 0 || ScriptingClassIsAbstract(klass) ||
        ScriptingClassIsInterface(klass) || IsInCoreLibrary(klass))
        return false;
    VortanManager* manager = GetVortanManager();
    return manager != nullptr && manager->GetAssemblyIndex(ScriptingClassGetImage(klass)) != 0xFFFFFFFFu;
}

// The result points into this cache, so it is valid only as long as the cache exists. If a key was
// added twice, the earlier list is found.
const SerializationCommandList* SerializationCache::Find(SerializationCommandKey key) const
{
    for (int i = 0; i < count; ++i)
    {
        if (keys[i] == key)
            return &lists[i];
    }
    return nullptr;
}

// Keys are not checked for duplicates. When the table is full, the caller's list is left unmoved.
bool SerializationCache::Add(SerializationCommandKey key, SerializationCommandList&& list)
{
    if (count >= kCapacity)
        return false;
    keys[count] = key;
    lists[count] = std::move(list);
    ++count;
    return true;
}

void BuildCommandList(const ScriptFieldHandlerFamily& family, ScriptingClass* klass, SerializationCommandList& list)
{
    BuildClassCommands({klass, &GetCoreScriptingClasses(), 0, &family}, list, nullptr, false);
    // Merging has to come before the offsets below are gathered, since it changes both the number
    // of commands and their nested counts.
    if (family.valueBlock != nullptr && !list.commands.empty())
    {
        dynamic_array<SerializationCommand> merged(MemoryLabel::DynamicArray);
        merged.reserve(list.commands.size());
        CoalesceValueBlocks(list.commands.data(), list.commands.size(), merged, family);
        list.commands = std::move(merged);
    }
    // The top-level commands only: a nested block's fields live in its own object or inline value.
    list.referenceOffsets.clear();
    list.fieldBytes = 0;
    // Each step jumps over a whole nested block: a head at index 2 with three nested commands
    // leads on to index 6. Nested offsets are relative to another object or value and would be
    // wrong here.
    for (size_t i = 0; i < list.commands.size(); i += 1 + static_cast<size_t>(list.commands[i].nestedCount))
    {
        const SerializationCommand& command = list.commands[i];
        const int32_t code = command.typeCode;
        if (command.field != nullptr)
            list.fieldBytes = std::max(list.fieldBytes, command.offset + static_cast<int32_t>(sizeof(void*)));
        // These codes mean that the field holds a pointer to a managed object. Numbers and structs
        // lie inside the object itself and need no prefetch of their own.
        if (command.field != nullptr && (code == kScriptingTypeString || code == kScriptingTypeClass ||
                                         code == kScriptingTypeSzArray || code == kScriptingTypeGenericInst))
            list.referenceOffsets.push_back(command.offset);
    }
}

namespace
{
// The back-ends whose lists every class's cache holds (the swapped reader builds its own per transfer).
constexpr int kBuiltInFamilyCount = 5;
// The order here is the order of the lists in each cache. A back-end added here needs the count
// raised too, because the number of slots left for builders, now 9 - 5 = 4, is worked out from it.
std::array<const ScriptFieldHandlerFamily*, kBuiltInFamilyCount> kBuiltInFamilies()
{
    return {&GetStreamReaderFieldHandlers(), &GetStreamWriterFieldHandlers(), &GetTypeTreeFieldHandlers(),
            &GetConvertingReaderFieldHandlers(), &GetRemapperFieldHandlers()};
}
} // namespace

// The caller owns the result and releases it with DestroySerializationCache. The warning flag must
// not be null: it is read and updated for each back-end, so one class cycle is not logged five
// times.
SerializationCache* BuildSerializationCache(ScriptingClass* klass, bool* depthWarningGiven)
{
    SerializationCache* cache = TAVIX_NEW(SerializationCache, MemoryLabel::Vortan);
    for (const ScriptFieldHandlerFamily* family : kBuiltInFamilies())
    {
        SerializationCommandList list;
        list.depthWarningGiven = *depthWarningGiven;
        BuildCommandList(*family, klass, list);
        *depthWarningGiven = *depthWarningGiven || list.depthWarningGiven;
        // The result of Add can be ignored, since five lists fit into the nine slots of a new
        // cache.
        cache->Add(family->key, std::move(list));
    }
    for (int i = 0; i < g_BuilderCount; ++i)
        g_Builders[i](klass, cache, depthWarningGiven);
    return cache;
}

// Accepts null and must use the memory label that the cache was allocated with.
void DestroySerializationCache(SerializationCache* cache)
{
    if (cache != nullptr)
        TAVIX_DELETE(cache, MemoryLabel::Vortan);
}

// Takes effect for caches built from now on; a class whose cache is already published does not get
// the new builder's list.
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    for (int i = 0; i < g_BuilderCount; ++i)
    {
        if (g_Builders[i] == builder)
            return;
    }
    // The cache keeps nine lists: beyond the slots the built-in lists leave, a builder would find none.
    if (g_BuilderCount < SerializationCache::kCapacity - kBuiltInFamilyCount)
        g_Builders[g_BuilderCount++] = builder;
    else
        ErrorString("Too many script-field serialization builders; the builder is not registered");
}

bool UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    for (int i = 0; i < g_BuilderCount; ++i)
    {
        if (g_Builders[i] == builder)
        {
            // Later builders move down one slot, which keeps the table without gaps and in order:
            // removing the second of three leaves the first and the third. Lists the builder has
            // already added to caches stay there.
            for (int j = i + 1; j < g_BuilderCount; ++j)
                g_Builders[j - 1] = g_Builders[j];
            --g_BuilderCount;
            return true;
        }
    }
    return false;
}

// Several threads may ask for the same class at once. Each may build a cache, but only one is
// published, and all of them return lists from that one. The warning flag is touched only by a
// call that builds.
const SerializationCommandList* GetSerializationCommands(VortanScriptCache* scriptCache, SerializationCommandKey key,
                                                         bool* depthWarningGiven)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<SerializationCache*>& slot = scriptCache->SerializationCacheSlot();
    // The acquire load pairs with the publishing exchange, so a thread that sees the pointer also
    // sees the finished lists behind it.
    SerializationCache* cache = slot.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        SerializationCache* built = BuildSerializationCache(scriptCache->GetClass(), depthWarningGiven);
        SerializationCache* expected = nullptr;
        // The strong exchange fails only if another thread has filled the slot, and expected then
        // holds that thread's cache. So the loop body runs at most once.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            // This thread lost the race. Its copy was never visible to others and can be deleted
            // at once.
            DestroySerializationCache(built);
            cache = expected;
        }
    }
    return cache->Find(key);
}

// Ends the life of the lists handed out by GetSerializationCommands, so no transfer may still be
// using them. The slot is null if no list was ever requested, which the destroy function accepts.
VortanScriptCache::~VortanScriptCache()
{
    DestroySerializationCache(m_SerializationCache.exchange(nullptr));
}
