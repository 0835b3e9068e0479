/*
 * Resets, copies, repairs and serializes the width, colour and shape settings that renderers share
 * with their geometry jobs. A writer first calls Unshare and stores the result, so jobs holding
 * the old instance keep reading unchanged values. Transfer moves the fields through the
 * instantiated back-ends; for version-1 data the converting reader then runs UpgradeVersion1,
 * which derives widths and colours from the start and end fields.
 */
#include "Runtime/Meshes/LineParameters.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr int kMaxLineVertices = 90;
constexpr int kVersionWithWidthsAndColors = 1;
} // namespace

LineParameters::LineParameters(MemoryLabel label) : ThreadSharedObject(label)
{
    Reset();
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    // The key array is edited directly, so the curve's cache has to be invalidated by hand
    // afterwards.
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

// The fields are copied by hand: one added to the class must be added here too, or it falls back
// to its initial value when shared settings are edited.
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
    // Given back only after the copying, as this instance may be freed once the other holders let
    // go.
    Release();
    return copy;
}

void LineParameters::ApplyLineConsistency()
{
    // NaN fails the comparison as well, so the negated test sends it to 0.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, kMaxLineVertices);
    numCapVertices = std::clamp(numCapVertices, 0, kMaxLineVertices);
}

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kVersion);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    StoredAnimationCurve curve{widthCurve};
    transfer.Transfer(curve, "widthCurve");
    StoredGradient gradient{colorGradient};
    transfer.Transfer(gradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    // Compiled only for the reader that can tell the stored version. The upgrade runs after the
    // fields above, so its values win.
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
    // Widths 2 and 0.5 give multiplier 2 and keys 1 and 0.25; widths 0.5 and 0.2 give multiplier 1
    // and keys 0.5 and 0.2.
    widthMultiplier = multiplier;
    widthCurve.RemoveKeys(0, widthCurve.GetKeyCount());
    widthCurve.AddKey(Keyframe(0.0f, start / multiplier));
    widthCurve.AddKey(Keyframe(1.0f, end / multiplier));

    StoredColorRGBA startColor, endColor;
    startColor.color = ColorRGBA32(0, 0, 0, 0);
    endColor.color = ColorRGBA32(0, 0, 0, 0);
    transfer.Transfer(startColor, "m_StartColor");
    // Asked before the next Transfer, which changes the answer. One stored colour is enough to go
    // on; the other stays transparent black.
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

// Transfer is defined in a .cpp, so a back-end needs its explicit instantiation here or its
// callers fail to link.
#define TAVIX_INSTANTIATE_LINE_TRANSFER(Arg, Backend) template void LineParameters::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_LINE_TRANSFER, 0)
// Lines and trails in JSON (the content builder's sources) carry their parameters too.
template void LineParameters::Transfer(JsonTransferReader& transfer);
template void LineParameters::Transfer(JsonTransferWriter& transfer);
