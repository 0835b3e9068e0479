#pragma once

#include <cstdint>

#include "Runtime/Serialization/Json/JsonTypeNames.h"

// The JSON shape of the engine's value types: one routine per type, run by both JSON back-ends
// (Backend::kIsReading tells them apart). Members are transferred in the order the writer emits
// them; the reader looks each up by name. Reading-only steps (version upgrades, repairs) follow the
// members.

class JsonTransferReader;
class JsonTransferWriter;

// Object references (PPtr<T>::Transfer lands here): {"m_FileID": int, "m_PathID": SInt64}.
void TransferPPtrInstanceID(int32_t& instanceID, JsonTransferReader& transfer);
void TransferPPtrInstanceID(int32_t& instanceID, JsonTransferWriter& transfer);

// Flags the value types hand on for the other back-ends; they have no meaning in JSON.
constexpr TransferMetaFlags kJsonBitFieldBitsMetaFlags = 0x400001;
constexpr TransferMetaFlags kJsonCurveMemberMetaFlags = 0x1;

template <class Backend>
void TransferJsonVersion(Backend& transfer, int version)
{
    if constexpr (Backend::kIsReading)
        transfer.DeclareVersion(version);
    else
        transfer.WriteVersion(version);
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Vector2f& value)
{
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Vector3f& value)
{
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Vector4f& value)
{
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    transfer.Transfer(value.w, "w");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Quaternionf& value)
{
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    transfer.Transfer(value.w, "w");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Rectf& value)
{
    TransferJsonVersion(transfer, 2);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.width, "width");
    transfer.Transfer(value.height, "height");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, ColorRGBAf& value)
{
    transfer.Transfer(value.r, "r");
    transfer.Transfer(value.g, "g");
    transfer.Transfer(value.b, "b");
    transfer.Transfer(value.a, "a");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, ColorRGBA32& value)
{
    transfer.Transfer(value.r, "r");
    transfer.Transfer(value.g, "g");
    transfer.Transfer(value.b, "b");
    transfer.Transfer(value.a, "a");
}

// "eRC" is row R, column C: storage element R + 4 x C of the column-major matrix.
template <class Backend>
void TransferJsonValue(Backend& transfer, Matrix4x4f& value)
{
    static constexpr const char* kNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"},
                                                 {"e30", "e31", "e32", "e33"}};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(value.Get(row, column), kNames[row][column]);
    }
}

template <class Backend>
void TransferJsonValue(Backend& transfer, AABB& value)
{
    transfer.Transfer(value.m_Center, "m_Center");
    transfer.Transfer(value.m_Extent, "m_Extent");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, BitField& value)
{
    TransferJsonVersion(transfer, 2);
    transfer.Transfer(value.m_Bits, "m_Bits", kJsonBitFieldBitsMetaFlags);
    if constexpr (Backend::kIsReading)
    {
        if (transfer.QueryVersion() == 1)
            value.m_Bits = BitField::UpgradeVersion1Bits(value.m_Bits);
    }
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Keyframe& value)
{
    TransferJsonVersion(transfer, 2);
    transfer.Transfer(value.time, "time");
    transfer.Transfer(value.value, "value");
    transfer.Transfer(value.inSlope, "inSlope");
    transfer.Transfer(value.outSlope, "outSlope");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, AnimationCurve& value)
{
    TransferJsonVersion(transfer, 2);
    transfer.Transfer(value.GetKeyArray(), "m_Curve", kJsonCurveMemberMetaFlags);
    transfer.Transfer(value.m_PreInfinity, "m_PreInfinity", kJsonCurveMemberMetaFlags);
    transfer.Transfer(value.m_PostInfinity, "m_PostInfinity", kJsonCurveMemberMetaFlags);
    transfer.Transfer(value.m_RotationOrder, "m_RotationOrder", kJsonCurveMemberMetaFlags);
    if constexpr (Backend::kIsReading)
        value.InvalidateCache();
}

template <class Backend>
void TransferJsonValue(Backend& transfer, Gradient& value)
{
    static constexpr const char* kKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                                  "key4", "key5", "key6", "key7"};
    static constexpr const char* kColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                        "ctime4", "ctime5", "ctime6", "ctime7"};
    static constexpr const char* kAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                        "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(value.m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(value.m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(value.m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(value.m_Mode, "m_Mode");
    transfer.Transfer(value.m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys");
    if constexpr (Backend::kIsReading)
    {
        value.ValidateColorKeys();
        value.ValidateAlphaKeys();
    }
}

template <class Backend>
void TransferJsonValue(Backend& transfer, RectOffset& value)
{
    transfer.Transfer(value.m_Left, "m_Left");
    transfer.Transfer(value.m_Right, "m_Right");
    transfer.Transfer(value.m_Top, "m_Top");
    transfer.Transfer(value.m_Bottom, "m_Bottom");
}

// References inside GUI styles carry the instance id itself: {"instanceID": int}.
template <const char* const* TypeName>
struct JsonInstanceIDReference
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return *TypeName; }
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(instanceID, "instanceID");
    }
};

inline constexpr const char* kJsonFontReferenceTypeName = "PPtr<Font>";
inline constexpr const char* kJsonTextureReferenceTypeName = "PPtr<Texture2D>";
using JsonFontReference = JsonInstanceIDReference<&kJsonFontReferenceTypeName>;
using JsonTextureReference = JsonInstanceIDReference<&kJsonTextureReferenceTypeName>;

// The reader reads into a zeroed reference, so a present member without "instanceID" gives 0.
template <class Reference, class Backend>
void TransferJsonInstanceIDReference(Backend& transfer, int32_t& instanceID, const char* name)
{
    Reference reference;
    if constexpr (!Backend::kIsReading)
        reference.instanceID = instanceID;
    transfer.Transfer(reference, name);
    if constexpr (Backend::kIsReading)
    {
        if (transfer.LastMemberFound())
            instanceID = reference.instanceID;
    }
}

template <class Backend>
void TransferJsonValue(Backend& transfer, GUIStyleState& value)
{
    TransferJsonInstanceIDReference<JsonTextureReference>(transfer, value.m_Background, "m_Background");
    transfer.Transfer(value.m_TextColor, "m_TextColor");
}

template <class Backend>
void TransferJsonValue(Backend& transfer, GUIStyle& value)
{
    transfer.Transfer(value.m_Name, "m_Name");
    transfer.Transfer(value.m_Normal, "m_Normal");
    transfer.Transfer(value.m_Hover, "m_Hover");
    transfer.Transfer(value.m_Active, "m_Active");
    transfer.Transfer(value.m_Focused, "m_Focused");
    transfer.Transfer(value.m_OnNormal, "m_OnNormal");
    transfer.Transfer(value.m_OnHover, "m_OnHover");
    transfer.Transfer(value.m_OnActive, "m_OnActive");
    transfer.Transfer(value.m_OnFocused, "m_OnFocused");
    transfer.Transfer(value.m_Border, "m_Border");
    transfer.Transfer(value.m_Margin, "m_Margin");
    transfer.Transfer(value.m_Padding, "m_Padding");
    transfer.Transfer(value.m_Overflow, "m_Overflow");
    TransferJsonInstanceIDReference<JsonFontReference>(transfer, value.m_Font, "m_Font");
    transfer.Transfer(value.m_FontSize, "m_FontSize");
    transfer.Transfer(value.m_FontStyle, "m_FontStyle");
    transfer.Transfer(value.m_Alignment, "m_Alignment");
    transfer.Transfer(value.m_WordWrap, "m_WordWrap");
    transfer.Transfer(value.m_RichText, "m_RichText");
    transfer.Transfer(value.m_TextClipping, "m_TextClipping");
    transfer.Transfer(value.m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(value.m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(value.m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(value.m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(value.m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(value.m_StretchHeight, "m_StretchHeight");
}
