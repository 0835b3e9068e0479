#pragma once

#include <array>
#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Support/Prefs/ElementConverters.h"

namespace Support
{
// The first byte of every packed value.
enum class StoredKind : int32_t
{
    Floats = 0,
    Ints = 1,
    Bools = 2,
    Strings = 3,
    Vector2s = 4,
    Vector3s = 5,
    Quaternions = 6,
    Colours = 7,
};

// Typed values in the player preferences: bools as ints, vectors and lists packed into bytes (the kind
// byte, then every component as four little-endian bytes) stored as Base64 text. The formats are fixed
// so that any implementation reads what another wrote. Main thread only: the packing cursor is shared.
class PrefsExtensions : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PrefsExtensions, TavixEngine::VortanBehaviour)

public:
    using Vector2 = TavixEngine::Vector2;
    using Vector3 = TavixEngine::Vector3;
    using Quaternion = TavixEngine::Quaternion;
    using Color = TavixEngine::Color;
    using String = System::String;
    template <class T>
    using Array = System::ArrayOf<T>;

    static bool WriteBool(String* key, bool value);
    static bool ReadBool(String* key);
    static bool ReadBoolOr(String* key, bool fallback);

    static bool WriteVector2(String* key, Vector2 value);
    static bool WriteVector3(String* key, Vector3 value);
    static bool WriteQuaternion(String* key, Quaternion value);
    static bool WriteColour(String* key, Color value);
    static Vector2 ReadVector2(String* key);
    static Vector3 ReadVector3(String* key);
    static Quaternion ReadQuaternion(String* key);
    static Color ReadColour(String* key);
    static Vector2 ReadVector2Or(String* key, Vector2 fallback);
    static Vector3 ReadVector3Or(String* key, Vector3 fallback);
    static Quaternion ReadQuaternionOr(String* key, Quaternion fallback);
    static Color ReadColourOr(String* key, Color fallback);

    static bool WriteBoolList(String* key, Array<bool>* values);
    static Array<bool>* ReadBoolList(String* key);
    static Array<bool>* ReadBoolListOr(String* key, bool fill, int32_t count);
    static bool WriteStringList(String* key, Array<String*>* values);
    static Array<String*>* ReadStringList(String* key);
    static Array<String*>* ReadStringListOr(String* key, String* fill, int32_t count);

    static bool WriteIntList(String* key, Array<int32_t>* values);
    static bool WriteFloatList(String* key, Array<float>* values);
    static bool WriteVector2List(String* key, Array<Vector2>* values);
    static bool WriteVector3List(String* key, Array<Vector3>* values);
    static bool WriteQuaternionList(String* key, Array<Quaternion>* values);
    static bool WriteColourList(String* key, Array<Color>* values);
    static Array<int32_t>* ReadIntList(String* key);
    static Array<float>* ReadFloatList(String* key);
    static Array<Vector2>* ReadVector2List(String* key);
    static Array<Vector3>* ReadVector3List(String* key);
    static Array<Quaternion>* ReadQuaternionList(String* key);
    static Array<Color>* ReadColourList(String* key);
    static Array<int32_t>* ReadIntListOr(String* key, int32_t fill, int32_t count);
    static Array<float>* ReadFloatListOr(String* key, float fill, int32_t count);
    static Array<Vector2>* ReadVector2ListOr(String* key, Vector2 fill, int32_t count);
    static Array<Vector3>* ReadVector3ListOr(String* key, Vector3 fill, int32_t count);
    static Array<Quaternion>* ReadQuaternionListOr(String* key, Quaternion fill, int32_t count);
    static Array<Color>* ReadColourListOr(String* key, Color fill, int32_t count);

    static void LogStoredKind(String* key);

    // The kind's member name, or its number when no member has it.
    static String* KindName(int32_t code);

    // The packing loops and the cursor's operations.
    static bool WriteTypedList(String* key, System::Object* list, StoredKind kind, int32_t components, ElementEmitter* emitter);
    static void ReadTypedList(String* key, System::Object* list, StoredKind kind, int32_t components, ElementAppender* appender);
    static bool StoreBytes(String* key, StoredBytes* bytes);
    static void ResetCursor();
    static void PackInt32(int32_t value, StoredBytes* bytes);
    static void PackFloat(float value, StoredBytes* bytes);
    static int32_t UnpackInt32(StoredBytes* bytes);
    static float UnpackFloat(StoredBytes* bytes);

    // The element converters the typed lists bind (one per kind and side).
    static void EmitInts(Array<int32_t>* values, StoredBytes* bytes, int32_t index);
    static void EmitFloats(Array<float>* values, StoredBytes* bytes, int32_t index);
    static void EmitVector2s(Array<Vector2>* values, StoredBytes* bytes, int32_t index);
    static void EmitVector3s(Array<Vector3>* values, StoredBytes* bytes, int32_t index);
    static void EmitQuaternions(Array<Quaternion>* values, StoredBytes* bytes, int32_t index);
    static void EmitColours(Array<Color>* values, StoredBytes* bytes, int32_t index);
    static void AppendInts(System::Collections::Generic::List<int32_t>* values, StoredBytes* bytes);
    static void AppendFloats(System::Collections::Generic::List<float>* values, StoredBytes* bytes);
    static void AppendVector2s(System::Collections::Generic::List<Vector2>* values, StoredBytes* bytes);
    static void AppendVector3s(System::Collections::Generic::List<Vector3>* values, StoredBytes* bytes);
    static void AppendQuaternions(System::Collections::Generic::List<Quaternion>* values, StoredBytes* bytes);
    static void AppendColours(System::Collections::Generic::List<Color>* values, StoredBytes* bytes);

    // Test seam: packs as a machine of the given byte order would (the shift values and the scratch
    // bytes' order); false returns to the machine's own order.
    static void SimulateBigEndianForTesting(bool bigEndian);

    static int32_t orderShiftOuter;
    static int32_t orderShiftInner;
    static int32_t cursor;
    // The machine-order bytes of the value being packed or unpacked.
    static std::array<uint8_t, 4> scratch;
};
} // namespace Support
VORTAN_DECLARE_ENUM(Support::StoredKind)
