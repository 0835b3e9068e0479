#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/ValueWrappers.h"

namespace FieldTests
{
constexpr const char* kImage = "FieldTests.dll";

enum class Level : int32_t
{
    Low = 1,
    High = 9,
};
enum class Tiny : uint8_t
{
    A = 1,
    B = 200,
};
enum class Huge : int64_t
{
    Big = 1,
};
} // namespace FieldTests
VORTAN_DECLARE_ENUM(FieldTests::Level)
VORTAN_DECLARE_ENUM(FieldTests::Tiny)
VORTAN_DECLARE_ENUM(FieldTests::Huge)

namespace FieldTests
{
void LinkFieldTestClasses();

// The immediate-mode GUI module's part that script fields use: its style class.
class StyleModule final : public IIMGUI
{
public:
    VortanClass* GetGUIStyleClass() override { return GetIMGUIScriptingClasses().guiStyle; }
};

// A serializable struct: stored inline in its owner.
struct Spot
{
    VORTAN_STRUCT(Spot)

    float x;
    int32_t y;
};

// A serializable class held by reference.
class Leaf : public System::Object
{
    VORTAN_CLASS(Leaf, System::Object)

public:
    int32_t m_Value = 5;
    System::String* m_Label = nullptr;
    Spot m_Spot;
};

// An engine-API class below the engine Object: references of this type accept only its objects.
class Probe : public TavixEngine::Object
{
    VORTAN_CLASS(Probe, TavixEngine::Object)
};

// Fields of the wrapper classes, alone and in arrays and lists, and a key stored as a plain struct.
class Wrapped : public System::Object
{
    VORTAN_CLASS(Wrapped, System::Object)

public:
    TavixEngine::AnimationCurve* m_Curve;
    TavixEngine::Gradient* m_Gradient;
    TavixEngine::RectOffset* m_Offset;
    TavixEngine::GUIStyle* m_Style;
    System::ArrayOf<TavixEngine::AnimationCurve*>* m_Curves;
    System::Collections::Generic::List<TavixEngine::Gradient*>* m_Gradients;
    System::ArrayOf<TavixEngine::RectOffset*>* m_Offsets;
    System::ArrayOf<TavixEngine::GUIStyle*>* m_Styles;
    TavixEngine::Keyframe m_Key;
};

// One field of every kind the stream stores, and fields the selection rules leave out.
class Everything : public System::Object
{
    VORTAN_CLASS(Everything, System::Object)

public:
    bool m_Bool;
    char16_t m_Char;
    int8_t m_SInt8;
    uint8_t m_UInt8;
    int16_t m_SInt16;
    uint16_t m_UInt16;
    int32_t m_SInt32;
    uint32_t m_UInt32;
    int64_t m_SInt64;
    uint64_t m_UInt64;
    float m_Float;
    double m_Double;
    System::String* m_String;
    Level m_Level;
    Tiny m_Tiny;
    Huge m_Huge; // unsupported: left out with an error
    TavixEngine::Vector2 m_Vector2;
    TavixEngine::Vector3 m_Vector3;
    TavixEngine::Vector4 m_Vector4;
    TavixEngine::Quaternion m_Quaternion;
    TavixEngine::Rect m_Rect;
    TavixEngine::Color m_Color;
    TavixEngine::Color32 m_Color32;
    TavixEngine::LayerMask m_LayerMask;
    TavixEngine::Bounds m_Bounds;
    TavixEngine::Matrix4x4 m_Matrix;
    TavixEngine::Object* m_Object;
    Probe* m_Probe;
    Leaf* m_Leaf;
    Spot m_Spot;
    System::ArrayOf<int32_t>* m_Ints;
    System::ArrayOf<bool>* m_Bools;
    System::ArrayOf<uint8_t>* m_Bytes;
    System::ArrayOf<System::String*>* m_Strings;
    System::ArrayOf<TavixEngine::Matrix4x4>* m_Matrices;
    System::ArrayOf<TavixEngine::Vector3>* m_Points;
    System::Collections::Generic::List<float>* m_Floats;
    System::ArrayOf<Leaf*>* m_Leaves;
    System::Collections::Generic::List<Spot>* m_Spots;
    System::ArrayOf<TavixEngine::Object*>* m_Objects;
    Wrapped* m_Wrapped;

    // Left out by the selection rules.
    static int32_t s_Static;
    int32_t m_ReadOnly;
    int32_t m_NotSerialized;
    int32_t m_Private;
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_Map;
    Everything* m_Self;
    // Private but marked.
    int32_t m_Marked;
};

// Base-class fields come first.
class Derived : public Leaf
{
    VORTAN_CLASS(Derived, Leaf)

public:
    int32_t m_Extra = 0;
};

// Two classes that hold each other: each level nests one deeper until the depth limit stops the chain.
class ChainLink;
class Chain : public System::Object
{
    VORTAN_CLASS(Chain, System::Object)

public:
    int32_t m_Depth = 0;
    ChainLink* m_Link;
};
class ChainLink : public System::Object
{
    VORTAN_CLASS(ChainLink, System::Object)

public:
    int32_t m_Value = 0;
    Chain* m_Chain;
};
// Stores twice its live value and derives the live value back after a read; counts its callbacks.
class Receiver : public System::Object
{
    VORTAN_CLASS(Receiver, System::Object)

public:
    void OnBeforeSerialize()
    {
        ++m_BeforeCalls;
        m_Stored = m_Live * 2;
    }
    void OnAfterDeserialize()
    {
        ++m_AfterCalls;
        m_Live = m_Stored / 2;
    }

    int32_t m_Stored = 0;
    int32_t m_Live = 0;
    int32_t m_BeforeCalls = 0;
    int32_t m_AfterCalls = 0;
};

// The same as a struct stored inline: its callbacks work on the value in place.
struct InlineReceiver
{
    VORTAN_STRUCT(InlineReceiver)

    void OnBeforeSerialize() { m_Stored = m_Live * 2; }
    void OnAfterDeserialize() { m_Live = m_Stored / 2; }

    int32_t m_Stored;
    int32_t m_Live;
};

class ReceiverHolder : public System::Object
{
    VORTAN_CLASS(ReceiverHolder, System::Object)

public:
    InlineReceiver m_Inline;
    int32_t m_After = 0;
};

// Its after-read callback throws: the exception is logged and the read goes on.
class ThrowingReceiver : public System::Object
{
    VORTAN_CLASS(ThrowingReceiver, System::Object)

public:
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() { VortanRaiseArgumentNull("afterRead"); }

    int32_t m_Value = 0;
};

// Has methods of the callbacks' names without the interface: they are never called.
class Lookalike : public System::Object
{
    VORTAN_CLASS(Lookalike, System::Object)

public:
    void OnBeforeSerialize() { ++m_Calls; }
    void OnAfterDeserialize() { ++m_Calls; }

    int32_t m_Value = 0;
    int32_t m_Calls = 0;
};
// Stand-ins for styles: the after-read hook found by name, without and with a parameter.
class HookedStyle : public System::Object
{
    VORTAN_CLASS(HookedStyle, System::Object)

public:
    void InternalOnAfterDeserialize() { ++m_Calls; }

    int32_t m_Calls = 0;
};

class DerivedHookedStyle : public HookedStyle
{
    VORTAN_CLASS(DerivedHookedStyle, HookedStyle)
};

class ParameterHookedStyle : public System::Object
{
    VORTAN_CLASS(ParameterHookedStyle, System::Object)

public:
    void InternalOnAfterDeserialize(int32_t value) { m_Calls += value; }

    int32_t m_Calls = 0;
};

// A class as it was stored, and as it reads that data after its fields changed: m_Count became a float,
// m_Speed was renamed m_Pace, m_Gone was removed and m_New added.
class Before : public System::Object
{
    VORTAN_CLASS(Before, System::Object)

public:
    int32_t m_Speed = 0;
    int32_t m_Count = 0;
    System::String* m_Name = nullptr;
    int32_t m_Gone = 0;
    System::ArrayOf<int16_t>* m_Shorts = nullptr;
};

class After : public System::Object
{
    VORTAN_CLASS(After, System::Object)

public:
    float m_Count = 0.0f;
    int32_t m_Pace = 0;
    System::String* m_Name = nullptr;
    int32_t m_New = 42;
    System::ArrayOf<int32_t>* m_Shorts = nullptr; // the elements widened
};

// References of a class with a long name: its stored type name runs past 128 bytes.
class ProbeWithAVeryLongNameThatKeepsGoingWellPastTheOldFixedBufferOfOneHundredAndTwentyEightBytesForTypeNamesOfReferences
    : public TavixEngine::Object
{
    VORTAN_CLASS(ProbeWithAVeryLongNameThatKeepsGoingWellPastTheOldFixedBufferOfOneHundredAndTwentyEightBytesForTypeNamesOfReferences,
                 TavixEngine::Object)
};
using LongProbe =
    ProbeWithAVeryLongNameThatKeepsGoingWellPastTheOldFixedBufferOfOneHundredAndTwentyEightBytesForTypeNamesOfReferences;

class LongReferenceHolder : public System::Object
{
    VORTAN_CLASS(LongReferenceHolder, System::Object)

public:
    LongProbe* m_Probe = nullptr;
};

} // namespace FieldTests
