#pragma once

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"

class DynamicPropertySheet;
class GfxDevice;
struct ForwardLightsBlock;

constexpr int kPackedSHVectorCount = 7;

// The seven shader vectors of L2 harmonics, in the order SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC.
void PackSHVectors(const SphericalHarmonicsL2& sh, Vector4f out[kPackedSHVectorCount]);
// Writes them into the device's built-in block ("tavix_SHAr" ... "tavix_SHC").
void ApplySHToDevice(GfxDevice& device, const SphericalHarmonicsL2& sh);
// Stores them as the sheet's built-in values (copied to the device when the sheet is applied).
void ApplySHToSheet(DynamicPropertySheet& sheet, const SphericalHarmonicsL2& sh);

// Whether the next draw needs its lights set up again: always without a light block on either side,
// otherwise when main light, light counts, listed lights (in order) or the three fades and occlusion
// (beyond 1e-6) differ.
bool ForwardLightSetDiffers(const ForwardLightsBlock* previous, const ForwardLightsBlock* next);
