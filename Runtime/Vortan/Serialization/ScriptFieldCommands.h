#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Script fields are moved by flat command lists: each serializable field of a script class becomes one
// command whose handler belongs to one transfer back-end. Lists are compiled once per class and back-end
// by reflection and kept in the class's serialization cache; a transfer walks the list and calls one
// handler per command. A nested class or struct, and an array of them, is a command followed directly by
// `nestedCount` commands of its own.

class VortanScriptCache;
struct CommandExecutionState;
struct CoreScriptingClasses;
struct SerializationCommand;

// Element-type codes of the runtime's type descriptors.
enum ScriptingTypeCode : int32_t
{
    kScriptingTypeBoolean = 2,
    kScriptingTypeChar = 3,
    kScriptingTypeI1 = 4,
    kScriptingTypeU1 = 5,
    kScriptingTypeI2 = 6,
    kScriptingTypeU2 = 7,
    kScriptingTypeI4 = 8,
    kScriptingTypeU4 = 9,
    kScriptingTypeI8 = 10,
    kScriptingTypeU8 = 11,
    kScriptingTypeR4 = 12,
    kScriptingTypeR8 = 13,
    kScriptingTypeString = 14,
    kScriptingTypeValueType = 17,
    kScriptingTypeClass = 18,
    kScriptingTypeGenericInst = 21,
    kScriptingTypeSzArray = 29,
};

constexpr TransferMetaFlags kScriptBoolMetaFlag = 0x100;
constexpr TransferMetaFlags kScriptCharMetaFlag = 0x2000000;
constexpr int kScriptFieldDepthLimit = 8; // fields of class type at this depth are refused

// What a value command moves; each back-end has one single-field and one element handler per kind.
enum class ScriptFieldKind : uint8_t
{
    None,
    Bool,
    Char,
    SInt8,
    UInt8,
    SInt16,
    UInt16,
    SInt32,
    UInt32,
    SInt64,
    UInt64,
    Float,
    Double,
    String,
    Vector3,
    Vector2,
    Vector4,
    Rect,
    Quaternion,
    Matrix4x4,
    Bounds,
    Color,
    Color32,
    LayerMask,
    AnimationCurve, // the wrapper classes: moved as their native records
    Gradient,
    RectOffset,
    GUIStyle,
    ObjectReference,
    Count,
};
constexpr int kScriptFieldKindCount = static_cast<int>(ScriptFieldKind::Count);

// Bytes of one value of a blittable kind (primitives and the engine's value structs); 0 otherwise.
constexpr int ScriptFieldKindByteSize(ScriptFieldKind kind)
{
    switch (kind)
    {
        case ScriptFieldKind::Bool:
        case ScriptFieldKind::SInt8:
        case ScriptFieldKind::UInt8: return 1;
        case ScriptFieldKind::Char:
        case ScriptFieldKind::SInt16:
        case ScriptFieldKind::UInt16: return 2;
        case ScriptFieldKind::SInt32:
        case ScriptFieldKind::UInt32:
        case ScriptFieldKind::Float:
        case ScriptFieldKind::Color32:
        case ScriptFieldKind::LayerMask: return 4;
        case ScriptFieldKind::SInt64:
        case ScriptFieldKind::UInt64:
        case ScriptFieldKind::Double:
        case ScriptFieldKind::Vector2: return 8;
        case ScriptFieldKind::Vector3: return 12;
        case ScriptFieldKind::Vector4:
        case ScriptFieldKind::Rect:
        case ScriptFieldKind::Quaternion:
        case ScriptFieldKind::Color: return 16;
        case ScriptFieldKind::Bounds: return 24;
        case ScriptFieldKind::Matrix4x4: return 64;
        default: return 0;
    }
}

struct SerializationCommandKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;
    bool operator==(const SerializationCommandKey&) const = default;
};

// Transfer kinds of the back-ends.
constexpr SerializationCommandKey kStreamReaderCommands{1, 0};
constexpr SerializationCommandKey kSwappingReaderCommands{2, 0};
constexpr SerializationCommandKey kConvertingReaderCommands{5, 0};
constexpr SerializationCommandKey kTypeTreeCommands{6, 0};
constexpr SerializationCommandKey kRemapperCommands{7, 1}; // references only
constexpr SerializationCommandKey kStreamWriterCommands{3, 0};
constexpr SerializationCommandKey kJsonWriterCommands{8, 0};
constexpr SerializationCommandKey kJsonReaderCommands{9, 0};

using SerializationCommandHandler = void (*)(const SerializationCommand& command, CommandExecutionState& state);

struct SerializationCommand
{
    SerializationCommandHandler execute = nullptr;
    ScriptingField* field = nullptr;
    const char* name = nullptr;
    const char* typeName = nullptr;
    ScriptingClass* fieldClass = nullptr;
    int32_t typeCode = 0;
    int32_t offset = 0; // object header included
    TransferMetaFlags metaFlags = 0;
    ScriptingClass* elementClass = nullptr;
    int32_t elementTypeCode = 0;
    const char* elementClassName = nullptr;
    SerializationCommandHandler elementHandler = nullptr;
    int32_t nestedCount = 0;
    ScriptingMethod* callbackMethod = nullptr;
    bool isBeforeSerialize = false;
    bool isAfterDeserialize = false;
    ScriptFieldKind valueKind = ScriptFieldKind::None; // of the value or of the elements
    // List fields: where the list object keeps its items array and its count (0 for T[] fields).
    int32_t listItemsOffset = 0;
    int32_t listSizeOffset = 0;
    // Value blocks: the bytes of adjacent fields that one command moves as they lie in memory.
    int32_t blockBytes = 0;
};

struct SerializationCommandList
{
    dynamic_array<SerializationCommand> commands{MemoryLabel::DynamicArray};
    // Offsets of the fields of the transferred class itself that hold a managed object (strings,
    // arrays, lists, nested classes, wrappers, references): a transfer prefetches those objects first,
    // so their scattered headers arrive while the fields before them are moved.
    dynamic_array<int32_t> referenceOffsets{MemoryLabel::DynamicArray};
    // The bytes of the transferred object its top-level commands reach: prefetched first, all at once.
    int32_t fieldBytes = 0;
    bool depthWarningGiven = false;
};

// The handlers one back-end plugs into the command model.
struct ScriptFieldHandlerFamily
{
    SerializationCommandKey key;
    SerializationCommandHandler value[kScriptFieldKindCount] = {};   // single fields
    SerializationCommandHandler element[kScriptFieldKindCount] = {}; // elements of arrays and lists
    SerializationCommandHandler nestedObject = nullptr;
    SerializationCommandHandler arrayField = nullptr;
    SerializationCommandHandler classArray = nullptr;
    SerializationCommandHandler callback = nullptr;
    // Optional: moves adjacent fields stored exactly as they lie in memory as one block. A back-end that
    // has it gets one command for each run of such fields (4- and 8-byte numbers and the engine value
    // structs but matrices) whose offsets follow one another.
    SerializationCommandHandler valueBlock = nullptr;
};

// The lists of one script class: the built-in back-ends' first, then those of registered builders.
struct SerializationCache
{
    static constexpr int kCapacity = 9;
    int32_t count = 0;
    SerializationCommandKey keys[kCapacity];
    SerializationCommandList lists[kCapacity];

    const SerializationCommandList* Find(SerializationCommandKey key) const;
    // Appends an entry; false (nothing kept) when the table is full.
    bool Add(SerializationCommandKey key, SerializationCommandList&& list);
};

// Compiles the fields of klass (base classes first) into list for the family's back-end.
void BuildCommandList(const ScriptFieldHandlerFamily& family, ScriptingClass* klass, SerializationCommandList& list);

SerializationCache* BuildSerializationCache(ScriptingClass* klass, bool* depthWarningGiven);
void DestroySerializationCache(SerializationCache* cache);

using SerializationCacheBuilder = void (*)(ScriptingClass* klass, SerializationCache* cache, bool* depthWarningGiven);
// A builder already present is not added twice.
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder);
bool UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder);

// The cached list of the script cache's class for key, the cache built and published on first use; null
// for a null script cache or a key without list.
const SerializationCommandList* GetSerializationCommands(VortanScriptCache* scriptCache, SerializationCommandKey key,
                                                         bool* depthWarningGiven);

// Selection rules, exposed for the back-ends' builders and for tests.
bool IsArrayOrList(ScriptingClass* klass);
bool IsSerializableCustomClass(ScriptingClass* klass);
