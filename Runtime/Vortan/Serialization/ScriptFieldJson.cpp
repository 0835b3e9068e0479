/*
 * Turns the commands of a class's field list into JSON member reads and writes, with one set of
 * handler templates instantiated for the reader and once more for the writer. A registered builder
 * makes each class's list from a handler family and files it in the cache under that family's key.
 * TransferScriptFields then runs such a list, and each handler casts the untyped transfer pointer
 * back to its own back-end, so list, family and back-end must belong together. Nested classes and
 * class arrays re-enter ExecuteCommands from inside the back-end's Transfer call, on a block of
 * commands cut from the running cursor.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/BitField.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredNames.h"

namespace
{
// The engine type a value kind is moved as; its bytes are those of the managed value.
template <ScriptFieldKind K>
struct NativeValue;
// FieldAt views managed memory as this type and array elements are copied as raw bytes, so a size
// mismatch would touch neighbouring fields; the assertion stops the build instead. It compares
// sizes only, so member order has to be kept equal by hand.
#define TAVIX_NATIVE_VALUE(Kind, Type)                                                                           \
    template <>                                                                                                  \
    struct NativeValue<ScriptFieldKind::Kind>                                                                    \
    {                                                                                                            \
        using type = Type;                                                                                       \
        static_assert(sizeof(Type) == ScriptFieldKindByteSize(ScriptFieldKind::Kind), "layouts differ");         \
    };
// Bool travels as a byte and not as a C++ bool, so a value other than 0 or 1 can be held until the
// reader normalises it.
TAVIX_NATIVE_VALUE(Bool, uint8_t)
TAVIX_NATIVE_VALUE(Char, uint16_t)
TAVIX_NATIVE_VALUE(SInt8, int8_t)
TAVIX_NATIVE_VALUE(UInt8, uint8_t)
TAVIX_NATIVE_VALUE(SInt16, int16_t)
TAVIX_NATIVE_VALUE(UInt16, uint16_t)
TAVIX_NATIVE_VALUE(SInt32, int32_t)
TAVIX_NATIVE_VALUE(UInt32, uint32_t)
TAVIX_NATIVE_VALUE(SInt64, int64_t)
TAVIX_NATIVE_VALUE(UInt64, uint64_t)
TAVIX_NATIVE_VALUE(Float, float)
TAVIX_NATIVE_VALUE(Double, double)
TAVIX_NATIVE_VALUE(Vector3, Vector3f)
TAVIX_NATIVE_VALUE(Vector2, Vector2f)
TAVIX_NATIVE_VALUE(Vector4, Vector4f)
TAVIX_NATIVE_VALUE(Rect, Rectf)
TAVIX_NATIVE_VALUE(Quaternion, Quaternionf)
TAVIX_NATIVE_VALUE(Matrix4x4, Matrix4x4f)
TAVIX_NATIVE_VALUE(Bounds, AABB)
TAVIX_NATIVE_VALUE(Color, ColorRGBAf)
TAVIX_NATIVE_VALUE(Color32, ColorRGBA32)
TAVIX_NATIVE_VALUE(LayerMask, BitField)
#undef TAVIX_NATIVE_VALUE

// A nested class or struct as a JSON object: its block runs against its target, inside the member.
struct ScriptFieldBlock
{
    CommandCursor block;
    ScriptFieldTarget target;

    static const char* GetTypeString() { return "Generic Type"; }
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        // Running the block advances current, so it is rewound first; a second Transfer of the
        // same object then starts at the first command again.
        block.current = block.begin;
        ExecuteCommands(block, &transfer, target);
    }
};

// An element of a class array, found (and made when null) when it is transferred.
struct ScriptClassArrayElement
{
    // The three pointers lead to objects owned by the running JsonClassArray call and its caller,
    // so an element must not be kept beyond that call.
    const SerializationCommand* command = nullptr;
    const CommandCursor* block = nullptr;
    // Points at the shared ref and not at the managed array, so an element sees the array that a
    // resize has put there.
    const ScriptArrayRef* array = nullptr;
    int32_t index = 0;

    static const char* GetTypeString() { return "Generic Type"; }
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        // Each element runs on its own copy of the cursor. Advancing the shared one would leave
        // the second element with no commands to run.
        CommandCursor cursor = *block;
        ExecuteCommands(cursor, &transfer, ClassArrayElementTarget(*command, *array, index));
    }
};

// A class array as the JSON back-ends' arrays see it: the reader resizes it (a new managed array when the
// length differs), both walk its elements.
class ScriptClassArray
{
public:
    using value_type = ScriptClassArrayElement;

    // A null array (length -1) shows up as zero elements. The three arguments are kept by
    // reference and must outlive this object.
    ScriptClassArray(const SerializationCommand& command, const CommandCursor& block, ScriptArrayRef& ref)
        : m_Command(command), m_Block(block), m_Ref(ref)
    {
        Refresh();
    }
    size_t size() const { return m_Elements.size(); }
    void clear() { resize(0); }
    // Changes the managed array first and then rebuilds the element list from the new length.
    // References and iterators taken earlier must not be used after this, since the list's storage
    // may move.
    void resize(size_t count)
    {
        ResizeClassArray(m_Command, m_Ref, static_cast<int32_t>(count));
        Refresh();
    }
    ScriptClassArrayElement& operator[](size_t index) { return m_Elements[index]; }
    ScriptClassArrayElement* begin() { return m_Elements.begin(); }
    ScriptClassArrayElement* end() { return m_Elements.end(); }

private:
    void Refresh()
    {
        // Both tests are needed before the cast below: a length of -1 turned into size_t would be
        // a huge count.
        const int32_t length = m_Ref.array != nullptr && m_Ref.length > 0 ? m_Ref.length : 0;
        // The new entries hold no valid pointers until the loop has assigned them, so the loop has
        // to cover the full length.
        m_Elements.resize_uninitialized(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i)
            m_Elements[static_cast<size_t>(i)] = {&m_Command, &m_Block, &m_Ref, i};
    }

    const SerializationCommand& m_Command;
    const CommandCursor& m_Block;
    ScriptArrayRef& m_Ref;
    dynamic_array<ScriptClassArrayElement> m_Elements{MemoryLabel::TempAlloc};
};
} // namespace

// ScriptClassArray has no Transfer method, so the back-ends have to take it through their array
// path, which this trait selects. The specialisation sits outside the unnamed namespace because it
// must be in a scope enclosing the primary template.
template <>
struct IsJsonArray<ScriptClassArray> : std::true_type
{
};

namespace
{
// The name a reader finds the field under: its own, or the first former name the JSON object holds.
template <class Backend>
const char* StoredNameIn(const SerializationCommand& command, Backend& transfer)
{
    // Writing uses the current name alone, so data saved under a former name moves to the new one
    // the next time it is written.
    if constexpr (!Backend::kIsReading)
        return command.name;
    else
    {
        if (command.name == nullptr)
            return nullptr;
        const char* stored = command.name;
        // With a field renamed from "speed" to "velocity" and JSON that holds only "speed", the
        // result is "speed". If no name matches, the field's own name is returned, and the
        // transfer that follows reports the member as not found.
        ForEachStoredName(command, [&](const char* name) {
            if (transfer.GetMember(name) == nullptr)
                return false;
            stored = name;
            return true;
        });
        return stored;
    }
}

// T must be the type the command's kind stands for; nothing checks it here. The address works for
// inline structs too: with a command offset of 24 and a valueOffset of 32, the field lies 24 + 32
// - 16 = 40 bytes into base.
template <class T>
T& FieldAt(const SerializationCommand& command, const CommandExecutionState& state)
{
    return *static_cast<T*>(state.target.FieldAddress(command));
}

// Strings, references and wrapper kinds pass through a native temporary, as the field holds only a
// pointer to a managed object. The remaining kinds are moved directly in the field's memory.
template <class Backend, ScriptFieldKind K>
void JsonValueField(const SerializationCommand& command, CommandExecutionState& state)
{
    Backend& transfer = *static_cast<Backend*>(state.transfer);
    if constexpr (K == ScriptFieldKind::String)
    {
        if constexpr (Backend::kIsReading)
        {
            core::string text;
            transfer.Transfer(text, StoredNameIn(command, transfer), command.metaFlags);
            // An absent member and an empty string both leave text empty; only this test tells
            // them apart, so that the absent one does not overwrite the field.
            if (transfer.LastMemberFound())
                FieldAt<ScriptingString*>(command, state) =
                    ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size()));
        }
        else
        {
            core::string text = ScriptingStringToUtf8(FieldAt<ScriptingString*>(command, state));
            transfer.Transfer(text, StoredNameIn(command, transfer), command.metaFlags);
        }
    }
    else if constexpr (K == ScriptFieldKind::ObjectReference)
    {
        if constexpr (Backend::kIsReading)
        {
            PPtr<Object> reference;
            transfer.Transfer(reference, StoredNameIn(command, transfer), command.metaFlags);
            // Without the test, a missing member would replace the field with whatever the default
            // reference resolves to.
            if (transfer.LastMemberFound())
                FieldAt<ScriptingObject*>(command, state) =
                    ScriptingObjectFromInstanceID(reference.GetInstanceID(), command.fieldClass, transfer.GetFlags());
        }
        else
        {
            PPtr<Object> reference(GetInstanceIDFromScriptingObject(FieldAt<ScriptingObject*>(command, state)));
            transfer.Transfer(reference, StoredNameIn(command, transfer), command.metaFlags);
        }
    }
    else if constexpr (IsScriptWrapperKind(K))
    {
        // Read into the type's defaults: members absent from the JSON object take them.
        typename ScriptWrapperKind<K>::Native value;
        if constexpr (Backend::kIsReading)
        {
            transfer.Transfer(value, StoredNameIn(command, transfer), command.metaFlags);
            // Has to come before the conversion, which would otherwise write the type's defaults
            // over the existing object.
            if (!transfer.LastMemberFound())
                return;
            // Bound by reference, so an object the conversion stores reaches the field and is also
            // the one the callback below receives.
            ScriptingObject*& field = FieldAt<ScriptingObject*>(command, state);
            NativeToManaged(command.fieldClass, value, field);
            if constexpr (K == ScriptFieldKind::GUIStyle)
                CallInternalOnAfterDeserialize(field, command.fieldClass);
        }
        else
        {
            // The pointer is copied to a local, so a change to it during conversion cannot reach
            // the field.
            ScriptingObject* wrapper = FieldAt<ScriptingObject*>(command, state); // a null field stays null
            ManagedToNative(command.fieldClass, wrapper, value);
            transfer.Transfer(value, StoredNameIn(command, transfer), command.metaFlags);
        }
    }
    else
    {
        using Native = typename NativeValue<K>::type;
        Native& value = FieldAt<Native>(command, state);
        transfer.Transfer(value, StoredNameIn(command, transfer), command.metaFlags);
        // The byte was read straight into the field, so it is normalised there: a 2 becomes 1, the
        // form managed code expects of a bool.
        if constexpr (Backend::kIsReading && K == ScriptFieldKind::Bool)
            value = value != 0 ? 1 : 0;
    }
}

// Works on the ref that the array-field handler passes in. When reading, the result goes back by
// changing that ref, which the caller then stores into the field, so a new array must be assigned
// to it and not to a local.
template <class Backend, ScriptFieldKind K>
void JsonArrayElements(const SerializationCommand& command, CommandExecutionState& state)
{
    Backend& transfer = *static_cast<Backend*>(state.transfer);
    ScriptArrayRef& ref = *state.array;
    // Maps the "no array" length of -1 to 0 before the conversion to an unsigned type.
    const size_t length = ref.length > 0 ? static_cast<size_t>(ref.length) : 0;
    if constexpr (IsScriptWrapperKind(K))
    {
        auto values = MakeScriptFieldTempVector<typename ScriptWrapperKind<K>::Native>();
        if constexpr (!Backend::kIsReading)
            ManagedArrayToNative(values, ref, command.elementClass);
        transfer.Transfer(values, StoredNameIn(command, transfer), command.metaFlags);
        if constexpr (Backend::kIsReading)
        {
            if (!transfer.LastMemberFound())
                return; // a missing member leaves the field as it was
            NativeArrayToManaged(values, ref, command.elementClass);
            if constexpr (K == ScriptFieldKind::GUIStyle)
            {
                // Runs after the conversion, because ref may by then hold a different array and
                // the styles must already have their values.
                for (int32_t i = 0; i < ref.length; ++i)
                    CallInternalOnAfterDeserialize(ScriptingArrayGetRef(ref.array, static_cast<size_t>(i)),
                                                   command.elementClass);
            }
        }
    }
    else if constexpr (K == ScriptFieldKind::String || K == ScriptFieldKind::ObjectReference)
    {
        using Native = std::conditional_t<K == ScriptFieldKind::String, core::string, PPtr<Object>>;
        std::vector<Native, LabelAllocator<Native>> values{LabelAllocator<Native>(MemoryLabel::TempAlloc)};
        if constexpr (!Backend::kIsReading)
        {
            // Only the writer sizes the vector up front; when reading, it starts empty and the
            // back-end fills it.
            values.resize(length);
            for (size_t i = 0; i < length; ++i)
            {
                ScriptingObject* element = ScriptingArrayGetRef(ref.array, i);
                if constexpr (K == ScriptFieldKind::String)
                    values[i] = ScriptingStringToUtf8(static_cast<ScriptingString*>(element));
                else
                    values[i] = PPtr<Object>(GetInstanceIDFromScriptingObject(element));
            }
        }
        transfer.Transfer(values, StoredNameIn(command, transfer), command.metaFlags);
        if constexpr (Backend::kIsReading)
        {
            if (!transfer.LastMemberFound())
                return; // a missing member leaves the field as it was
            const int32_t count = static_cast<int32_t>(values.size());
            // An array of matching length is reused, so other holders of it see the new elements.
            // Reading 3 items into an array of 3 overwrites it, while reading 5 makes a new array.
            // The null test covers a ref whose length is 0 but which has no array.
            if (ref.length != count || ref.array == nullptr)
                ref = {ScriptingArrayNew(command.elementClass, 0, static_cast<uintptr_t>(count)), count};
            for (int32_t i = 0; i < count; ++i)
            {
                ScriptingObject* element;
                if constexpr (K == ScriptFieldKind::String)
                    element = ScriptingStringNewLen(values[i].data(), static_cast<uint32_t>(values[i].size()));
                else
                    element = ScriptingObjectFromInstanceID(values[i].GetInstanceID(), command.elementClass,
                                                            transfer.GetFlags());
                // Elements are set one at a time because each is a managed reference made from its
                // native value; the byte copy used for plain values below would not do.
                ScriptingArraySetRef(ref.array, static_cast<size_t>(i), element);
            }
        }
    }
    else
    {
        using Native = typename NativeValue<K>::type;
        if constexpr (Backend::kIsReading)
        {
            // Read into a native buffer first, since the number of elements, and so whether the
            // managed array can be reused, is known only afterwards.
            dynamic_array<Native> values(MemoryLabel::TempAlloc);
            transfer.Transfer(values, StoredNameIn(command, transfer), command.metaFlags);
            // Found or not, the field holds what was read: a missing member or null makes it empty.
            const int32_t count = static_cast<int32_t>(values.size());
            if (ref.length != count || ref.array == nullptr)
                ref = {ScriptingArrayNew(command.elementClass, 0, static_cast<uintptr_t>(count)), count};
            // memcpy needs valid pointers even for zero bytes, and an empty buffer may have none,
            // so an empty result skips the copy.
            if (count != 0)
                std::memcpy(ScriptingArrayElementPtr(ref.array, 0, sizeof(Native)), values.data(),
                            sizeof(Native) * static_cast<size_t>(count));
            // The copy brings over raw bytes, so they are normalised as for a single field: 0, 2,
            // 255 become 0, 1, 1.
            if constexpr (K == ScriptFieldKind::Bool)
            {
                auto* bytes = static_cast<uint8_t*>(ScriptingArrayElementPtr(ref.array, 0, 1));
                for (int32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
        {
            // The managed storage viewed in place.
            dynamic_array<Native> view(length != 0 ? static_cast<Native*>(ScriptingArrayElementPtr(ref.array, 0, sizeof(Native)))
                                                   : nullptr,
                                       length, MemoryLabel::TempAlloc);
            transfer.Transfer(view, StoredNameIn(command, transfer), command.metaFlags);
        }
    }
}

template <class Backend>
void JsonNestedObject(const SerializationCommand& command, CommandExecutionState& state)
{
    Backend& transfer = *static_cast<Backend*>(state.transfer);
    // The block is taken whether or not the JSON holds the member, since that moves the running
    // cursor past the nested commands; left in place, they would run against the outer target. The
    // target is resolved before the transfer, so a null class field gets its object when writing
    // as well as when reading.
    ScriptFieldBlock block{TakeNestedBlock(command, *state.cursor), NestedObjectTarget(command, state.target)};
    transfer.Transfer(block, StoredNameIn(command, transfer), command.metaFlags);
}

template <class Backend>
void JsonClassArray(const SerializationCommand& command, CommandExecutionState& state)
{
    Backend& transfer = *static_cast<Backend*>(state.transfer);
    // Taken before anything else, so the outer list continues after the element commands even when
    // the array is null or empty.
    const CommandCursor block = TakeNestedBlock(command, *state.cursor);
    ScriptArrayRef& ref = *state.array;
    if constexpr (Backend::kIsReading)
    {
        // Remembered now because the transfer may resize the array through elements. If a null
        // field has no member in the JSON and ref ends up with length 0, the -1 put back below
        // marks it as "no array" again.
        const int32_t before = ref.length;
        ScriptClassArray elements(command, block, ref);
        transfer.Transfer(elements, StoredNameIn(command, transfer), command.metaFlags);
        if (!transfer.LastMemberFound() && before == -1)
            ref.length = -1; // nothing read: the field stays as it was
    }
    else
    {
        // Writing can also change managed data: an element that is null gets a new object when its
        // turn comes.
        ScriptClassArray elements(command, block, ref);
        transfer.Transfer(elements, StoredNameIn(command, transfer), command.metaFlags);
    }
}

template <class Backend, template <class, ScriptFieldKind> class Handler, size_t... I>
void FillKindTable(SerializationCommandHandler (&table)[kScriptFieldKindCount], std::index_sequence<I...>)
{
    ((table[I + 1] = &Handler<Backend, static_cast<ScriptFieldKind>(I + 1)>::Run), ...);
}

// A function template cannot be passed as a template template argument, so the handler is wrapped
// in a class template with a static Run.
template <class Backend, ScriptFieldKind K>
struct ValueHandler
{
    static void Run(const SerializationCommand& command, CommandExecutionState& state)
    {
        JsonValueField<Backend, K>(command, state);
    }
};
template <class Backend, ScriptFieldKind K>
struct ElementHandler
{
    static void Run(const SerializationCommand& command, CommandExecutionState& state)
    {
        JsonArrayElements<Backend, K>(command, state);
    }
};

template <class Backend>
ScriptFieldHandlerFamily MakeJsonFamily(SerializationCommandKey key)
{
    ScriptFieldHandlerFamily family;
    family.key = key;
    using Kinds = std::make_index_sequence<kScriptFieldKindCount - 1>;
    FillKindTable<Backend, ValueHandler>(family.value, Kinds{});
    FillKindTable<Backend, ElementHandler>(family.element, Kinds{});
    family.nestedObject = &JsonNestedObject<Backend>;
    // The shared array handler fetches the managed array and stores it back after reading; the
    // element and class-array handlers in this family only see the ref it prepares.
    family.arrayField = &ExecuteArrayField<Backend::kIsReading>;
    family.classArray = &JsonClassArray<Backend>;
    family.callback = &ExecuteSerializationCallback<Backend::kIsReading>;
    return family;
}

// The depth-warning flag goes in and comes back out, so a warning given while building one list is
// known to the next builder that gets the same flag. It only ever changes from false to true.
void BuildJsonCommands(const ScriptFieldHandlerFamily& family, ScriptingClass* klass, SerializationCache* cache,
                       bool* depthWarningGiven)
{
    SerializationCommandList list;
    list.depthWarningGiven = *depthWarningGiven;
    BuildCommandList(family, klass, list);
    *depthWarningGiven = *depthWarningGiven || list.depthWarningGiven;
    // The list is given away here, so anything still needed from it has to be read before this
    // line.
    cache->Add(family.key, std::move(list));
}

// The registry takes plain function pointers with no room for a family argument, so each direction
// has a function that supplies its own.
void BuildJsonReadCommands(ScriptingClass* klass, SerializationCache* cache, bool* depthWarningGiven)
{
    BuildJsonCommands(GetJsonReaderFieldHandlers(), klass, cache, depthWarningGiven);
}

void BuildJsonWriteCommands(ScriptingClass* klass, SerializationCache* cache, bool* depthWarningGiven)
{
    BuildJsonCommands(GetJsonWriterFieldHandlers(), klass, cache, depthWarningGiven);
}
} // namespace

// The family is built on the first call, and later calls return the same object, so references and
// handler addresses taken from it stay valid for comparison and reuse.
const ScriptFieldHandlerFamily& GetJsonWriterFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeJsonFamily<JsonTransferWriter>(kJsonWriterCommands);
    return s_Family;
}

const ScriptFieldHandlerFamily& GetJsonReaderFieldHandlers()
{
    static const ScriptFieldHandlerFamily s_Family = MakeJsonFamily<JsonTransferReader>(kJsonReaderCommands);
    return s_Family;
}

void RegisterJsonScriptFieldBuilders()
{
    RegisterSerializationCacheBuilder(&BuildJsonReadCommands);
    RegisterSerializationCacheBuilder(&BuildJsonWriteCommands);
}

// Must pass the same two function pointers that were registered; a builder added to one function
// has to be added to the other.
void UnregisterJsonScriptFieldBuilders()
{
    UnregisterSerializationCacheBuilder(&BuildJsonReadCommands);
    UnregisterSerializationCacheBuilder(&BuildJsonWriteCommands);
}

// The transfer loses its type here and each handler casts it back without a check, so the family
// passed must be the one made for this exact back-end class.
void TransferScriptFields(JsonTransferWriter& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    TransferScriptFieldsWith(GetJsonWriterFieldHandlers(), &transfer, instance, klass, scriptCache);
}

void TransferScriptFields(JsonTransferReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache)
{
    TransferScriptFieldsWith(GetJsonReaderFieldHandlers(), &transfer, instance, klass, scriptCache);
}
