#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Serialization/AnimationCurveStoredForm.h"
#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/StoredReferenceTransfers.h"
#include "Runtime/Serialization/TransferBackends.h"

// The stored forms of the engine values that are no plain structs of numbers: a curve, a gradient, the
// offsets and the style of the immediate-mode GUI. Engine classes holding such a value and script fields
// of the value's wrapper class store it the same way, through these records.

// The raw "ColorRGBA" record of stored data: bytes r, g, b, a in that order in every file byte
// order (the swapping readers reverse the word; this reverses it back).
struct StoredColorRGBA
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA32 color = ColorRGBA32::clear;
};

template <class TransferFunction>
constexpr bool kStoredFormReadsStream = std::is_same_v<TransferFunction, StreamReader> ||
                                        std::is_same_v<TransferFunction, SwappingStreamReader> ||
                                        std::is_same_v<TransferFunction, ConvertingBinaryReader>;

// Eight colour keys, eight colour-key times, eight alpha-key times (16-bit), the mode, the two key
// counts (bytes), aligned. Counts read outside [2, 8] are repaired so evaluation stays in the keys.
struct StoredGradient
{
    static const char* GetTypeString() { return "Gradient"; }

    Gradient& gradient;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                              "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                    "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                    "atime4", "atime5", "atime6", "atime7"};
        constexpr TransferMetaFlags kKeyMetaFlags = 1;
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            StoredColorRGBA key;
            key.color = gradient.m_Keys[i];
            transfer.Transfer(key, kKeys[i], kKeyMetaFlags);
            gradient.m_Keys[i] = key.color;
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.m_ColorTimes[i], kColorTimes[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.m_AlphaTimes[i], kAlphaTimes[i]);
        transfer.Transfer(gradient.m_Mode, "m_Mode");
        transfer.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys");
        if constexpr (requires { transfer.Align(); }) // JSON has no padding
            transfer.Align();
        if constexpr (kStoredFormReadsStream<TransferFunction>)
        {
            gradient.ValidateColorKeys();
            gradient.ValidateAlphaKeys();
        }
    }
};

// Left, right, top, bottom.
struct StoredRectOffset
{
    static const char* GetTypeString() { return "RectOffset"; }

    RectOffset& offset;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset.m_Left, "m_Left");
        transfer.Transfer(offset.m_Right, "m_Right");
        transfer.Transfer(offset.m_Top, "m_Top");
        transfer.Transfer(offset.m_Bottom, "m_Bottom");
    }
};

// A reference stored as its own node ("m_FileID", "m_PathID"); the stream forms hold the pair in place.
template <class TransferFunction>
void TransferStoredReference(TransferFunction& transfer, int32_t& instanceID, const char* name, const char* typeName)
{
    TransferNestedRecord(transfer, name, typeName, &instanceID, kNoTransferMetaFlags,
                         [&](TransferFunction& t) { TransferPPtrInstanceID(instanceID, t); });
}

// The style in the binary back-ends: the name, eight states (a texture reference and a text colour),
// four offsets, the font reference, three ints, two flags, two ints, the content offset, the fixed
// sizes and the stretch flags, aligned after the name and after each pair of flags.
struct StoredGUIStyle
{
    static const char* GetTypeString() { return "GUIStyle"; }

    GUIStyle& style;

    template <class TransferFunction>
    static void TransferColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
    {
        constexpr TransferMetaFlags kValueTypeFlag = 0x200000;
        constexpr TransferMetaFlags kHidden = 0x1;
        TransferNestedRecord(transfer, name, "ColorRGBA", &color, kValueTypeFlag, [&](TransferFunction& t) {
            t.Transfer(color.r, "r", kHidden);
            t.Transfer(color.g, "g", kHidden);
            t.Transfer(color.b, "b", kHidden);
            t.Transfer(color.a, "a", kHidden);
        });
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(style.m_Name, "m_Name");
        transfer.Align();
        GUIStyleState* const states[] = {&style.m_Normal,   &style.m_Hover,    &style.m_Active,   &style.m_Focused,
                                         &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
        static const char* const kStateNames[] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                  "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < 8; ++i)
        {
            GUIStyleState* state = states[i];
            TransferNestedRecord(transfer, kStateNames[i], "GUIStyleState", state, kNoTransferMetaFlags,
                                 [&](TransferFunction& t) {
                                     TransferStoredReference(t, state->m_Background, "m_Background", "PPtr<Texture2D>");
                                     TransferColor(t, state->m_TextColor, "m_TextColor");
                                 });
        }
        RectOffset* const offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
        static const char* const kOffsetNames[] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        for (int i = 0; i < 4; ++i)
        {
            StoredRectOffset record{*offsets[i]};
            TransferNestedRecord(transfer, kOffsetNames[i], "RectOffset", offsets[i], kNoTransferMetaFlags,
                                 [&](TransferFunction& t) { record.Transfer(t); });
        }
        TransferStoredReference(transfer, style.m_Font, "m_Font", "PPtr<Font>");
        transfer.Transfer(style.m_FontSize, "m_FontSize");
        transfer.Transfer(style.m_FontStyle, "m_FontStyle");
        transfer.Transfer(style.m_Alignment, "m_Alignment");
        transfer.Transfer(style.m_WordWrap, "m_WordWrap");
        transfer.Transfer(style.m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(style.m_TextClipping, "m_TextClipping");
        transfer.Transfer(style.m_ImagePosition, "m_ImagePosition");
        TransferNestedRecord(transfer, "m_ContentOffset", "Vector2f", &style.m_ContentOffset, 0x200000,
                             [&](TransferFunction& t) {
                                 t.Transfer(style.m_ContentOffset.x, "x");
                                 t.Transfer(style.m_ContentOffset.y, "y");
                             });
        transfer.Transfer(style.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(style.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(style.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(style.m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// The least bytes the stream forms take, for checking a stored count of them against the data left.
constexpr size_t kStoredAnimationCurveLeastBytes = 4 + 3 * 4;
constexpr size_t kStoredGradientLeastBytes = Gradient::kMaxKeys * (4 + 2 + 2) + 4 + 2;
constexpr size_t kStoredRectOffsetBytes = 4 * 4;
constexpr size_t kStoredGUIStyleLeastBytes = 4 + 8 * (12 + 16) + 4 * kStoredRectOffsetBytes + 12 + 3 * 4 + 2 + 2 * 4 +
                                             4 * 4 + 2;
