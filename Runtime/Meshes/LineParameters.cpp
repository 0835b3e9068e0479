#include "Runtime/Meshes/LineParameters.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr int kMaxLineVertices = 90;
constexpr int kVersionWithWidthsAndColors = 1;

// The stored forms the parameters are made of, moved between the engine's curve and gradient and
// every back-end.
struct StoredKeyframe
{
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value");
        transfer.Transfer(key.inSlope, "inSlope");
        transfer.Transfer(key.outSlope, "outSlope");
    }

    Keyframe key{0.0f, 0.0f};
};

struct StoredAnimationCurve
{
    static const char* GetTypeString() { return "AnimationCurve"; }

    AnimationCurve& curve;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current keys stand in for a missing "m_Curve".
        dynamic_array<StoredKeyframe> keys(MemoryLabel::TempAlloc);
        keys.resize_uninitialized(size_t(curve.GetKeyCount()));
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            keys[size_t(i)].key = curve.GetKey(i);
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder");
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            dynamic_array<Keyframe>& stored = curve.GetKeyArray();
            stored.clear();
            for (const StoredKeyframe& record : keys)
                stored.push_back(record.key);
            curve.InvalidateCache();
        }
    }
};

struct StoredGradient
{
    static const char* GetTypeString() { return "Gradient"; }

    Gradient& gradient;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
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
        transfer.Align();
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            gradient.ValidateColorKeys();
            gradient.ValidateAlphaKeys();
        }
    }
};

template <class TransferFunction>
bool SwapsValues(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SwappingStreamReader>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        return transfer.IsSwapping();
    else
        return false;
}
} // namespace

template <class TransferFunction>
void StoredColorRGBA::Transfer(TransferFunction& transfer)
{
    uint32_t packed = color.GetUInt32();
    transfer.Transfer(packed, "rgba");
    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        // The bytes are r, g, b, a in every file: undo the reader's reversal of the word.
        if (SwapsValues(transfer))
            packed = __builtin_bswap32(packed);
        color = ColorRGBA32::FromUInt32(packed);
    }
}

LineParameters::LineParameters(MemoryLabel label) : ThreadSharedObject(label)
{
    Reset();
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    dynamic_array<Keyframe>& keys = widthCurve.GetKeyArray();
    keys.clear();
    keys.push_back(Keyframe(0.0f, 1.0f));
    widthCurve.InvalidateCache();
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
}

LineParameters* LineParameters::Unshare()
{
    if (GetRefCount() == 1)
        return this;
    LineParameters* copy = TAVIX_NEW(LineParameters, GetLabel(), GetLabel());
    if (copy == nullptr)
        return this; // out of memory was reported; keep writing to the shared one rather than crash
    copy->widthMultiplier = widthMultiplier;
    copy->widthCurve = widthCurve;
    copy->colorGradient = colorGradient;
    copy->numCornerVertices = numCornerVertices;
    copy->numCapVertices = numCapVertices;
    copy->alignment = alignment;
    copy->textureMode = textureMode;
    Release();
    return copy;
}

void LineParameters::ApplyLineConsistency()
{
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, kMaxLineVertices);
    numCapVertices = std::clamp(numCapVertices, 0, kMaxLineVertices);
}

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    StoredAnimationCurve curve{widthCurve};
    transfer.Transfer(curve, "widthCurve");
    StoredGradient gradient{colorGradient};
    transfer.Transfer(gradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kVersionWithWidthsAndColors))
            UpgradeVersion1(transfer);
    }
}

// Widths (s, e): multiplier m = max(s, e) when above 1, else 1; curve keys s / m at 0 and e / m at 1.
// Colours: the start and end colours as keys at 0 and 1, their alpha as the alpha keys.
void LineParameters::UpgradeVersion1(ConvertingBinaryReader& transfer)
{
    float start = 0.0f;
    float end = 0.0f;
    transfer.Transfer(start, "startWidth");
    transfer.Transfer(end, "endWidth");
    const float larger = end > start ? end : start;
    const float multiplier = larger > 1.0f ? larger : 1.0f;
    widthMultiplier = multiplier;
    widthCurve.RemoveKeys(0, widthCurve.GetKeyCount());
    widthCurve.AddKey(Keyframe(0.0f, start / multiplier));
    widthCurve.AddKey(Keyframe(1.0f, end / multiplier));

    StoredColorRGBA startColor, endColor;
    startColor.color = ColorRGBA32(0, 0, 0, 0);
    endColor.color = ColorRGBA32(0, 0, 0, 0);
    transfer.Transfer(startColor, "m_StartColor");
    const bool hasStart = transfer.DidReadLastField();
    transfer.Transfer(endColor, "m_EndColor");
    if (!hasStart && !transfer.DidReadLastField())
        return; // no colours stored: the gradient keeps its keys
    auto unit = [](uint8_t byte) { return float(byte) / 255.0f; };
    const ColorRGBA32 s = startColor.color, e = endColor.color;
    const GradientColorKey colors[2] = {{ColorRGBAf(unit(s.r), unit(s.g), unit(s.b), unit(s.a)), 0.0f},
                                        {ColorRGBAf(unit(e.r), unit(e.g), unit(e.b), unit(e.a)), 1.0f}};
    const GradientAlphaKey alphas[2] = {{unit(s.a), 0.0f}, {unit(e.a), 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}

#define TAVIX_INSTANTIATE_LINE_TRANSFER(Arg, Backend)          \
    template void LineParameters::Transfer(Backend& transfer); \
    template void StoredColorRGBA::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_LINE_TRANSFER, 0)
