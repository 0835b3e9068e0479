/*
 * Writes and reads script fields in binary streams through handlers instantiated for each field
 * kind, with the kind's branch chosen at compile time. The handlers are gathered into three
 * families of function pointers: for writing, for plain reading and for reading data in the other
 * byte order. Each TransferScriptFields overload passes its family and the stream, as an untyped
 * pointer, to TransferScriptFieldsWith; the handlers cast that pointer back, so family and stream
 * type must match. The stored data carries no field names here, so the read handlers must consume
 * exactly what the write handlers produce, padding included.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredForms.h"
#include "Runtime/Vortan/Serialization/ScriptReferenceFixups.h"

namespace
{
constexpr size_t kStoredReferenceBytes = 12; // file id, path id

// Bytes of 1- and 2-byte kinds are padded to 4 after a value or after an array's last element.
constexpr bool AlignsAfter(ScriptFieldKind kind)
{
    // Being constexpr, this lets the handlers drop the alignment call at compile time for wider
    // kinds.
    const int size = ScriptFieldKindByteSize(kind);
    return size == 1 || size == 2;
}

// T must be the type the field really has in memory, as nothing checks it. The result is a
// reference, so readers can assign through it.
template <class T>
T& FieldAt(const SerializationCommand& command, const CommandExecutionState& state)
{
    return *static_cast<T*>(state.target.FieldAddress(command));
}

// Matrix4x4 values are column-major in memory and stored row by row.
void WriteMatrix(StreamWriter& writer, const float* columnMajor)
{
    // Transposed into a local buffer and written as one run of 64 bytes. The float at memory index
    // 4, row 0 of column 1, goes to rows[1].
    float rows[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            rows[row * 4 + column] = columnMajor[column * 4 + row];
    writer.WriteDirect(rows, sizeof(rows));
}

template <class Reader>
constexpr bool kSwaps = std::is_same_v<Reader, SwappingStreamReader>;

// Values read as raw bytes in the other byte order are reversed leaf by leaf (a packed colour is not).
template <class Reader>
void ReverseIfSwapping(ScriptFieldKind kind, void* values, size_t count)
{
    // Must run after the bytes have been read. The node is dereferenced unchecked, so only kinds
    // that have a stored node may be passed; for a plain reader the body is empty.
    if constexpr (kSwaps<Reader>)
        ReverseScriptStoredValues(*ScriptValueStoredNode(kind), static_cast<unsigned char*>(values),
                                  ScriptFieldKindByteSize(kind), static_cast<int32_t>(count));
}

template <class Reader>
void ReadMatrix(Reader& reader, float* columnMajor)
{
    float rows[16];
    reader.ReadDirect(rows, sizeof(rows));
    // The bytes are reversed as 16 separate floats while still in the local buffer, so the
    // transposition below works on usable numbers.
    ReverseIfSwapping<Reader>(ScriptFieldKind::Float, rows, 16);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            columnMajor[column * 4 + row] = rows[row * 4 + column];
}

// Plain ASCII text is its own UTF-8: written straight from the managed characters.
bool WriteAsciiString(StreamWriter& writer, ScriptingString* string)
{
    // Bounds the stack buffer below. Longer text takes the UTF-8 conversion in WriteString, even
    // when it is plain ASCII.
    constexpr int32_t kDirectLimit = 256;
    // A null string counts as length 0 and is stored like an empty one, so the difference between
    // the two is lost on reading.
    const int32_t length = string != nullptr ? string->m_Length : 0;
    if (length > kDirectLimit)
        return false;
    char bytes[kDirectLimit];
    const char16_t* units = length != 0 ? &string->m_FirstChar : nullptr;
    for (int32_t i = 0; i < length; ++i)
    {
        // From 0x80 on, a character needs more than one byte in UTF-8, so the length would no
        // longer be the byte count.
        if (units[i] >= 0x80)
            return false;
        bytes[i] = static_cast<char>(units[i]);
    }
    // Nothing is written until every character has passed. A false return therefore leaves the
    // stream untouched, and the caller can still write the text the other way.
    writer.WriteUInt32(static_cast<uint32_t>(length));
    if (length != 0)
        writer.WriteDirect(bytes, static_cast<size_t>(length));
    return true;
}

void WriteString(StreamWriter& writer, ScriptingString* string)
{
    if (!WriteAsciiString(writer, string))
    {
        const core::string text = ScriptingStringToUtf8(string);
        TransferContainer(writer, text);
    }
    // Shared by both paths. Three characters after the 4-byte count make 7 bytes, padded to 8.
    writer.Align();
}

// Whether the managed string already holds this (ASCII) text, so reading the same data again keeps it.
bool HoldsAsciiText(ScriptingString* string, std::string_view text)
{
    // Compares UTF-16 units with UTF-8 bytes, which are equal in number for ASCII text; other text
    // is turned down in the loop.
    if (string == nullptr || static_cast<size_t>(string->m_Length) != text.size())
        return false;
    const char16_t* units = &string->m_FirstChar;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The first test also keeps a negative char from being widened and compared. Text outside
        // ASCII always answers false, so it yields a new managed string on each read.
        if (static_cast<unsigned char>(text[i]) >= 0x80 || units[i] != static_cast<char16_t>(text[i]))
            return false;
    }
    return true;
}

// An empty text gives an empty managed string, never null. Short texts are read onto the stack and
// compared with the string already held, so reading the same data again allocates nothing.
template <class Reader>
ScriptingString* ReadString(Reader& reader, ScriptingString* current)
{
    constexpr size_t kStackText = 256;
    size_t count = 0;
    // With a least size of 1 byte per character, the count is checked against the data before a
    // buffer is made for it.
    if (!ReadContainerCount(reader, 1, count))
        count = 0; // the reader is flagged; the field becomes empty
    if (count <= kStackText)
    {
        char text[kStackText];
        reader.ReadDirect(text, count);
        // The padding is consumed before the comparison, so the stream stands at the next field
        // whichever return is taken.
        reader.Align();
        const std::string_view view(text, count);
        if (HoldsAsciiText(current, view))
            return current;
        return ScriptingStringNewLen(text, static_cast<uint32_t>(count));
    }
    // Longer text needs a native buffer, but the managed string is still kept when it already
    // holds the same text.
    core::string text(count, '\0');
    reader.ReadDirect(text.data(), count);
    reader.Align();
    if (HoldsAsciiText(current, text))
        return current;
    return ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size()));
}

void WriteReference(StreamWriter& writer, ScriptingObject* object)
{
    // The transfer function takes the id by reference and serves both directions, hence the local
    // variable.
    int32_t instanceID = GetInstanceIDFromScriptingObject(object);
    TransferPPtrInstanceID(instanceID, writer);
}

// holder is the object that contains slot: the instance for a field, the array for an element.
template <class Reader>
void ReadReference(Reader& reader, ScriptingClass* expected, ScriptingObject* holder, ScriptingObject** slot)
{
    int32_t instanceID = 0;
    TransferPPtrInstanceID(instanceID, reader);
    ReadScriptReferenceInto(instanceID, expected, reader.GetFlags(), holder, slot);
}

// --- Writer ---------------------------------------------------------------------------------------

template <ScriptFieldKind K>
void WriteValueField(const SerializationCommand& command, CommandExecutionState& state)
{
    // Valid only because this handler is registered in the writer family alone; the pointer itself
    // carries no type.
    StreamWriter& writer = *static_cast<StreamWriter*>(state.transfer);
    if constexpr (K == ScriptFieldKind::String)
        WriteString(writer, FieldAt<ScriptingString*>(command, state));
    else if constexpr (K == ScriptFieldKind::ObjectReference)
        WriteReference(writer, FieldAt<ScriptingObject*>(command, state));
    else if constexpr (IsScriptWrapperKind(K))
    {
        // A copy of the field's slot: a null field writes the default value and stays null.
        typename ScriptWrapperKind<K>::Native value;
        ScriptingObject* wrapper = FieldAt<ScriptingObject*>(command, state);
        ManagedToNative(command.fieldClass, wrapper, value);
        // ReadValueField goes through the same Stored type, which keeps the two directions in
        // step.
        typename ScriptWrapperKind<K>::Stored{value}.Transfer(writer);
    }
    else if constexpr (K == ScriptFieldKind::Matrix4x4)
        WriteMatrix(writer, &FieldAt<float>(command, state));
    else if constexpr (K == ScriptFieldKind::Bool)
    {
        // Any non-zero byte in memory is stored as 1, so equal bools always give equal data.
        writer.WriteUInt8(FieldAt<uint8_t>(command, state) != 0 ? 1 : 0);
        writer.Align();
    }
    else
    {
        // For the remaining kinds the bytes in memory are the stored form and are copied as they
        // are.
        writer.WriteDirect(state.target.FieldAddress(command), ScriptFieldKindByteSize(K));
        if constexpr (AlignsAfter(K))
            writer.Align();
    }
}

template <ScriptFieldKind K>
void WriteArrayElements(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWriter& writer = *static_cast<StreamWriter*>(state.transfer);
    const ScriptArrayRef& ref = *state.array;
    // A negative length is written as a count of 0, like an empty array.
    const int32_t count = ref.length < 0 ? 0 : ref.length;
    writer.WriteUInt32(static_cast<uint32_t>(count));
    if constexpr (K == ScriptFieldKind::String)
    {
        for (int32_t i = 0; i < count; ++i)
            WriteString(writer, static_cast<ScriptingString*>(ScriptingArrayGetRef(ref.array, static_cast<size_t>(i))));
    }
    else if constexpr (K == ScriptFieldKind::ObjectReference)
    {
        for (int32_t i = 0; i < count; ++i)
            WriteReference(writer, ScriptingArrayGetRef(ref.array, static_cast<size_t>(i)));
    }
    else if constexpr (IsScriptWrapperKind(K))
    {
        auto values = MakeScriptFieldTempVector<typename ScriptWrapperKind<K>::Native>();
        // Converts the whole array to native values first, then stores them one after another.
        ManagedArrayToNative(values, ref, command.elementClass);
        for (auto& value : values)
            typename ScriptWrapperKind<K>::Stored{value}.Transfer(writer);
    }
    else if constexpr (K == ScriptFieldKind::Matrix4x4)
    {
        // The element size of 64 is 16 floats of 4 bytes each.
        for (int32_t i = 0; i < count; ++i)
            WriteMatrix(writer, static_cast<const float*>(ScriptingArrayElementPtr(ref.array, static_cast<size_t>(i), 64)));
    }
    else
    {
        constexpr size_t size = ScriptFieldKindByteSize(K);
        // An empty array has no first element whose address could be taken.
        if (count != 0)
        {
            if constexpr (K == ScriptFieldKind::Bool)
            {
                const auto* bytes = static_cast<const uint8_t*>(ScriptingArrayElementPtr(ref.array, 0, 1));
                for (int32_t i = 0; i < count; ++i)
                    writer.WriteUInt8(bytes[i] != 0 ? 1 : 0);
            }
            else
            {
                // Elements lie next to each other in memory, so one call writes them all.
                writer.WriteDirect(ScriptingArrayElementPtr(ref.array, 0, size), size * static_cast<size_t>(count));
            }
        }
        // Padding comes once after the last element, not after each: three bytes are followed by
        // one byte of padding. ReadArrayElements aligns at the same point.
        if constexpr (AlignsAfter(K))
            writer.Align();
    }
}

void WriteValueBlock(const SerializationCommand& command, CommandExecutionState& state)
{
    // Copies a run of adjacent fields in a single write, so every field in it must be stored just
    // as it lies in memory.
    static_cast<StreamWriter*>(state.transfer)->WriteDirect(state.target.FieldAddress(command),
                                                            static_cast<size_t>(command.blockBytes));
}

void WriteClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWriter& writer = *static_cast<StreamWriter*>(state.transfer);
    const int32_t count = state.array->length < 0 ? 0 : state.array->length;
    writer.WriteUInt32(static_cast<uint32_t>(count));
    // The false argument selects writing; ReadClassArray passes true to the same function.
    ExecuteClassArrayElements(command, state, false, count);
}

// --- Reader ---------------------------------------------------------------------------------------

template <class Reader, ScriptFieldKind K>
void ReadValueField(const SerializationCommand& command, CommandExecutionState& state)
{
    Reader& reader = *static_cast<Reader*>(state.transfer);
    if constexpr (K == ScriptFieldKind::String)
    {
        // Bound by reference because the current string is offered for reuse and the result is
        // stored back, which may be the same pointer.
        ScriptingString*& field = FieldAt<ScriptingString*>(command, state);
        field = ReadString(reader, field);
    }
    else if constexpr (K == ScriptFieldKind::ObjectReference)
        ReadReference(reader, command.fieldClass, state.target.base, &FieldAt<ScriptingObject*>(command, state));
    else if constexpr (IsScriptWrapperKind(K))
    {
        typename ScriptWrapperKind<K>::Native value;
        typename ScriptWrapperKind<K>::Stored{value}.Transfer(reader);
        ScriptingObject*& field = FieldAt<ScriptingObject*>(command, state);
        // The values are read into a native object first and then carried over to the managed one;
        // the slot is passed by reference.
        NativeToManaged(command.fieldClass, value, field);
        // Must follow the conversion, since the callback is given the object the field holds
        // afterwards.
        if constexpr (K == ScriptFieldKind::GUIStyle)
            CallInternalOnAfterDeserialize(field, command.fieldClass);
    }
    else if constexpr (K == ScriptFieldKind::Matrix4x4)
        ReadMatrix(reader, &FieldAt<float>(command, state));
    else if constexpr (K == ScriptFieldKind::Bool)
    {
        // Normalised to 0 or 1 here as well, so a stored byte of 5 becomes 1.
        FieldAt<uint8_t>(command, state) = reader.ReadUInt8() != 0 ? 1 : 0;
        reader.Align();
    }
    else
    {
        reader.ReadDirect(state.target.FieldAddress(command), ScriptFieldKindByteSize(K));
        // Reversed in place in the field, leaf by leaf for the structs; the count is 1 as there is
        // a single value.
        ReverseIfSwapping<Reader>(K, state.target.FieldAddress(command), 1);
        if constexpr (AlignsAfter(K))
            reader.Align();
    }
}

// The least bytes one stored element takes, for checking a count before anything is allocated.
constexpr size_t LeastStoredBytes(ScriptFieldKind kind)
{
    // An empty string still stores its 4-byte count.
    if (kind == ScriptFieldKind::String)
        return sizeof(int32_t);
    if (kind == ScriptFieldKind::ObjectReference)
        return kStoredReferenceBytes;
    if (kind == ScriptFieldKind::AnimationCurve)
        return kStoredAnimationCurveLeastBytes;
    if (kind == ScriptFieldKind::Gradient)
        return kStoredGradientLeastBytes;
    if (kind == ScriptFieldKind::RectOffset)
        return kStoredRectOffsetBytes;
    if (kind == ScriptFieldKind::GUIStyle)
        return kStoredGUIStyleLeastBytes;
    // For the other kinds the size in memory equals the stored size. With 100 bytes left, a count
    // of 2 matrices is refused, as they need 2 * 64 = 128.
    return static_cast<size_t>(ScriptFieldKindByteSize(kind));
}

// The array the elements are read into: the field's own when its length is count, else a new one. A
// count the data cannot hold flags the reader and leaves the field an empty array.
template <class Reader>
bool PrepareReadArray(const SerializationCommand& command, Reader& reader, ScriptArrayRef& ref,
                      size_t leastElementBytes, int32_t& count)
{
    size_t stored = 0;
    const bool valid = ReadContainerCount(reader, leastElementBytes, stored);
    count = valid ? static_cast<int32_t>(stored) : 0;
    // Keeping an array of the right length also keeps its elements, which lets ReadString reuse
    // the strings in it. A new array is placed in ref, not in the field itself.
    if (ref.length != count || ref.array == nullptr)
        ref = {ScriptingArrayNew(command.elementClass, 0, static_cast<uintptr_t>(count)), count};
    // False only for a refused count. A valid count of 0 gives true, so the caller still goes on
    // to its alignment step.
    return valid;
}

template <class Reader, ScriptFieldKind K>
void ReadArrayElements(const SerializationCommand& command, CommandExecutionState& state)
{
    Reader& reader = *static_cast<Reader*>(state.transfer);
    ScriptArrayRef& ref = *state.array;
    int32_t count = 0;
    // After a refused count no element data is read; ref already holds an array of length 0.
    if (!PrepareReadArray(command, reader, ref, LeastStoredBytes(K), count))
        return;
    if constexpr (K == ScriptFieldKind::String)
    {
        // Each element's present string is passed in, so unchanged text keeps the same object.
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetRef(ref.array, static_cast<size_t>(i),
                                 ReadString(reader, static_cast<ScriptingString*>(
                                                        ScriptingArrayGetRef(ref.array, static_cast<size_t>(i)))));
    }
    else if constexpr (K == ScriptFieldKind::ObjectReference)
    {
        // The array is the holder here, because the slots lie inside it and not in the script
        // instance.
        for (int32_t i = 0; i < count; ++i)
            ReadReference(reader, command.elementClass, ref.array,
                          ScriptingArrayElementRefPtr(ref.array, static_cast<size_t>(i)));
    }
    else if constexpr (IsScriptWrapperKind(K))
    {
        auto values = MakeScriptFieldTempVector<typename ScriptWrapperKind<K>::Native>();
        // Sized up front so that every stored element is read into its native value before any
        // managed object is touched.
        values.resize(static_cast<size_t>(count));
        for (auto& value : values)
            typename ScriptWrapperKind<K>::Stored{value}.Transfer(reader);
        NativeArrayToManaged(values, ref, command.elementClass);
        if constexpr (K == ScriptFieldKind::GUIStyle)
        {
            // Runs in a second pass, once all elements have been converted, and fetches each
            // object from the array as it is then.
            for (int32_t i = 0; i < ref.length; ++i)
                CallInternalOnAfterDeserialize(ScriptingArrayGetRef(ref.array, static_cast<size_t>(i)), command.elementClass);
        }
    }
    else if constexpr (K == ScriptFieldKind::Matrix4x4)
    {
        for (int32_t i = 0; i < count; ++i)
            ReadMatrix(reader, static_cast<float*>(ScriptingArrayElementPtr(ref.array, static_cast<size_t>(i), 64)));
    }
    else
    {
        constexpr size_t size = ScriptFieldKindByteSize(K);
        if (count != 0)
        {
            void* elements = ScriptingArrayElementPtr(ref.array, 0, size);
            reader.ReadDirect(elements, size * static_cast<size_t>(count));
            // Has to come after the block read, when the raw bytes are in the array.
            ReverseIfSwapping<Reader>(K, elements, static_cast<size_t>(count));
            if constexpr (K == ScriptFieldKind::Bool)
            {
                // Bools are read as one block and then brought to 0 or 1 in place, as the single
                // field does it.
                auto* bytes = static_cast<uint8_t*>(elements);
                for (int32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        // Stands outside the test for elements, like its counterpart in the writer, so both sides
        // align for empty arrays too.
        if constexpr (AlignsAfter(K))
            reader.Align();
    }
}

void ReadValueBlock(const SerializationCommand& command, CommandExecutionState& state)
{
    // Casts to the plain reader without a template parameter, since only that reader's family
    // registers this handler.
    static_cast<StreamReader*>(state.transfer)->ReadDirect(state.target.FieldAddress(command),
                                                           static_cast<size_t>(command.blockBytes));
}

template <class Reader>
void ReadClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    Reader& reader = *static_cast<Reader*>(state.transfer);
    size_t stored = 0;
    // Every element is taken to need at least one stored byte, so a count the data cannot hold is refused.
    const int32_t count = ReadContainerCount(reader, 1, stored) ? static_cast<int32_t>(stored) : 0;
    // A refused count goes on as 0, so the array takes the same path as one stored empty.
    ExecuteClassArrayElements(command, state, true, count);
}

// The fold assigns one entry per index, shifted by one: index 0 fills table[1] with the handler of
// the kind whose value is 1. Entry 0 is not assigned. A kind's numeric value is its table index,
// so the kinds must run without gaps up to kScriptFieldKindCount - 1.
template <template <ScriptFieldKind> class Handlers, size_t... I>
void FillKindTable(SerializationCommandHandler (&table)[kScriptFieldKindCount], std::index_sequence<I...>)
{
    ((table[I + 1] = Handlers<static_cast<ScriptFieldKind>(I + 1)>::handler), ...);
}

// A function template cannot be passed as a template template argument, so this struct carries the
// handler's address to FillKindTable.
template <ScriptFieldKind K>
struct WriterValue
{
    static constexpr SerializationCommandHandler handler = &WriteValueField<K>;
};
template <ScriptFieldKind K>
struct WriterElement
{
    static constexpr SerializationCommandHandler handler = &WriteArrayElements<K>;
};
// Fixes the reader type first, which leaves the inner templates with the kind as their only
// parameter, the form FillKindTable expects.
template <class Reader>
struct ReaderHandlers
{
    template <ScriptFieldKind K>
    struct Value
    {
        static constexpr SerializationCommandHandler handler = &ReadValueField<Reader, K>;
    };
    template <ScriptFieldKind K>
    struct Element
    {
        static constexpr SerializationCommandHandler handler = &ReadArrayElements<Reader, K>;
    };
};

using ValueKinds = std::make_index_sequence<kScriptFieldKindCount - 1>;

ScriptFieldHandlerFamily MakeWriterFamily()
{
    ScriptFieldHandlerFamily family;
    family.key = kStreamWriterCommands;
    FillKindTable<WriterValue>(family.value, ValueKinds{});
    FillKindTable<WriterElement>(family.element, ValueKinds{});
    // Nested objects use the same function in every family, while array fields and callbacks take
    // a bool that is false for writing and true for reading.
    family.nestedObject = &ExecuteNestedObject;
    family.arrayField = &ExecuteArrayField<false>;
    family.classArray = &WriteClassArray;
    family.valueBlock = &WriteValueBlock;
    family.callback = &ExecuteSerializationCallback<false>;
    return family;
}

template <class Reader>
ScriptFieldHandlerFamily MakeReaderFamily()
{
    ScriptFieldHandlerFamily family;
    // Each reader type has a key of its own, because its handlers cast the stream to a different
    // class.
    family.key = kSwaps<Reader> ? kSwappingReaderCommands : kStreamReaderCommands;
    FillKindTable<ReaderHandlers<Reader>::template Value>(family.value, ValueKinds{});
    FillKindTable<ReaderHandlers<Reader>::template Element>(family.element, ValueKinds{});
    family.nestedObject = &ExecuteNestedObject;
    family.arrayField = &ExecuteArrayField<true>;
    family.classArray = &ReadClassArray<Reader>;
    // Blocks of adjacent fields are moved as they lie in memory, which swapped values do not.
    if constexpr (!kSwaps<Reader>)
        family.valueBlock = &ReadValueBlock;
    family.callback = &ExecuteSerializationCallback<true>;
    return family;
}
} // namespace

const ScriptFieldHandlerFamily& GetStreamWriterFieldHandlers()
{
    // Built once, on the first call, and the language makes that initialisation thread-safe. The
    // reference returned stays valid afterwards.
    static const ScriptFieldHandlerFamily s_Family = MakeWriterFamily();
    return s_Family;
}

const ScriptFieldHandlerFamily& GetStreamReaderFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeReaderFamily<StreamReader>();
    return s_Family;
}

const ScriptFieldHandlerFamily& GetSwappingReaderFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeReaderFamily<SwappingStreamReader>();
    return s_Family;
}

void TransferScriptFields(StreamWriter& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    // Overload resolution ties the stream's type to its family here, the last point where the type
    // is known before the pointer becomes untyped.
    TransferScriptFieldsWith(GetStreamWriterFieldHandlers(), &transfer, instance, klass, scriptCache);
}

void TransferScriptFields(StreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    TransferScriptFieldsWith(GetStreamReaderFieldHandlers(), &transfer, instance, klass, scriptCache);
}

void TransferScriptFields(SwappingStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass)
{
    // Swapped data is rare: its list is built for the transfer and freed after it.
    TransferScriptFieldsWith(GetSwappingReaderFieldHandlers(), &transfer, instance, klass, nullptr);
}
