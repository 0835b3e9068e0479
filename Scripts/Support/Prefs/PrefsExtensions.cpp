/*
 * Stores bools, vectors, colours and typed lists in the engine's PlayerPrefs, which takes ints and
 * text here. A numeric or bool list becomes a byte array led by a kind byte and is saved as
 * Base64, while a string list puts only its lengths in Base64 and appends the characters. Writes
 * run from a public method through an emitter for each element to StoreBytes; reads run back
 * through HasKey, size and kind checks to an appender. Both directions share the static cursor,
 * scratch bytes and order shifts, so ResetCursor must come before the first packed or unpacked
 * value and one conversion must end before the next begins.
 */
#include "Scripts/Support/Prefs/PrefsExtensions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanBase64.h"
#include "Platform/ScriptRuntime/VortanManagedException.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Support/Prefs/PrefsTexts.h"
#include "Scripts/Support/ScriptImage.h"

// The numeric value of a kind is written as the first byte of stored lists, so renumbering the
// kinds would make values already saved fail the kind check or pass as another kind.
VORTAN_ENUM_BEGIN(Support::StoredKind, Support::kImage, Support::kNamespace, "StoredKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Floats);
    VORTAN_ENUM_VALUE(Ints);
    VORTAN_ENUM_VALUE(Bools);
    VORTAN_ENUM_VALUE(Strings);
    VORTAN_ENUM_VALUE(Vector2s);
    VORTAN_ENUM_VALUE(Vector3s);
    VORTAN_ENUM_VALUE(Quaternions);
    VORTAN_ENUM_VALUE(Colours);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Support::PrefsExtensions, Support::kImage, Support::kNamespace, "PrefsExtensions", kVortanTypeAttrPublic)
    VORTAN_METHOD(WriteBool, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadBool, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadBoolOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteVector2, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteVector3, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteQuaternion, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteColour, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector2, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector3, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadQuaternion, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadColour, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector2Or, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector3Or, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadQuaternionOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadColourOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteBoolList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadBoolList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadBoolListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteStringList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadStringList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadStringListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteIntList, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteFloatList, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteVector2List, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteVector3List, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteQuaternionList, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteColourList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadIntList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadFloatList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector2List, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector3List, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadQuaternionList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadColourList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadIntListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadFloatListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector2ListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVector3ListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadQuaternionListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadColourListOr, kVortanMethodAttrPublic);
    VORTAN_METHOD(LogStoredKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteTypedList, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReadTypedList, kVortanMethodAttrPrivate);
    VORTAN_METHOD(StoreBytes, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ResetCursor, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PackInt32, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PackFloat, kVortanMethodAttrPrivate);
    VORTAN_METHOD(UnpackInt32, kVortanMethodAttrPrivate);
    VORTAN_METHOD(UnpackFloat, kVortanMethodAttrPrivate);
    // The Emit and Append converters are fetched at run time by name and argument count, so they
    // must stay registered under exactly the names that the typed list macro builds.
    VORTAN_METHOD(EmitInts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EmitFloats, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EmitVector2s, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EmitVector3s, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EmitQuaternions, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EmitColours, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendInts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendFloats, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendVector2s, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendVector3s, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendQuaternions, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AppendColours, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace Support
{
// The shifts choose which scratch byte goes to which stored position: both are 0 for a
// little-endian machine, 3 and 1 for a big-endian one. ResetCursor sets them.
int32_t PrefsExtensions::orderShiftOuter = 0;
int32_t PrefsExtensions::orderShiftInner = 0;
// Index of the next byte to write or read in the current byte array. It is shared by the pack and
// unpack helpers and by the string list code, which steps it one length byte at a time.
int32_t PrefsExtensions::cursor = 0;
// Holds one 32-bit value in machine order between the numeric conversion and the copy to or from
// the byte array.
std::array<uint8_t, 4> PrefsExtensions::scratch{};
} // namespace Support

using Support::PrefsExtensions;
using Support::StoredBytes;
using Support::StoredKind;
using TavixEngine::PlayerPrefs;
using System::Collections::Generic::List;
namespace Texts = Support::PrefsTexts;

namespace
{
// Ints and floats both take four bytes, so one pair of pack and unpack helpers serves both.
constexpr int32_t kComponentBytes = 4;
// Quaternions and colours.
constexpr int32_t kFourComponents = 4;
// With an outer shift of 3 and an inner shift of 1, the indices 0, 1, 2, 3 become 3, 2, 1, 0,
// which is a full byte reversal.
constexpr int32_t kBigEndianOuterShift = 3;
constexpr int32_t kBigEndianInnerShift = 1;
// A bool list: the kind byte, the 32-bit count, then the bits.
constexpr int32_t kBoolListHeaderBytes = 5;
constexpr int32_t kBitsPerByte = 8;
// A string's length is one header byte.
constexpr int32_t kLongestStoredString = 255;
// The fewest Base64 characters of a string list's header (one group).
constexpr int32_t kShortestStringHeader = 4;
// The core library's largest array of one-byte elements; a longer one is out of memory.
constexpr int64_t kLargestByteArray = 0x7FFFFFC7;
constexpr const char* kCountText = "count";
constexpr const char* kNegativeCountText = "The stored bool count is negative.";
constexpr const char* kOutOfMemoryText = "Insufficient memory to continue the execution.";

// Indexed by the stored kind code, so the order here must follow the numeric values of StoredKind.
constexpr const char* kKindNames[] = {"Floats", "Ints", "Bools", "Strings", "Vector2s", "Vector3s", "Quaternions", "Colours"};

// Starts as the real byte order of the host, so nothing is simulated until a test asks for it.
bool s_SimulatedBigEndian = std::endian::native == std::endian::big;

void LogErrorText(const std::string& message)
{
    TavixEngine::Debug::LogError(System::String::New(message.c_str()));
}

std::string Utf8(System::String* text)
{
    return VortanNotNull(text)->ToUtf8();
}

std::string KindText(StoredKind kind)
{
    return PrefsExtensions::KindName(static_cast<int32_t>(kind))->ToUtf8();
}

// The machine-order bytes of a 32-bit value: the simulated order when a test asks for one.
void ToScratch(uint32_t bits)
{
    std::memcpy(PrefsExtensions::scratch.data(), &bits, sizeof(bits));
    // The bytes are reversed only when the simulated order differs from the host's. On a host that
    // already has the wanted order, the copied bytes are right as they are.
    if (s_SimulatedBigEndian != (std::endian::native == std::endian::big))
        std::reverse(PrefsExtensions::scratch.begin(), PrefsExtensions::scratch.end());
}

// Undoes ToScratch. It works on a copy, so the reversal leaves the shared scratch bytes unchanged.
uint32_t FromScratch()
{
    std::array<uint8_t, 4> machine = PrefsExtensions::scratch;
    if (s_SimulatedBigEndian != (std::endian::native == std::endian::big))
        std::reverse(machine.begin(), machine.end());
    uint32_t bits = 0;
    std::memcpy(&bits, machine.data(), sizeof(bits));
    return bits;
}

// Writes scratch at the cursor with the least significant byte first, whatever the machine order.
// The value 1 is 01 00 00 00 in little-endian scratch and is copied straight; in big-endian
// scratch it is 00 00 00 01 and the shifts reverse it, so the stored bytes are the same.
void PackScratch(StoredBytes* bytes)
{
    const int32_t at = PrefsExtensions::cursor;
    StoredBytes& out = *VortanNotNull(bytes);
    const auto& s = PrefsExtensions::scratch;
    out[at] = s[static_cast<size_t>(PrefsExtensions::orderShiftOuter)];
    out[at + 1] = s[static_cast<size_t>(1 + PrefsExtensions::orderShiftInner)];
    out[at + 2] = s[static_cast<size_t>(2 - PrefsExtensions::orderShiftInner)];
    out[at + 3] = s[static_cast<size_t>(3 - PrefsExtensions::orderShiftOuter)];
    PrefsExtensions::cursor += kComponentBytes;
}

// Mirror of PackScratch: the same index expressions now select the destination, so stored bytes
// return to machine order. Any change to the mapping must be made in both functions.
void UnpackScratch(StoredBytes* bytes)
{
    const int32_t at = PrefsExtensions::cursor;
    StoredBytes& in = *VortanNotNull(bytes);
    auto& s = PrefsExtensions::scratch;
    s[static_cast<size_t>(PrefsExtensions::orderShiftOuter)] = in[at];
    s[static_cast<size_t>(1 + PrefsExtensions::orderShiftInner)] = in[at + 1];
    s[static_cast<size_t>(2 - PrefsExtensions::orderShiftInner)] = in[at + 2];
    s[static_cast<size_t>(3 - PrefsExtensions::orderShiftOuter)] = in[at + 3];
    PrefsExtensions::cursor += kComponentBytes;
}

// Whether the exception is the store's refusal (the only one a write answers with false).
bool IsRefusal(const VortanManagedException& exception)
{
    return VortanAs<TavixEngine::PlayerPrefsException>(exception.Object()) != nullptr;
}

// Turns the store's refusal into false and rethrows every other exception unchanged, so a caller
// can't mistake an unrelated failure for a refused write.
bool StoreText(System::String* key, System::String* text)
{
    try
    {
        PlayerPrefs::SetStringOrThrow(key, text);
        return true;
    }
    catch (const VortanManagedException& exception)
    {
        if (!IsRefusal(exception))
            throw;
        return false;
    }
}

// Nothing is caught here, so an exception from decoding reaches the caller of the read instead of
// being logged as a corrupt value.
StoredBytes* StoredBytesOf(System::String* key)
{
    return System::Convert::FromBase64String(PlayerPrefs::GetStringOrEmpty(key));
}

VortanMethod* ConverterMethod(const char* name, int arguments)
{
    return VortanApiClassGetMethodFromName(PrefsExtensions::StaticClass(), name, arguments);
}

// Builds the default array for the list readers that take a fill. For strings, every slot holds
// the same pointer, not a separate copy.
template <class T>
System::ArrayOf<T>* Filled(T fill, int32_t count)
{
    System::ArrayOf<T>* values = System::ArrayOf<T>::New(count);
    for (T& value : *values)
        value = fill;
    return values;
}

// A typed list's write through its kind's emitter, adapted to the general signature.
template <class Specific, class Adaptor, class T>
bool WriteList(System::String* key, System::ArrayOf<T>* values, StoredKind kind, int32_t components, VortanMethod* method)
{
    // The delegate gets a null target because the converters work without an instance. The adaptor
    // then gives it the common signature, so WriteTypedList needs no knowledge of the element
    // type.
    return PrefsExtensions::WriteTypedList(key, values, kind, components,
                                           Adaptor::Adapt(VortanDelegateForMethod<Specific>(nullptr, method)));
}

// ReadTypedList has no result of its own: for a missing key, a bad size or a wrong kind it appends
// nothing, and all three come out here as an empty array.
template <class Specific, class Adaptor, class T>
System::ArrayOf<T>* ReadList(System::String* key, StoredKind kind, int32_t components, VortanMethod* method)
{
    List<T>* values = List<T>::New();
    PrefsExtensions::ReadTypedList(key, values, kind, components, Adaptor::Adapt(VortanDelegateForMethod<Specific>(nullptr, method)));
    return values->ToArray();
}

// Takes the first needed floats, or the whole default when there are too few. Extra floats are
// ignored and components past needed stay zero: five floats with needed 2 give x and y, with z and
// w at 0.
TavixEngine::Vector4 FirstFour(System::ArrayOf<float>* floats, int32_t needed, TavixEngine::Vector4 otherwise)
{
    if (floats->Length() < needed)
        return otherwise;
    TavixEngine::Vector4 value{};
    float* components[] = {&value.x, &value.y, &value.z, &value.w};
    for (int32_t i = 0; i < needed; ++i)
        *components[i] = (*floats)[i];
    return value;
}
} // namespace

// A code outside the name table is returned as its decimal text, so an unknown kind byte such as 9
// still gives a readable message, "9".
System::String* PrefsExtensions::KindName(int32_t code)
{
    if (code >= 0 && code < static_cast<int32_t>(std::size(kKindNames)))
        return String::New(kKindNames[code]);
    return String::New(std::to_string(code).c_str());
}

// Passing false on a big-endian host still leaves big-endian on. ToScratch and FromScratch see the
// new setting at once but the shifts change only in ResetCursor, so call this between conversions,
// not during one.
void PrefsExtensions::SimulateBigEndianForTesting(bool bigEndian)
{
    s_SimulatedBigEndian = bigEndian || std::endian::native == std::endian::big;
}

void PrefsExtensions::ResetCursor()
{
    orderShiftOuter = s_SimulatedBigEndian ? kBigEndianOuterShift : 0;
    orderShiftInner = s_SimulatedBigEndian ? kBigEndianInnerShift : 0;
    // Byte 0 belongs to the kind, so the payload starts at 1.
    cursor = 1;
}

void PrefsExtensions::PackInt32(int32_t value, StoredBytes* bytes)
{
    // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF and UnpackInt32
    // gets -1 back.
    ToScratch(static_cast<uint32_t>(value));
    PackScratch(bytes);
}

void PrefsExtensions::PackFloat(float value, StoredBytes* bytes)
{
    // The bit pattern is stored, not a decimal text, so no rounding occurs. For example, 1.0f has
    // the bits 3F800000 and is stored as 00 00 80 3F.
    ToScratch(std::bit_cast<uint32_t>(value));
    PackScratch(bytes);
}

int32_t PrefsExtensions::UnpackInt32(StoredBytes* bytes)
{
    UnpackScratch(bytes);
    return static_cast<int32_t>(FromScratch());
}

float PrefsExtensions::UnpackFloat(StoredBytes* bytes)
{
    UnpackScratch(bytes);
    return std::bit_cast<float>(FromScratch());
}

// Base64 turns the bytes into plain text, since they are saved through the string setter. The
// result is false only when the store refuses the write.
bool PrefsExtensions::StoreBytes(String* key, StoredBytes* bytes)
{
    return StoreText(key, System::Convert::ToBase64String(bytes));
}

bool PrefsExtensions::WriteTypedList(String* key, System::Object* list, StoredKind kind, int32_t components, ElementEmitter* emitter)
{
    // The list is one of the element arrays; its length is the array's.
    const int32_t count = static_cast<System::Array*>(VortanNotNull(list))->Length();
    // An empty list is logged and refused before the store is touched, so a value already saved
    // under the key stays as it was.
    if (count == 0)
    {
        LogErrorText(kEmptyListText + KindText(kind) + Texts::kEmptyListMiddle + Utf8(key));
        return false;
    }
    // The size is computed in 64 bits so that a large count can't overflow the product. Three
    // Vector3 values need 3 * 3 * 4 + 1 = 37 bytes, the last one being for the kind.
    StoredBytes* bytes = StoredBytes::New(int64_t{components} * count * kComponentBytes + 1);
    (*bytes)[0] = static_cast<uint8_t>(kind);
    ResetCursor();
    // Each call must pack exactly the stated number of components. The emitter gets no offset and
    // relies on the cursor left by the previous element, so one extra or missing component would
    // shift all that follow.
    for (int32_t k = 0; k < count; ++k)
        VortanNotNull(emitter)->Invoke(list, bytes, k);
    return StoreBytes(key, bytes);
}

void PrefsExtensions::ReadTypedList(String* key, System::Object* list, StoredKind kind, int32_t components, ElementAppender* appender)
{
    // A missing key is a normal case: nothing is logged and the list is left as it came.
    if (!PlayerPrefs::HasKey(key))
        return;
    StoredBytes* bytes = StoredBytesOf(key);
    const int64_t elementBytes = int64_t{components} * kComponentBytes;
    const int64_t length = bytes->Length();
    // After the kind byte the payload must hold whole elements. For Vector3, at 12 bytes each, a
    // length of 25 gives two elements and 26 is corrupt. A lone kind byte passes and yields no
    // elements.
    if (length == 0 || (length - 1) % elementBytes != 0)
    {
        LogErrorText(Texts::kCorruptValue + Utf8(key));
        return;
    }
    // Size alone can't tell the types apart: ints and floats both take 4 bytes, and three Vector2
    // values fill the same 24 bytes as two Vector3 values.
    if ((*bytes)[0] != static_cast<uint8_t>(kind))
    {
        LogErrorText(Utf8(key) + Texts::kWrongKind + KindText(kind) + Texts::kClosing);
        return;
    }
    ResetCursor();
    const int64_t elements = (length - 1) / elementBytes;
    for (int64_t i = 0; i < elements; ++i)
        VortanNotNull(appender)->Invoke(list, bytes);
}

// --- The element converters --------------------------------------------------------------------------

void PrefsExtensions::EmitInts(Array<int32_t>* values, StoredBytes* bytes, int32_t index)
{
    PackInt32((*VortanNotNull(values))[index], bytes);
}

void PrefsExtensions::EmitFloats(Array<float>* values, StoredBytes* bytes, int32_t index)
{
    PackFloat((*VortanNotNull(values))[index], bytes);
}

// Every component reads the element through the checked index, so an index past the array writes nothing.
void PrefsExtensions::EmitVector2s(Array<Vector2>* values, StoredBytes* bytes, int32_t index)
{
    Array<Vector2>& list = *VortanNotNull(values);
    PackFloat(list[index].x, bytes);
    PackFloat(list[index].y, bytes);
}

void PrefsExtensions::EmitVector3s(Array<Vector3>* values, StoredBytes* bytes, int32_t index)
{
    Array<Vector3>& list = *VortanNotNull(values);
    PackFloat(list[index].x, bytes);
    PackFloat(list[index].y, bytes);
    PackFloat(list[index].z, bytes);
}

namespace
{
// A four-component element: the bounds check before each component, as the other emitters make it.
template <class T, class Components>
void PackFour(System::ArrayOf<T>& list, int32_t index, StoredBytes* bytes, Components components)
{
    // The order of the array returned by the callback is the storage order, and UnpackFour must
    // read it back in the same order.
    for (int32_t k = 0; k < kFourComponents; ++k)
        PrefsExtensions::PackFloat(components(list[index])[static_cast<size_t>(k)], bytes);
}

// One statement for each component fixes the reading order. C++ doesn't fix the order in which
// function arguments are evaluated, so calls placed in one argument list could move the cursor in
// the wrong sequence.
TavixEngine::Vector4 UnpackFour(StoredBytes* bytes)
{
    TavixEngine::Vector4 value{};
    value.x = PrefsExtensions::UnpackFloat(bytes);
    value.y = PrefsExtensions::UnpackFloat(bytes);
    value.z = PrefsExtensions::UnpackFloat(bytes);
    value.w = PrefsExtensions::UnpackFloat(bytes);
    return value;
}
} // namespace

void PrefsExtensions::EmitQuaternions(Array<Quaternion>* values, StoredBytes* bytes, int32_t index)
{
    PackFour(*VortanNotNull(values), index, bytes, [](const Quaternion& q) { return std::array<float, 4>{q.x, q.y, q.z, q.w}; });
}

void PrefsExtensions::EmitColours(Array<Color>* values, StoredBytes* bytes, int32_t index)
{
    PackFour(*VortanNotNull(values), index, bytes, [](const Color& c) { return std::array<float, 4>{c.r, c.g, c.b, c.a}; });
}

void PrefsExtensions::AppendInts(List<int32_t>* values, StoredBytes* bytes)
{
    VortanNotNull(values)->Add(UnpackInt32(bytes));
}

void PrefsExtensions::AppendFloats(List<float>* values, StoredBytes* bytes)
{
    VortanNotNull(values)->Add(UnpackFloat(bytes));
}

void PrefsExtensions::AppendVector2s(List<Vector2>* values, StoredBytes* bytes)
{
    // Read into locals first for the same reason as in UnpackFour: x must be taken from the cursor
    // before y.
    const float x = UnpackFloat(bytes);
    const float y = UnpackFloat(bytes);
    VortanNotNull(values)->Add(Vector2(x, y));
}

void PrefsExtensions::AppendVector3s(List<Vector3>* values, StoredBytes* bytes)
{
    const float x = UnpackFloat(bytes);
    const float y = UnpackFloat(bytes);
    const float z = UnpackFloat(bytes);
    VortanNotNull(values)->Add(Vector3(x, y, z));
}

void PrefsExtensions::AppendQuaternions(List<Quaternion>* values, StoredBytes* bytes)
{
    const TavixEngine::Vector4 v = UnpackFour(bytes);
    VortanNotNull(values)->Add(Quaternion(v.x, v.y, v.z, v.w));
}

void PrefsExtensions::AppendColours(List<Color>* values, StoredBytes* bytes)
{
    // The four-part vector only carries the values here: r, g, b and a travel as x, y, z and w.
    const TavixEngine::Vector4 v = UnpackFour(bytes);
    VortanNotNull(values)->Add(Color(v.x, v.y, v.z, v.w));
}

// --- Typed lists ---------------------------------------------------------------------------------------

namespace
{
// These counts must match the converters' parameters: an emitter takes the array, the bytes and an
// index, while an appender takes the list and the bytes.
constexpr int kEmitterArguments = 3;
constexpr int kAppenderArguments = 2;
} // namespace

// Generates the write, read and read-with-default methods for one element type. The noun also
// forms the converter's name, so Int looks up EmitInts and AppendInts. Each lookup is kept in a
// function static and so runs only on the first call. The fill is used only when the key is
// missing; a present but corrupt value gives an empty array.
#define TAVIX_SUPPORT_TYPED_LIST(Noun, T, Kind, components)                                                     \
    bool PrefsExtensions::Write##Noun##List(String* key, Array<T>* values)                                       \
    {                                                                                                            \
        static VortanMethod* const s_Emit = ConverterMethod("Emit" #Noun "s", kEmitterArguments);                \
        return WriteList<Support::Noun##Emitter, Support::Noun##EmitterAdaptor>(key, values, StoredKind::Kind,   \
                                                                                components, s_Emit);             \
    }                                                                                                            \
    System::ArrayOf<T>* PrefsExtensions::Read##Noun##List(String* key)                                           \
    {                                                                                                            \
        static VortanMethod* const s_Append = ConverterMethod("Append" #Noun "s", kAppenderArguments);           \
        return ReadList<Support::Noun##Appender, Support::Noun##AppenderAdaptor, T>(key, StoredKind::Kind,       \
                                                                                    components, s_Append);       \
    }                                                                                                            \
    System::ArrayOf<T>* PrefsExtensions::Read##Noun##ListOr(String* key, T fill, int32_t count)                  \
    {                                                                                                            \
        return PlayerPrefs::HasKey(key) ? Read##Noun##List(key) : Filled(fill, count);                           \
    }

// The last argument is the number of 4-byte components in an element. It sets the buffer size and
// the length check, so it must equal what the matching emitter packs and the appender unpacks.
TAVIX_SUPPORT_TYPED_LIST(Int, int32_t, Ints, 1)
TAVIX_SUPPORT_TYPED_LIST(Float, float, Floats, 1)
TAVIX_SUPPORT_TYPED_LIST(Vector2, TavixEngine::Vector2, Vector2s, 2)
TAVIX_SUPPORT_TYPED_LIST(Vector3, TavixEngine::Vector3, Vector3s, 3)
TAVIX_SUPPORT_TYPED_LIST(Quaternion, TavixEngine::Quaternion, Quaternions, 4)
TAVIX_SUPPORT_TYPED_LIST(Colour, TavixEngine::Color, Colours, 4)

#undef TAVIX_SUPPORT_TYPED_LIST

// --- Single values --------------------------------------------------------------------------------------

bool PrefsExtensions::WriteBool(String* key, bool value)
{
    try
    {
        // A single bool is saved as a plain int, without the kind byte and Base64 that lists use.
        PlayerPrefs::SetIntOrThrow(key, value ? 1 : 0);
        return true;
    }
    catch (const VortanManagedException& exception)
    {
        if (!IsRefusal(exception))
            throw;
        return false;
    }
}

bool PrefsExtensions::ReadBool(String* key)
{
    // Only exactly 1 counts as true; a stored 2 or -1 reads as false.
    return PlayerPrefs::GetIntOrZero(key) == 1;
}

bool PrefsExtensions::ReadBoolOr(String* key, bool fallback)
{
    // The fallback covers a missing key only. A key that holds some other int, such as 5, gives
    // false even if the fallback is true.
    return PlayerPrefs::HasKey(key) ? ReadBool(key) : fallback;
}

namespace
{
// Single vectors, quaternions and colours are saved as an ordinary float list, so their kind byte
// is Floats. ReadFloatList can read them, but the typed readers such as ReadVector2List reject
// them as the wrong kind.
bool WriteFloats(System::String* key, std::initializer_list<float> components)
{
    System::ArrayOf<float>* floats = System::ArrayOf<float>::New(static_cast<int64_t>(components.size()));
    std::copy(components.begin(), components.end(), floats->Data());
    return PrefsExtensions::WriteFloatList(key, floats);
}
constexpr int32_t kVector2Components = 2;
constexpr int32_t kVector3Components = 3;
} // namespace

bool PrefsExtensions::WriteVector2(String* key, Vector2 value) { return WriteFloats(key, {value.x, value.y}); }
bool PrefsExtensions::WriteVector3(String* key, Vector3 value) { return WriteFloats(key, {value.x, value.y, value.z}); }
bool PrefsExtensions::WriteQuaternion(String* key, Quaternion value) { return WriteFloats(key, {value.x, value.y, value.z, value.w}); }
// The order r, g, b, a must match ReadColour, since the stored floats carry no component names.
bool PrefsExtensions::WriteColour(String* key, Color value) { return WriteFloats(key, {value.r, value.g, value.b, value.a}); }

TavixEngine::Vector2 PrefsExtensions::ReadVector2(String* key)
{
    // A missing key, a rejected value or fewer than two floats gives the zero vector. A longer
    // float list is accepted and its first two values are used.
    const TavixEngine::Vector4 v = FirstFour(ReadFloatList(key), kVector2Components, TavixEngine::Vector4{});
    return Vector2(v.x, v.y);
}

TavixEngine::Vector3 PrefsExtensions::ReadVector3(String* key)
{
    const TavixEngine::Vector4 v = FirstFour(ReadFloatList(key), kVector3Components, TavixEngine::Vector4{});
    return Vector3(v.x, v.y, v.z);
}

TavixEngine::Quaternion PrefsExtensions::ReadQuaternion(String* key)
{
    // The default is the identity rotation, because an all-zero quaternion is not a valid
    // rotation.
    const TavixEngine::Vector4 v = FirstFour(ReadFloatList(key), kFourComponents, TavixEngine::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    return Quaternion(v.x, v.y, v.z, v.w);
}

TavixEngine::Color PrefsExtensions::ReadColour(String* key)
{
    // The default has zero alpha too, so a colour that can't be read comes back fully transparent.
    const TavixEngine::Vector4 v = FirstFour(ReadFloatList(key), kFourComponents, TavixEngine::Vector4{});
    return Color(v.x, v.y, v.z, v.w);
}

TavixEngine::Vector2 PrefsExtensions::ReadVector2Or(String* key, Vector2 fallback)
{
    // The fallback applies only when the key is missing. If the key exists but its value is
    // rejected, the result is the default of ReadVector2; the other single-value readers with a
    // fallback work the same way.
    return PlayerPrefs::HasKey(key) ? ReadVector2(key) : fallback;
}
TavixEngine::Vector3 PrefsExtensions::ReadVector3Or(String* key, Vector3 fallback)
{
    return PlayerPrefs::HasKey(key) ? ReadVector3(key) : fallback;
}
TavixEngine::Quaternion PrefsExtensions::ReadQuaternionOr(String* key, Quaternion fallback)
{
    return PlayerPrefs::HasKey(key) ? ReadQuaternion(key) : fallback;
}
TavixEngine::Color PrefsExtensions::ReadColourOr(String* key, Color fallback)
{
    return PlayerPrefs::HasKey(key) ? ReadColour(key) : fallback;
}

// --- Bool lists ------------------------------------------------------------------------------------------

bool PrefsExtensions::WriteBoolList(String* key, Array<bool>* values)
{
    const int32_t count = VortanNotNull(values)->Length();
    if (count == 0)
    {
        LogErrorText(Texts::kEmptyBoolList + Utf8(key));
        return false;
    }
    // Adding 7 before the division rounds up to whole bytes. Nine bools need (9 + 7) / 8 = 2
    // bytes, plus 5 for the header, so 7 in all.
    StoredBytes* bytes = StoredBytes::New((int64_t{count} + kBitsPerByte - 1) / kBitsPerByte + kBoolListHeaderBytes);
    (*bytes)[0] = static_cast<uint8_t>(StoredKind::Bools);
    uint8_t* bits = bytes->Data() + kBoolListHeaderBytes;
    for (int32_t i = 0; i < count; ++i)
    {
        // Only true values touch the buffer, lowest bit first; false relies on the new array being
        // zeroed. Index 10 falls in bit byte 10 / 8 = 1 with the mask 1 << 2 = 4.
        if ((*values)[i])
            bits[i / kBitsPerByte] = static_cast<uint8_t>(bits[i / kBitsPerByte] | (1u << (i % kBitsPerByte)));
    }
    ResetCursor();
    // The count fills bytes 1 to 4, between the kind and the bits. It is needed because the byte
    // length can't tell 9 bools from 16.
    PackInt32(count, bytes);
    return StoreBytes(key, bytes);
}

System::ArrayOf<bool>* PrefsExtensions::ReadBoolList(String* key)
{
    if (!PlayerPrefs::HasKey(key))
        return Array<bool>::New(0);
    StoredBytes* bytes = StoredBytesOf(key);
    // The shortest valid value has 6 bytes, the header and one byte of bits, since WriteBoolList
    // refuses an empty list.
    if (bytes->Length() < kBoolListHeaderBytes + 1)
    {
        LogErrorText(Texts::kCorruptValue + Utf8(key));
        return Array<bool>::New(0);
    }
    if ((*bytes)[0] != static_cast<uint8_t>(StoredKind::Bools))
    {
        LogErrorText(Utf8(key) + Texts::kNotBoolList);
        return Array<bool>::New(0);
    }
    ResetCursor();
    const int32_t count = UnpackInt32(bytes);
    // Unlike a short value or a wrong kind, which are logged and give an empty array, a negative
    // count raises an exception to the caller.
    if (count < 0)
        VortanRaiseArgumentOutOfRange(kCountText, kNegativeCountText);
    // The count comes from outside data: past the largest array the core library makes it is out of
    // memory, raised to the caller like any failed allocation rather than ending the process.
    if (count > kLargestByteArray)
        VortanThrow<System::OutOfMemoryException>(kOutOfMemoryText);
    Array<bool>* result = Array<bool>::New(count);
    const int64_t storedBits = (bytes->Length() - kBoolListHeaderBytes) * kBitsPerByte;
    // The stored count may claim more than the bits present, so the copy stops at the smaller
    // number and never reads past the buffer. A count of 20 with one byte of bits copies 8 values
    // and leaves the other 12 as the new array had them.
    const int64_t copied = std::min<int64_t>(count, storedBits);
    const uint8_t* bits = bytes->Data() + kBoolListHeaderBytes;
    for (int64_t i = 0; i < copied; ++i)
        (*result)[i] = ((bits[i / kBitsPerByte] >> (i % kBitsPerByte)) & 1u) != 0;
    return result;
}

System::ArrayOf<bool>* PrefsExtensions::ReadBoolListOr(String* key, bool fill, int32_t count)
{
    return PlayerPrefs::HasKey(key) ? ReadBoolList(key) : Filled(fill, count);
}

// --- String lists ----------------------------------------------------------------------------------------

bool PrefsExtensions::WriteStringList(String* key, Array<String*>* values)
{
    const int32_t count = VortanNotNull(values)->Length();
    if (count == 0)
    {
        LogErrorText(Texts::kEmptyStringList + Utf8(key));
        return false;
    }
    // One length byte for each string, plus the kind byte. The characters are not part of this
    // array.
    StoredBytes* bytes = StoredBytes::New(int64_t{count} + 1);
    (*bytes)[0] = static_cast<uint8_t>(StoredKind::Strings);
    ResetCursor();
    std::u16string joined;
    // A null or overlong string ends the write before anything is stored, so the previous value
    // under the key survives and no partial list is saved.
    for (String* value : *values)
    {
        if (value == nullptr)
        {
            LogErrorText(Texts::kNullString + Utf8(key));
            return false;
        }
        // The length is counted in UTF-16 units, so a character outside the basic plane uses two
        // of the 255.
        if (value->Length() > kLongestStoredString)
        {
            LogErrorText(Texts::kLongString + Utf8(key));
            return false;
        }
        (*bytes)[cursor] = static_cast<uint8_t>(value->Length());
        cursor += 1;
        joined.append(value->Chars(), static_cast<size_t>(value->Length()));
    }
    // The saved text is the Base64 header, the separator and the joined characters. For "ab" and
    // "c" the header bytes are the kind, 2 and 1, and the text after the separator is "abc".
    String* header = System::Convert::ToBase64String(bytes);
    std::u16string text(header->Chars(), static_cast<size_t>(header->Length()));
    text.push_back(Texts::kStringListSeparator);
    text += joined;
    return StoreText(key, String::New(text.data(), static_cast<int32_t>(text.size())));
}

System::ArrayOf<System::String*>* PrefsExtensions::ReadStringList(String* key)
{
    if (!PlayerPrefs::HasKey(key))
        return Array<String*>::New(0);
    String* text = PlayerPrefs::GetStringOrEmpty(key);
    const char16_t* units = text->Chars();
    const int32_t length = text->Length();
    // Only the first separator matters. The strings are cut by their stored lengths, so they may
    // contain the separator themselves.
    const char16_t* found = std::find(units, units + length, Texts::kStringListSeparator);
    const int32_t separator = found == units + length ? -1 : static_cast<int32_t>(found - units);
    // This also catches a missing separator, which is given as -1.
    if (separator < kShortestStringHeader)
    {
        LogErrorText(Texts::kCorruptValue + Utf8(key));
        return Array<String*>::New(0);
    }
    StoredBytes* bytes = System::Convert::FromBase64Units(units, separator);
    if ((*bytes)[0] != static_cast<uint8_t>(StoredKind::Strings))
    {
        LogErrorText(Utf8(key) + Texts::kNotStringList);
        return Array<String*>::New(0);
    }
    ResetCursor();
    // Each header byte after the kind stands for one string, so the header alone fixes the size of
    // the result.
    Array<String*>* result = Array<String*>::New(bytes->Length() - 1);
    int32_t p = separator + 1;
    for (String*& value : *result)
    {
        const int32_t unitCount = (*bytes)[cursor];
        cursor += 1;
        // When the lengths ask for more text than is left, the whole read fails with an empty
        // array instead of returning the strings cut so far. Text left over after the last string
        // is ignored.
        if (p + unitCount > length)
        {
            LogErrorText(Texts::kCorruptValue + Utf8(key));
            return Array<String*>::New(0);
        }
        value = String::New(units + p, unitCount);
        p += unitCount;
    }
    return result;
}

System::ArrayOf<System::String*>* PrefsExtensions::ReadStringListOr(String* key, String* fill, int32_t count)
{
    // The fill is for a missing key only; a damaged value gives the empty array from
    // ReadStringList.
    return PlayerPrefs::HasKey(key) ? ReadStringList(key) : Filled(fill, count);
}

void PrefsExtensions::LogStoredKind(String* key)
{
    StoredBytes* bytes = StoredBytesOf(key);
    // A value with no bytes has no kind to report, so nothing is logged.
    if (bytes->Length() < 1)
        return;
    // The kind byte is not checked against the known kinds; KindName shows an unknown one as a
    // number.
    const std::string message = Utf8(key) + Texts::kStoredKind + KindName((*bytes)[0])->ToUtf8() + Texts::kClosing;
    TavixEngine::Debug::Log(String::New(message.c_str()));
}
