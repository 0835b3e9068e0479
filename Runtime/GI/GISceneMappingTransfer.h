/*
 * Moves the GI scene mapping and the GI settings to and from serialized data with one set of
 * templates, so the same statements serve reading and writing. The record arrays of the mapping go
 * through TransferRecords, which hands each element to a small function for its type. The order of
 * the transfer calls and their name strings make up the stored layout, so moving or renaming one
 * changes the format. After a read the mapping checks its indices and rebuilds its lookup data,
 * while the settings translate a field of older data.
 */
#pragma once

// The stored forms of the GI scene mapping and of the GI settings, for the manager that owns them
// (lightmap settings). Included by that manager's source, which instantiates them.
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Hash128Transfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/GISceneMapping.h"
#include "Runtime/GI/GISettings.h"

namespace gi_stored_form
{
constexpr int kSceneMappingVersion = 1;
// Data of version 1 or below holds the flag m_DynamicEnv in place of the numeric lighting mode;
// GISettings::Transfer converts it.
constexpr int kGISettingsVersion = 2;

template <class TransferFunction>
void TransferRenderer(TransferFunction& t, GIRendererInformation& info)
{
    // The record keeps a bare instance ID but the stored form is an object reference, so the ID is
    // wrapped for the transfer and taken out again afterwards.
    PPtr<Object> renderer(info.renderer);
    t.Transfer(renderer, "renderer");
    info.renderer = renderer.GetInstanceID();
    TransferVector4Value(t, info.dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    t.Transfer(info.systemId, "systemId");
    TransferHash128(t, info.instanceHash, "instanceHash");
}

template <class TransferFunction>
void TransferSystem(TransferFunction& t, GISystemInformation& info)
{
    // Signed in memory, unsigned in the stored form. The casts keep the 32 bits: -1 is written as
    // 4294967295 and read back as -1.
    uint32_t rendererIndex = static_cast<uint32_t>(info.rendererIndex);
    uint32_t rendererSize = static_cast<uint32_t>(info.rendererSize);
    t.Transfer(rendererIndex, "rendererIndex");
    t.Transfer(rendererSize, "rendererSize");
    info.rendererIndex = static_cast<int32_t>(rendererIndex);
    info.rendererSize = static_cast<int32_t>(rendererSize);
    t.Transfer(info.atlasIndex, "atlasIndex");
    t.Transfer(info.atlasOffsetX, "atlasOffsetX");
    t.Transfer(info.atlasOffsetY, "atlasOffsetY");
    TransferHash128(t, info.inputSystemHash, "inputSystemHash");
    TransferHash128(t, info.radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction>
void TransferAtlas(TransferFunction& t, GISystemAtlasInformation& info)
{
    t.Transfer(info.atlasSize, "atlasSize");
    TransferHash128(t, info.atlasHash, "atlasHash");
    t.Transfer(info.firstSystemId, "firstSystemId");
}

template <class TransferFunction>
void TransferChunks(TransferFunction& t, GITerrainChunksInformation& info)
{
    t.Transfer(info.firstSystemId, "firstSystemId");
    t.Transfer(info.numChunksInX, "numChunksInX");
    t.Transfer(info.numChunksInY, "numChunksInY");
}

// One array of records named typeName, each through fields(t, element).
template <class TransferFunction, class Element, class Fields>
void TransferRecords(TransferFunction& transfer, dynamic_array<Element>& array, const char* name, const char* typeName, Fields fields)
{
    TransferArrayOf(transfer, array, name, "vector", [&](TransferFunction& t, Element& element) {
        // The nested record supplies its own transfer object f, hence the auto parameters of the
        // callers' lambdas. The fields must go through f and not through the outer t.
        TransferNestedRecord(t, "data", typeName, &element, kNoTransferMetaFlags, [&](auto& f) { fields(f, element); });
    });
}
} // namespace gi_stored_form

template <class TransferFunction>
void GISceneMapping::Transfer(TransferFunction& transfer)
{
    using namespace gi_stored_form;
    static_assert(!kIsJsonTransfer<TransferFunction>, "the mapping has binary stored forms only");
    TransferClassVersion(transfer, kSceneMappingVersion);
    TransferRecords(transfer, m_Renderers, "m_Renderers", "GIRendererInformation",
                    [](auto& t, GIRendererInformation& e) { TransferRenderer(t, e); });
    TransferRecords(transfer, m_Systems, "m_Systems", "GISystemInformation",
                    [](auto& t, GISystemInformation& e) { TransferSystem(t, e); });
    TransferArrayOf(transfer, m_Probesets, "m_Probesets", "vector",
                    [](TransferFunction& t, Hash128& hash) { TransferHash128(t, hash, "data"); });
    TransferRecords(transfer, m_SystemAtlases, "m_SystemAtlases", "GISystemAtlasInformation",
                    [](auto& t, GISystemAtlasInformation& e) { TransferAtlas(t, e); });
    TransferRecords(transfer, m_TerrainChunks, "m_TerrainChunks", "GITerrainChunksInformation",
                    [](auto& t, GITerrainChunksInformation& e) { TransferChunks(t, e); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        // The scene ranges are not part of the stored form, so those held before the read would
        // describe arrays that have just been replaced.
        m_SceneRanges.clear();
        const char* fault = FindStoredIndexFault();
        // A fault is reported as text, and no text means the indices are consistent. One bad index
        // empties the whole mapping, not just the record that holds it.
        if (fault[0] != '\0')
        {
            ErrorString(Format("The GI scene mapping is corrupt: %s. It is loaded empty.", fault));
            Clear();
        }
        // Runs after a Clear as well, so the index matches the arrays that were kept, even empty
        // ones.
        RebuildRendererIndex();
    }
}

template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, gi_stored_form::kGISettingsVersion);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    TransferAlign(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // This comes after the regular fields so that it overrides the mode they left. A stored
        // false gives mode 1; the local starts as true, so a read that leaves it untouched gives
        // mode 0.
        if (transfer.StoredVersionAtMost(1))
        {
            // Older data said whether the environment was lit dynamically.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
        }
    }
}
