/*
 * Registers the test enums, structs and classes with the script runtime, so that field
 * serialization can find them by image, namespace and name. Each block repeats by hand the members
 * declared in the header and adds the flags, attributes and interfaces that decide how a member is
 * treated. The C++ type alone therefore does not settle what is stored: a new field needs an entry
 * here too. LinkFieldTestClasses at the end touches a set of these classes through StaticClass().
 */
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"

using namespace FieldTests;

// The header only declares this static member, so it needs one definition here for the address
// that its registration uses.
int32_t Everything::s_Static = 0;

// Neither named value is 0 (Low is 1, High is 9), so a zeroed Level field matches no name.
VORTAN_ENUM_BEGIN(Level, kImage, "FieldTests", "Level", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Low);
    VORTAN_ENUM_VALUE(High);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(Tiny, kImage, "FieldTests", "Tiny", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(A);
    // B is 200 in an unsigned byte. Read as a signed byte it would turn into -56, so this value
    // shows whether the underlying type is respected.
    VORTAN_ENUM_VALUE(B);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(Huge, kImage, "FieldTests", "Huge", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Big);
// Huge rests on int64_t, unlike Level (32 bits) and Tiny (8 bits). That width is what makes a
// field of this type unsupported.
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Spot, kImage, "FieldTests", "Spot", kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Leaf, kImage, "FieldTests", "Leaf", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Spot, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Derived, kImage, "FieldTests", "Derived", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Extra, kVortanFieldAttrPublic);
// Only the field that Derived adds is listed. The three from Leaf stay in Leaf's own block, which
// gives the order m_Value, m_Label, m_Spot, m_Extra.
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Probe, kImage, "FieldTests", "Probe", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Everything, kImage, "FieldTests", "Everything", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Bool, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Char, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_SInt8, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UInt8, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_SInt16, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UInt16, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_SInt32, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UInt32, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_SInt64, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UInt64, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Float, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Double, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_String, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Level, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Tiny, kVortanFieldAttrPublic);
    // Registered like its neighbours so that the selection rules meet it and reject it for its
    // type, not for a missing entry.
    VORTAN_FIELD(m_Huge, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Vector2, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Vector3, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Vector4, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Quaternion, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Rect, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Color, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Color32, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_LayerMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Bounds, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Matrix, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Object, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Probe, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Leaf, kVortanFieldAttrPublic);
    // Spot is a struct, so its x and y lie within Everything itself and the field cannot be null,
    // while m_Leaf above is a pointer that can be.
    VORTAN_FIELD(m_Spot, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Ints, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Bools, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Bytes, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Strings, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Matrices, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Points, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Floats, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Leaves, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Spots, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Objects, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Wrapped, kVortanFieldAttrPublic);
    // Statics go through their own macro, as the value belongs to the class and has no place
    // inside an instance.
    VORTAN_STATIC_FIELD(s_Static, kVortanFieldAttrPublic);
    // From here to m_Self each field is left out for a different reason. This one is public, so
    // the init-only flag alone excludes it.
    VORTAN_FIELD(m_ReadOnly, kVortanFieldAttrPublic | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(m_NotSerialized, kVortanFieldAttrPublic | kVortanFieldAttrNotSerialized);
    // No attribute accompanies the private flag here. Compare m_Marked below, which has the same
    // visibility but is stored.
    VORTAN_FIELD(m_Private, kVortanFieldAttrPrivate);
    // Public and unflagged, so it is the dictionary type that keeps it out.
    VORTAN_FIELD(m_Map, kVortanFieldAttrPublic);
    // A field of the class's own type: following it would open another Everything inside each
    // Everything.
    VORTAN_FIELD(m_Self, kVortanFieldAttrPublic);
    // The SerializeField attribute overrides the private flag. Dropping it would make this field
    // behave like m_Private.
    VORTAN_FIELD(m_Marked, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Chain, kImage, "FieldTests", "Chain", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Depth, kVortanFieldAttrPublic);
    // Chain leads to ChainLink and ChainLink leads back to Chain, so the nesting has no natural
    // end and relies on the depth limit.
    VORTAN_FIELD(m_Link, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ChainLink, kImage, "FieldTests", "ChainLink", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Chain, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Receiver, kImage, "FieldTests", "Receiver", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Stored, kVortanFieldAttrPublic);
    // Kept out of the stream, so after a read it can only be right if OnAfterDeserialize ran. A
    // live 21 is stored as 42 and halved back to 21.
    VORTAN_FIELD(m_Live, kVortanFieldAttrPublic | kVortanFieldAttrNotSerialized);
    // Both counters are private and unmarked, so they are not stored and each object counts just
    // its own callbacks.
    VORTAN_FIELD(m_BeforeCalls, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AfterCalls, kVortanFieldAttrPrivate);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    // The interface entry is what makes the two methods callbacks. Lookalike registers the same
    // method names without it and is not called.
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(InlineReceiver, kImage, "FieldTests", "InlineReceiver",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Stored, kVortanFieldAttrPublic);
    // Has the same role as in Receiver, but the callbacks must change the struct inside its owner.
    // Run on a copy, their result would be lost.
    VORTAN_FIELD(m_Live, kVortanFieldAttrPublic | kVortanFieldAttrNotSerialized);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ReceiverHolder, kImage, "FieldTests", "ReceiverHolder", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Inline, kVortanFieldAttrPublic);
    // Follows the inline struct, so a read that consumed too much or too little for m_Inline would
    // show up as a wrong value here.
    VORTAN_FIELD(m_After, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ThrowingReceiver, kImage, "FieldTests", "ThrowingReceiver", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    // This callback raises an argument-null exception after the read, while OnBeforeSerialize is
    // empty, so writing such an object goes through undisturbed.
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Lookalike, kImage, "FieldTests", "Lookalike", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPublic);
    // Both methods raise this one counter, so a call to either of them shows as a value other than
    // 0.
    VORTAN_FIELD(m_Calls, kVortanFieldAttrPrivate);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HookedStyle, kImage, "FieldTests", "HookedStyle", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Calls, kVortanFieldAttrPrivate);
    // The hook is private, fills no slot and comes with no interface, so its name is the only way
    // to find it. DerivedHookedStyle registers no method of its own, so a search starting there
    // has to go on to this base class.
    VORTAN_METHOD(InternalOnAfterDeserialize, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DerivedHookedStyle, kImage, "FieldTests", "DerivedHookedStyle",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ParameterHookedStyle, kImage, "FieldTests", "ParameterHookedStyle",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Calls, kVortanFieldAttrPrivate);
    // Same name as the hook in HookedStyle, but it takes an int32_t and adds it to m_Calls. The
    // field is thus a sum of arguments: one call with 3 gives 3, not 1.
    VORTAN_METHOD(InternalOnAfterDeserialize, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Wrapped, kImage, "FieldTests", "Wrapped", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Curve, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Gradient, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Offset, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Style, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Curves, kVortanFieldAttrPublic);
    // The one List among the wrapper collections; the other three are arrays, so both container
    // kinds are covered.
    VORTAN_FIELD(m_Gradients, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Offsets, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Styles, kVortanFieldAttrPublic);
    // Keyframe is held by value, unlike the wrapper pointers above, so it follows the path of a
    // plain struct.
    VORTAN_FIELD(m_Key, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Before, kImage, "FieldTests", "Before", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Name, kVortanFieldAttrPublic);
    // After has no field of this name, so a reader must skip the stored value and still find
    // m_Shorts behind it.
    VORTAN_FIELD(m_Gone, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Shorts, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(After, kImage, "FieldTests", "After", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    // After lists m_Count before m_Pace, while Before has m_Speed before m_Count. Matching by
    // position would swap the two values, so fields have to be matched by name.
    VORTAN_FIELD(m_Pace, kVortanFieldAttrPublic);
    // Ties the stored name m_Speed to m_Pace: a stored speed of 7 arrives in m_Pace as 7. Without
    // this entry the names differ and m_Pace would stay 0.
    VORTAN_FIELD_ATTRIBUTE(m_Pace, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Speed");
    VORTAN_FIELD(m_Name, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_New, kVortanFieldAttrPublic);
    // The name is unchanged but the elements grow from int16_t to int32_t, so each one must be
    // converted; copying the bytes would merge two shorts into one int.
    VORTAN_FIELD(m_Shorts, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LongProbe, kImage, "FieldTests",
                   "ProbeWithAVeryLongNameThatKeepsGoingWellPastTheOldFixedBufferOfOneHundredAndTwentyEightBytesForTypeNamesOfReferencesAndOnAndOnAndOn",
                   kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LongReferenceHolder, kImage, "FieldTests", "LongReferenceHolder",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Probe, kVortanFieldAttrPublic);
// The name registered for LongProbe has 131 characters, while the C++ identifier has only 116. It
// is the registered string that passes 128, so shortening it to match the identifier would lose
// the case.
VORTAN_CLASS_END()

void FieldTests::LinkFieldTestClasses()
{
    // The array is filled on the first call only. Its elements are volatile, so the compiler must
    // keep the stores, and with them the StaticClass() calls, although nothing reads the array.
    // The cast to void just silences the unused-variable warning.
    static const VortanClass* volatile s_Units[] = {Everything::StaticClass(), Chain::StaticClass(), Receiver::StaticClass(),
                                                    ReceiverHolder::StaticClass(), ThrowingReceiver::StaticClass(),
                                                    Lookalike::StaticClass(), HookedStyle::StaticClass(),
                                                    DerivedHookedStyle::StaticClass(), ParameterHookedStyle::StaticClass(),
                                                    Wrapped::StaticClass(), Before::StaticClass(), After::StaticClass(),
                                                    LongReferenceHolder::StaticClass()};
    (void)s_Units;
}
