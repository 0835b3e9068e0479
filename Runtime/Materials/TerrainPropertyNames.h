#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"

// The shader property names of the terrain, grass and tree renderers and of the tree wind, interned
// by this unit's static initialisers in a fixed order (so their registry ids keep their relative
// order) and valid once the property-name registry has started.
namespace TerrainPropertyNames
{
extern FastPropertyName kMainTex, kCutoff, kMaxDistanceSqr, kCameraPosition, kWaveAndDistance, kWavingTint, kCameraRight,
    kCameraUp;
extern FastPropertyName kControl, kSpecColor, kShininess, kSmoothness, kSpecularTex, kMetallicTex;
extern FastPropertyName kSplat[4], kNormal[4], kSpecular[4], kMetallic[4], kSmoothnessN[4];
extern FastPropertyName kWind, kWindQuality, kWindEnabled;
// _ST_WindVector ... _ST_WindAnimation in their order.
constexpr int kWindVectorCount = 16;
extern FastPropertyName kWindVectors[kWindVectorCount];
extern FastPropertyName kTerrainTreeLightDirections, kTerrainTreeLightColors, kTreeBillboardCameraRight,
    kTreeBillboardCameraUp, kTreeBillboardCameraFront, kTreeBillboardCameraPos, kTreeBillboardDistances;
} // namespace TerrainPropertyNames

// Layout identifiers of the wind parameter blocks: the hashes of property sheets holding the full
// (16 properties) or reduced (4 properties) wind layout with zero values. Main thread, after start-up.
uint32_t GetWindLayoutHash(bool fullWind);
