#include "Runtime/Meshes/LineParameters.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
// The stored forms the parameters are made of, read into the engine's curve and gradient.
struct StoredKeyframe
{
    static const char* GetTypeString() { return "Keyframe"; }
    void Transfer(ConvertingBinaryReader& transfer)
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

    explicit StoredAnimationCurve(AnimationCurve& target)
        : curve(target), keys(LabelAllocator<StoredKeyframe>(MemoryLabel::TempAlloc))
    {
    }

    void Transfer(ConvertingBinaryReader& transfer)
    {
        // The current keys stand in for a missing "m_Curve".
        keys.resize(static_cast<size_t>(curve.GetKeyCount()));
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            keys[static_cast<size_t>(i)].key = curve.GetKey(i);
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder");

        dynamic_array<Keyframe>& stored = curve.GetKeyArray();
        stored.clear();
        for (const StoredKeyframe& record : keys)
            stored.push_back(record.key);
        curve.InvalidateCache();
    }

    AnimationCurve& curve;
    std::vector<StoredKeyframe, LabelAllocator<StoredKeyframe>> keys;
};

struct StoredGradient
{
    static const char* GetTypeString() { return "Gradient"; }

    explicit StoredGradient(Gradient& target) : gradient(target) {}

    void Transfer(ConvertingBinaryReader& transfer)
    {
        char name[16];
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            StoredColorRGBA key;
            key.color = gradient.m_Keys[i];
            std::snprintf(name, sizeof(name), "key%d", i);
            transfer.Transfer(key, name);
            gradient.m_Keys[i] = key.color;
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            std::snprintf(name, sizeof(name), "ctime%d", i);
            transfer.Transfer(gradient.m_ColorTimes[i], name);
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            std::snprintf(name, sizeof(name), "atime%d", i);
            transfer.Transfer(gradient.m_AlphaTimes[i], name);
        }
        transfer.Transfer(gradient.m_Mode, "m_Mode");
        transfer.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys");
        gradient.ValidateColorKeys();
        gradient.ValidateAlphaKeys();
    }

    Gradient& gradient;
};
} // namespace

void StoredColorRGBA::Transfer(ConvertingBinaryReader& transfer)
{
    uint32_t packed = color.GetUInt32();
    transfer.Transfer(packed, "rgba");
    // The bytes are r, g, b, a in every file: undo the reader's reversal of the word.
    if (transfer.IsSwapping())
        packed = __builtin_bswap32(packed);
    color = ColorRGBA32::FromUInt32(packed);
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

void LineParameters::Transfer(ConvertingBinaryReader& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    StoredAnimationCurve curve(widthCurve);
    transfer.Transfer(curve, "widthCurve");
    StoredGradient gradient(colorGradient);
    transfer.Transfer(gradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
}
