// The stored forms of the particle parameter types: through the six back-ends and JSON.
#include <algorithm>
#include <type_traits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// Goes up with any change to the gradient's stored layout; the reader compares the stored number
// with the constant below to choose a colour form.
constexpr int kMinMaxGradientVersion = 2;
// Version 1 and lower stored the two colours packed.
constexpr int kLastPackedColorVersion = 1;

ColorRGBAf UnpackColor(ColorRGBA32 color)
{
    // Maps 0..255 linearly to 0..1 on each channel, so 255 gives 1.0 and 51 gives 0.2.
    return ColorRGBAf(float(color.r) / 255.0f, float(color.g) / 255.0f, float(color.b) / 255.0f, float(color.a) / 255.0f);
}

// Stored keys with non-finite times or values, or out of order, would break the cached-form build and
// the key search of the general evaluation.
void DropBadKeys(AnimationCurve& curve)
{
    curve.DropNonFiniteKeys();
    dynamic_array<Keyframe>& keys = curve.GetKeyArray();
    const auto earlier = [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; };
    // Keys with equal times count as ordered, so curves already in order skip both the sort and
    // the cache reset.
    if (!std::is_sorted(keys.begin(), keys.end(), earlier))
    {
        // The stable sort keeps keys that share a time in their stored order, which decides the
        // shape of a step between them.
        std::stable_sort(keys.begin(), keys.end(), earlier);
        // The sort writes straight into the key array, so the curve has to be told that anything
        // cached from the old order is stale.
        curve.InvalidateCache();
    }
}

// The colour is 8-bit in memory but stored as floats, so it travels through a float copy.
template <class TransferFunction>
void TransferUnitColor(TransferFunction& transfer, ColorRGBA32& color, const char* name)
{
    ColorRGBAf value = UnpackColor(color);
    TransferColorValue(transfer, value, name);
    // Only a read brings in a new value. Writers leave the packed member untouched.
    if constexpr (kIsReadTransfer<TransferFunction>)
        color = ColorRGBA32::FromFloatColor(value);
}
} // namespace

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    // For the reference remapper the else branch is discarded at compile time, so that back-end
    // need not support the calls in it.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return; // no references
    }
    else
    {
        transfer.Transfer(scalar, "scalar");
        StoredAnimationCurve storedMax{maxCurve};
        transfer.Transfer(storedMax, "maxCurve");
        StoredAnimationCurve storedMin{minCurve};
        transfer.Transfer(storedMin, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        // Align is called only on back-ends that have it; the others compile without the call.
        if constexpr (requires { transfer.Align(); })
            transfer.Align();
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            DropBadKeys(maxCurve);
            DropBadKeys(minCurve);
            // The cached form is derived and not stored. It is rebuilt last, once the scalar, both
            // cleaned curves and the mode are in place.
            UpdatePolynomialCache();
        }
    }
}

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return; // no references
    }
    else
    {
        // The version has to pass before the colours, because the choice of their form below asks
        // for the stored number.
        TransferClassVersion(transfer, kMinMaxGradientVersion);
        StoredGradient storedMax{maxGradient};
        transfer.Transfer(storedMax, "maxGradient");
        StoredGradient storedMin{minGradient};
        transfer.Transfer(storedMin, "minGradient");
        bool packed = false;
        // Only the converting reader can select the old form: stored version 1 reads packed
        // colours, version 2 reads floats. Every other back-end uses the float form.
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            packed = transfer.StoredVersionAtMost(kLastPackedColorVersion);
        if (packed)
        {
            StoredColorRGBA storedMinColor{minColor};
            StoredColorRGBA storedMaxColor{maxColor};
            transfer.Transfer(storedMinColor, "minColor");
            transfer.Transfer(storedMaxColor, "maxColor");
            // This branch is reached only while reading, so the copy back needs no read check.
            minColor = storedMinColor.color;
            maxColor = storedMaxColor.color;
        }
        else
        {
            TransferUnitColor(transfer, minColor, "minColor");
            TransferUnitColor(transfer, maxColor, "maxColor");
        }
        transfer.Transfer(minMaxState, "minMaxState");
        if constexpr (requires { transfer.Align(); })
            transfer.Align();
    }
}

// The Transfer bodies live in this file, so each back-end needs an explicit instantiation here or
// its callers fail to link. Arg is unused; the JSON pair is listed by hand below.
#define TAVIX_INSTANTIATE_MINMAX_TRANSFER(Arg, Backend)          \
    template void MinMaxCurve::Transfer(Backend& transfer);      \
    template void MinMaxGradient::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MINMAX_TRANSFER, 0)
template void MinMaxCurve::Transfer(JsonTransferReader& transfer);
template void MinMaxCurve::Transfer(JsonTransferWriter& transfer);
template void MinMaxGradient::Transfer(JsonTransferReader& transfer);
template void MinMaxGradient::Transfer(JsonTransferWriter& transfer);
