/*
 * Gives the terrain, grass and tree shader property names their ids during static initialisation,
 * and derives two layout hashes from the wind names. A single static object's constructor makes
 * the Init calls one after another, so statement order there decides the order in which names
 * reach the registry. The hash code later uses those names as keys in temporary property sheets,
 * which means it must not run before that constructor has finished.
 */
#include "Runtime/Materials/TerrainPropertyNames.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace TerrainPropertyNames
{
// These definitions have to stay above s_InternInOrder: statics of one translation unit are
// initialised in definition order, so the names exist before its constructor fills them.
FastPropertyName kMainTex, kCutoff, kMaxDistanceSqr, kCameraPosition, kWaveAndDistance, kWavingTint, kCameraRight,
    kCameraUp;
FastPropertyName kControl, kSpecColor, kShininess, kSmoothness, kSpecularTex, kMetallicTex;
FastPropertyName kSplat[4], kNormal[4], kSpecular[4], kMetallic[4], kSmoothnessN[4];
FastPropertyName kWind, kWindQuality, kWindEnabled;
FastPropertyName kWindVectors[kWindVectorCount];
FastPropertyName kTerrainTreeLightDirections, kTerrainTreeLightColors, kTreeBillboardCameraRight,
    kTreeBillboardCameraUp, kTreeBillboardCameraFront, kTreeBillboardCameraPos, kTreeBillboardDistances;
} // namespace TerrainPropertyNames

namespace
{
using namespace TerrainPropertyNames;

// Statics of the renderers that repeat a name; they intern in their places in the order.
FastPropertyName s_DetailMainTex, s_SplatMainTex, s_WindSimEnabled, s_BillboardWindQuality;

// Runs parallel to kWindVectors: entry i names vector i. ComputeWindLayoutHash picks vectors by
// position, so moving an entry changes the reduced layout as well as the interning order.
const char* const kWindVectorNames[kWindVectorCount] = {
    "_ST_WindVector",       "_ST_WindGlobal",      "_ST_WindBranch",      "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",   "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",  "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",  "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation"};

// Holds no data; constructing its one instance is what runs the Init calls.
struct InternInOrder
{
    InternInOrder()
    {
        // 1. Grass and detail rendering.
        kMainTex.Init("_MainTex");
        kCutoff.Init("_Cutoff");
        s_DetailMainTex.Init("_MainTex");
        kMaxDistanceSqr.Init("_maxDistanceSqr");
        kCameraPosition.Init("_CameraPosition");
        kWaveAndDistance.Init("_WaveAndDistance");
        kWavingTint.Init("_WavingTint");
        kCameraRight.Init("_CameraRight");
        kCameraUp.Init("_CameraUp");
        // 2. Terrain splat rendering.
        kControl.Init("_Control");
        kSpecColor.Init("_SpecColor");
        kShininess.Init("_Shininess");
        kSmoothness.Init("_Smoothness");
        kSpecularTex.Init("_SpecularTex");
        kMetallicTex.Init("_MetallicTex");
        static const char* const kSplatNames[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
        static const char* const kNormalNames[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
        static const char* const kSpecularNames[4] = {"_Specular0", "_Specular1", "_Specular2", "_Specular3"};
        static const char* const kMetallicNames[4] = {"_Metallic0", "_Metallic1", "_Metallic2", "_Metallic3"};
        static const char* const kSmoothnessNames[4] = {"_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3"};
        // One loop per channel keeps each group of four together: _Splat0 to _Splat3 are interned
        // before _Normal0. Merging the loops would interleave the groups and change the order.
        for (int i = 0; i < 4; ++i)
            kSplat[i].Init(kSplatNames[i]);
        for (int i = 0; i < 4; ++i)
            kNormal[i].Init(kNormalNames[i]);
        for (int i = 0; i < 4; ++i)
            kSpecular[i].Init(kSpecularNames[i]);
        for (int i = 0; i < 4; ++i)
            kMetallic[i].Init(kMetallicNames[i]);
        for (int i = 0; i < 4; ++i)
            kSmoothnessN[i].Init(kSmoothnessNames[i]);
        s_SplatMainTex.Init("_MainTex");
        // 3. Tree wind.
        kWind.Init("_Wind");
        kWindQuality.Init("_WindQuality");
        kWindEnabled.Init("_WindEnabled");
        // 4. Wind simulation.
        for (int i = 0; i < kWindVectorCount; ++i)
            kWindVectors[i].Init(kWindVectorNames[i]);
        s_WindSimEnabled.Init("_WindEnabled");
        // 5. Tree lighting and billboards.
        s_BillboardWindQuality.Init("_WindQuality");
        kTerrainTreeLightDirections.Init("_TerrainTreeLightDirections");
        kTerrainTreeLightColors.Init("_TerrainTreeLightColors");
        kTreeBillboardCameraRight.Init("_TreeBillboardCameraRight");
        kTreeBillboardCameraUp.Init("_TreeBillboardCameraUp");
        kTreeBillboardCameraFront.Init("_TreeBillboardCameraFront");
        kTreeBillboardCameraPos.Init("_TreeBillboardCameraPos");
        kTreeBillboardDistances.Init("_TreeBillboardDistances");
    }
};
const InternInOrder s_InternInOrder;

// Builds a throwaway sheet with the properties of one layout and returns its hash. Values are zero
// in both layouts, so the two sheets differ only in which properties they hold.
uint32_t ComputeWindLayoutHash(bool fullWind)
{
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    // The counts match what is set below: one float plus 15 vectors for the full layout, one float
    // plus 3 vectors for the reduced one.
    sheet.ReserveProperties(fullWind ? 16 : 4);
    sheet.SetFloat(kWindEnabled, 0, 0.0f);
    const Vector4f zero(0, 0, 0, 0);
    if (fullWind)
    {
        // Every wind vector but the animation one.
        for (int i = 0; i < kWindVectorCount - 1; ++i)
            sheet.SetVector(kWindVectors[i], zero, 0);
    }
    else
    {
        // Entries 0, 1 and 6 are _ST_WindVector, _ST_WindGlobal and _ST_WindBranchAdherences.
        sheet.SetVector(kWindVectors[0], zero, 0);
        sheet.SetVector(kWindVectors[1], zero, 0);
        sheet.SetVector(kWindVectors[6], zero, 0);
    }
    return sheet.ComputeHash();
}
} // namespace

uint32_t GetWindLayoutHash(bool fullWind)
{
    // The first call computes both hashes, whichever one was asked for, and later calls return the
    // stored values. A call made before the names were interned would therefore fix hashes built
    // from unset names for the rest of the run.
    static const uint32_t kFull = ComputeWindLayoutHash(true);
    static const uint32_t kReduced = ComputeWindLayoutHash(false);
    return fullWind ? kFull : kReduced;
}
