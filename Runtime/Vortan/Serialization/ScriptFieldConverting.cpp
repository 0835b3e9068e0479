/*
 * Reads script fields from data whose stored layout may differ from the class's present one,
 * finding each field by name in a ConvertingBinaryReader. TransferScriptFields first offers the
 * object to the reader as a plain stream, and only when that is declined runs the class's command
 * list with the handlers collected by MakeFamily. A handler enters a stored node, reads or
 * converts its value, and then leaves the node. Entering and leaving have to stay paired, or later
 * fields are looked up from the wrong place. A value field that is not stored keeps what it held.
 */
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredForms.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredNames.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"

namespace
{
using Conversion = ConvertingBinaryReader::ConversionFunction;
constexpr const char* kAnyReferenceType = "PPtr<$>";

// The cast relies on state.transfer being the reader that TransferScriptFields passed together
// with this handler family.
ConvertingBinaryReader& ReaderOf(const CommandExecutionState& state)
{
    return *static_cast<ConvertingBinaryReader*>(state.transfer);
}

// Enters the field under its name or a former one; kNotStored when neither is stored.
int EnterField(ConvertingBinaryReader& reader, const SerializationCommand& command, const char* typeName,
               Conversion* conversion, bool matchAnyType)
{
    int result = ConvertingBinaryReader::kNotStored;
    // The lambda reports true once a name is found; result then holds that name's entry code, and
    // the caller has to end the transfer.
    ForEachStoredName(command, [&](const char* name) {
        result = reader.BeginTransfer(name, typeName, conversion, matchAnyType);
        return result != ConvertingBinaryReader::kNotStored;
    });
    return result;
}

// After a kFixedSize entry: when the stored node is the kind's own form (same type name and size),
// count values stored back to back are copied as one block from the current position. Matrices are
// stored row by row and never match their memory.
bool ReadWholeValues(ConvertingBinaryReader& reader, ScriptFieldKind kind, const ScriptStoredNode& node,
                     unsigned char* destination, size_t count)
{
    const int32_t size = ScriptFieldKindByteSize(kind);
    if (kind == ScriptFieldKind::Matrix4x4 || size == 0)
        return false;
    const TypeTreeIterator stored = reader.GetCurrentStoredNode();
    // Equal size alone is not enough: an int and a float are both 4 bytes, and without the name
    // check one would be copied bit for bit into the other.
    if (stored.GetNode().m_ByteSize != size || std::strcmp(stored.Type(), node.typeName) != 0)
        return false;
    CachedReader& cache = reader.GetCachedReader();
    // The cache is placed at the node's start first, then everything is read in one call: three
    // values of 12 bytes take a single read of 36.
    cache.SetPosition(reader.GetCurrentPosition());
    cache.Read(destination, static_cast<size_t>(size) * count);
    // The block arrives exactly as stored, so data of the other byte order is reversed value by
    // value after the copy.
    if (reader.IsSwapping())
        ReverseScriptStoredValues(node, destination, size, static_cast<int32_t>(count));
    return true;
}

// A stored true may be any non-zero byte. Folding it to 1 keeps bools that are equal in meaning
// equal in memory: 2 becomes 1, 0 stays 0.
void NormalizeBools(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// Transfers the string by name itself, so unlike the reference and wrapper helpers it needs no
// node entered beforehand. found separates an absent string from a stored one of length 0: only
// the absent one takes the null branch.
ScriptingString* ReadStringEntered(ConvertingBinaryReader& reader, const char* name, bool* found)
{
    core::string text;
    reader.Transfer(text, name);
    *found = reader.DidReadLastField();
    return *found ? ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size())) : nullptr;
}

// A reference node entered: the pair, turned into the object it names when its class fits.
ScriptingObject* ReadEnteredReference(ConvertingBinaryReader& reader, ScriptingClass* expected)
{
    int32_t instanceID = 0;
    TransferPPtrInstanceID(instanceID, reader);
    return ScriptingObjectFromInstanceID(instanceID, expected, reader.GetFlags());
}

// The wrapper's native value read from the node entered (a node of another type with no conversion
// leaves the value's defaults).
template <ScriptFieldKind K>
void ReadEnteredWrapper(ConvertingBinaryReader& reader, int result, Conversion conversion,
                        typename ScriptWrapperKind<K>::Native& value)
{
    // A positive result means the node can be read in the kind's own stream form, with Stored
    // filling value; otherwise the conversion chosen on entry, if there is one, does the work.
    if (result > 0)
        typename ScriptWrapperKind<K>::Stored{value}.Transfer(reader);
    else if (conversion != nullptr)
        conversion(&value, reader);
}

// The kind selects one of four branches at compile time: string, object reference, wrapper or
// plain value. They share one rule: when neither the field's name nor a former one is stored, the
// field is not assigned.
template <ScriptFieldKind K>
void ReadValueField(const SerializationCommand& command, CommandExecutionState& state)
{
    ConvertingBinaryReader& reader = ReaderOf(state);
    if constexpr (K == ScriptFieldKind::String)
    {
        bool found = false;
        ScriptingString* read = nullptr;
        ForEachStoredName(command, [&](const char* name) {
            read = ReadStringEntered(reader, name, &found);
            return found;
        });
        // read is null when nothing was found, so storing it without this test would erase the
        // field's present string.
        if (found)
            *static_cast<ScriptingString**>(state.target.FieldAddress(command)) = read;
    }
    else if constexpr (K == ScriptFieldKind::ObjectReference)
    {
        const int result = EnterField(reader, command, kAnyReferenceType, nullptr, true);
        if (result == ConvertingBinaryReader::kNotStored)
            return;
        // A node that was entered but cannot be read as a reference sets the field to null,
        // whereas an absent one, handled above, leaves it alone.
        ScriptingObject* object = result > 0 ? ReadEnteredReference(reader, command.fieldClass) : nullptr;
        reader.EndTransfer();
        *static_cast<ScriptingObject**>(state.target.FieldAddress(command)) = object;
    }
    else if constexpr (IsScriptWrapperKind(K))
    {
        Conversion conversion = nullptr;
        const int result = EnterField(reader, command, ScriptWrapperKind<K>::Stored::GetTypeString(), &conversion, true);
        if (result == ConvertingBinaryReader::kNotStored)
            return;
        // Starts from the type's defaults and not from the wrapper's present value, so parts the
        // data does not supply do not keep their old contents.
        typename ScriptWrapperKind<K>::Native value;
        ReadEnteredWrapper<K>(reader, result, conversion, value);
        reader.EndTransfer();
        // field refers to the slot inside the object, so a wrapper that NativeToManaged makes for
        // a null field is stored there, and the GUIStyle callback below receives it.
        ScriptingObject*& field = *static_cast<ScriptingObject**>(state.target.FieldAddress(command));
        NativeToManaged(command.fieldClass, value, field);
        if constexpr (K == ScriptFieldKind::GUIStyle)
            CallInternalOnAfterDeserialize(field, command.fieldClass);
    }
    else
    {
        const ScriptStoredNode& node = *ScriptValueStoredNode(K);
        auto* address = static_cast<unsigned char*>(state.target.FieldAddress(command));
        // A value the reader's plan locates, or a whole value in the kind's own form, copied as stored.
        const int32_t size = node.byteSize != 0 ? node.byteSize : ScriptFieldKindByteSize(K);
        if (K != ScriptFieldKind::Matrix4x4 && size > 0 &&
            reader.ReadPlannedBytes(command.name, node.typeName, node.byteSize == 0, address, static_cast<size_t>(size)))
        {
            if (reader.IsSwapping())
                ReverseScriptStoredValues(node, address, size, 1);
            if constexpr (K == ScriptFieldKind::Bool)
                NormalizeBools(address, 1);
            // This path made no EnterField call, so there is no EndTransfer to match.
            return;
        }
        Conversion conversion = nullptr;
        const int result = EnterField(reader, command, node.typeName, &conversion, node.byteSize == 0);
        if (result == ConvertingBinaryReader::kNotStored)
            return;
        // Three ways are tried in order: a block copy when the stored form equals the kind's own,
        // a read guided by the node description, and last the conversion picked on entry. When
        // none applies, the field keeps its value and the node is still ended.
        const bool whole = result == ConvertingBinaryReader::kFixedSize && node.byteSize == 0 &&
                           ReadWholeValues(reader, K, node, address, 1);
        if (!whole && result > 0)
            ReadEnteredScriptStoredNode(reader, node, address);
        else if (!whole && conversion != nullptr)
            conversion(address, reader);
        reader.EndTransfer();
        if constexpr (K == ScriptFieldKind::Bool)
            NormalizeBools(address, 1);
    }
}

const char* ElementTypeName(ScriptFieldKind kind)
{
    if (kind == ScriptFieldKind::String)
        return "string";
    if (kind == ScriptFieldKind::ObjectReference)
        return kAnyReferenceType;
    if (const ScriptStoredNode* node = ScriptValueStoredNode(kind))
        return node->typeName;
    switch (kind)
    {
        case ScriptFieldKind::AnimationCurve: return StoredAnimationCurve::GetTypeString();
        case ScriptFieldKind::Gradient: return StoredGradient::GetTypeString();
        case ScriptFieldKind::RectOffset: return StoredRectOffset::GetTypeString();
        // Serves GUIStyle. A new kind without a stored node needs a case of its own, or its
        // elements would be entered under GUIStyle's type name.
        default: return StoredGUIStyle::GetTypeString();
    }
}

// Enters the array stored under the field's name and reads its count (refused counts read as 0, the
// reader reporting the corrupt data); false when it is not stored, and the field keeps its value.
bool EnterStoredArray(ConvertingBinaryReader& reader, const SerializationCommand& command, const char* containerType,
                      int32_t& count, bool& containerEntered)
{
    count = 0;
    containerEntered = EnterField(reader, command, containerType, nullptr, true) > 0;
    if (!containerEntered)
        return false;
    // A failure here leaves the container entered, which containerEntered tells the caller, who
    // must still end it. After a success the caller ends the array first and the container second.
    if (!reader.BeginArrayTransfer("Array", "Array", count))
        return false;
    // Callers cast the count to unsigned sizes, where -1 would turn into an enormous length.
    if (count < 0)
        count = 0;
    return true;
}

// Works on state.array and not on the field; ExecuteArrayField stores the result back afterwards.
// Wrapper kinds pass through a temporary vector of native values, while the other kinds are
// written straight into the managed array.
template <ScriptFieldKind K>
void ReadArrayElements(const SerializationCommand& command, CommandExecutionState& state)
{
    ConvertingBinaryReader& reader = ReaderOf(state);
    ScriptArrayRef& ref = *state.array;
    int32_t count = 0;
    bool containerEntered = false;
    if (!EnterStoredArray(reader, command, "vector", count, containerEntered))
    {
        if (containerEntered)
            reader.EndTransfer();
        return;
    }
    const char* typeName = ElementTypeName(K);
    const ScriptStoredNode* elementNode = ScriptValueStoredNode(K);
    // A basic value has a non-zero byteSize. Such an element must match its type name or be
    // converted; the others are entered with any-type matching.
    const bool composite = elementNode == nullptr || elementNode->byteSize == 0;
    if constexpr (IsScriptWrapperKind(K))
    {
        auto values = MakeScriptFieldTempVector<typename ScriptWrapperKind<K>::Native>();
        // Loading the present values first lets an element that is not stored keep its value. With
        // 3 old elements and a count of 5, three are loaded and the last two start at the
        // defaults; with a count of 2 the third is dropped.
        ManagedArrayToNative(values, ref, command.elementClass);
        values.resize(static_cast<size_t>(count));
        for (auto& value : values)
        {
            Conversion conversion = nullptr;
            const int result = reader.BeginTransfer("data", typeName, &conversion, true);
            if (result == ConvertingBinaryReader::kNotStored)
                continue;
            ReadEnteredWrapper<K>(reader, result, conversion, value);
            reader.EndTransfer();
        }
        NativeArrayToManaged(values, ref, command.elementClass);
        if constexpr (K == ScriptFieldKind::GUIStyle)
        {
            for (int32_t i = 0; i < ref.length; ++i)
                CallInternalOnAfterDeserialize(ScriptingArrayGetRef(ref.array, static_cast<size_t>(i)), command.elementClass);
        }
    }
    else
    {
        // An array of the right length is reused, so elements absent from the data keep their
        // values. A replacement carries over none of the old elements.
        if (ref.length != count || ref.array == nullptr)
            ref = {ScriptingArrayNew(command.elementClass, 0, static_cast<uintptr_t>(count)), count};
        for (int32_t i = 0; i < count; ++i)
        {
            const size_t index = static_cast<size_t>(i);
            if constexpr (K == ScriptFieldKind::String)
            {
                bool found = false;
                ScriptingString* read = ReadStringEntered(reader, "data", &found);
                ScriptingArraySetRef(ref.array, index, found ? read : ScriptingStringNew(""));
                // ReadStringEntered does its own entering, so no node is open here that would have
                // to be ended.
                continue;
            }
            Conversion conversion = nullptr;
            const int result = reader.BeginTransfer("data", typeName, &conversion, composite);
            if (result == ConvertingBinaryReader::kNotStored)
                continue;
            if constexpr (K == ScriptFieldKind::ObjectReference)
            {
                ScriptingArraySetRef(ref.array, index, result > 0 ? ReadEnteredReference(reader, command.elementClass) : nullptr);
            }
            else
            {
                constexpr size_t size = ScriptFieldKindByteSize(K);
                auto* element = static_cast<unsigned char*>(ScriptingArrayElementPtr(ref.array, index, size));
                // Elements stored in their own form follow one another: one block for all that are left.
                if (i == 0 && result == ConvertingBinaryReader::kFixedSize &&
                    ReadWholeValues(reader, K, *elementNode, element, static_cast<size_t>(count)))
                {
                    if constexpr (K == ScriptFieldKind::Bool)
                        NormalizeBools(element, static_cast<size_t>(count));
                    // The whole block was read through the first element's node, so one
                    // EndTransfer is due, and it must come before break skips the one at the end
                    // of the loop. The block read starts only at index 0 because it covers count
                    // elements: started at i, it would run i elements past the array.
                    reader.EndTransfer();
                    break;
                }
                if (result > 0)
                    ReadEnteredScriptStoredNode(reader, *elementNode, element);
                else if (conversion != nullptr)
                    conversion(element, reader);
                if constexpr (K == ScriptFieldKind::Bool)
                    NormalizeBools(element, 1);
            }
            reader.EndTransfer();
        }
    }
    // The array node lies inside the container, so it is closed first.
    reader.EndArrayTransfer();
    reader.EndTransfer();
}

void ReadNestedObject(const SerializationCommand& command, CommandExecutionState& state)
{
    // The field's object is made (when null) whether or not the data holds it.
    const ScriptFieldTarget inner = NestedObjectTarget(command, state.target);
    // The nested commands follow this one in the same list. They are taken off the cursor before
    // any return, since the outer loop would otherwise run them against the outer object.
    CommandCursor nested = TakeNestedBlock(command, *state.cursor);
    ConvertingBinaryReader& reader = ReaderOf(state);
    Conversion conversion = nullptr;
    const int result = EnterField(reader, command, ScriptingClassGetName(command.fieldClass), &conversion, true);
    if (result == ConvertingBinaryReader::kNotStored)
        return;
    // A node whose type does not fit is entered and left again without running the nested
    // commands, so the inner fields keep their values.
    if (result > 0)
        ExecuteCommands(nested, state.transfer, inner);
    reader.EndTransfer();
}

void ReadClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    ConvertingBinaryReader& reader = ReaderOf(state);
    // Taken before the array is looked for: the early return below must also leave the cursor past
    // the element commands.
    CommandCursor block = TakeNestedBlock(command, *state.cursor);
    int32_t count = 0;
    bool containerEntered = false;
    if (!EnterStoredArray(reader, command, command.elementClassName, count, containerEntered))
    {
        if (containerEntered)
            reader.EndTransfer();
        return;
    }
    ScriptArrayRef& ref = *state.array;
    ResizeClassArray(command, ref, count);
    for (int32_t i = 0; ref.array != nullptr && i < ref.length; ++i)
    {
        const int result = reader.BeginTransfer("data", command.elementClassName, nullptr, true);
        // The element target is not requested for an element that is not stored, so a null element
        // stays null and gets no object.
        if (result == ConvertingBinaryReader::kNotStored)
            continue;
        if (result > 0)
        {
            // ExecuteCommands leaves current at the end of the block, so it is rewound for each
            // element: with 3 commands and 2 elements, the same 3 commands run twice.
            block.current = block.begin;
            ExecuteCommands(block, state.transfer, ClassArrayElementTarget(command, ref, i));
        }
        reader.EndTransfer();
    }
    reader.EndArrayTransfer();
    reader.EndTransfer();
}

// Before-serialize callbacks are for writers: only the after-deserialize ones run.
void RunCallback(const SerializationCommand& command, CommandExecutionState& state)
{
    ExecuteSerializationCallback<true>(command, state);
}

// Fills the table from kind 1 upward and leaves slot 0 alone: for a count of 5 the sequence is 0
// to 3 and slots 1 to 4 are set. Handlers is therefore instantiated for every kind value from 1 to
// the count less one, and has to compile for each.
template <template <ScriptFieldKind> class Handlers, size_t... I>
void FillKindTable(SerializationCommandHandler (&table)[kScriptFieldKindCount], std::index_sequence<I...>)
{
    ((table[I + 1] = Handlers<static_cast<ScriptFieldKind>(I + 1)>::handler), ...);
}
// A function template cannot be passed as a template template argument, so this struct carries the
// function's address for FillKindTable.
template <ScriptFieldKind K>
struct ValueHandler
{
    static constexpr SerializationCommandHandler handler = &ReadValueField<K>;
};
template <ScriptFieldKind K>
struct ElementHandler
{
    static constexpr SerializationCommandHandler handler = &ReadArrayElements<K>;
};

ScriptFieldHandlerFamily MakeFamily()
{
    ScriptFieldHandlerFamily family;
    // TransferScriptFieldsWith looks up cached command lists by this key. The commands call their
    // handlers directly, so a list found under it must have been built from this family.
    family.key = kConvertingReaderCommands;
    FillKindTable<ValueHandler>(family.value, std::make_index_sequence<kScriptFieldKindCount - 1>{});
    FillKindTable<ElementHandler>(family.element, std::make_index_sequence<kScriptFieldKindCount - 1>{});
    family.nestedObject = &ReadNestedObject;
    family.arrayField = &ExecuteArrayField<true>;
    family.classArray = &ReadClassArray;
    family.callback = &RunCallback;
    return family;
}
} // namespace

const ScriptFieldHandlerFamily& GetConvertingReaderFieldHandlers()
{
    // Built on the first call; C++ guarantees that concurrent first calls initialize it once.
    static const ScriptFieldHandlerFamily s_Family = MakeFamily();
    return s_Family;
}

void TransferScriptFields(ConvertingBinaryReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    // Fields stored as the class lays them out now are read as a plain stream. Classes live as long
    // as the program: the class is the layout's identity.
    const auto build = [&](TypeTreeBuilder& builder) {
        // The inner call adds only the fields, so the root node that holds them is opened and
        // closed here.
        builder.BeginTransfer("Base", "", nullptr, kNoTransferMetaFlags);
        TransferScriptFields(builder, instance, klass, scriptCache);
        builder.EndTransfer();
    };
    const auto read = [&](auto& stream) {
        // The lambda is generic because the reader supplies the stream. The call for
        // SwappingStreamReader passes no script cache, hence the two forms.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(stream)>, SwappingStreamReader>)
            TransferScriptFields(stream, instance, klass);
        else
            TransferScriptFields(stream, instance, klass, scriptCache);
    };
    // Without a class there is no identity for the layout, so a null klass goes straight to the
    // commands. After a true result the fields have been read, and running the commands as well
    // would read them twice.
    if (klass != nullptr && transfer.ReadRemainingFieldsInOwnLayout(klass, build, read))
        return;
    TransferScriptFieldsWith(GetConvertingReaderFieldHandlers(), &transfer, instance, klass, scriptCache);
}
