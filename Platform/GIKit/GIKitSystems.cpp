/*
 * Turns lights, sky and materials into exitance per cluster, and that into texture texels and
 * probe coefficients. SolveClusters reads a system's current exitance and fills its next one; the
 * worker swaps the two before WriteSystemOutput and SolveProbeSet run, so both see the fresh
 * result. The bounce therefore lags one update behind the direct light and builds up over
 * successive updates. A solve writes to its own system or probe set, which lets the worker run
 * several at once within a phase.
 */
#include "Platform/GIKit/GIKitSystems.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitUpdateManager.h"

namespace GIKit
{
namespace
{
// Adds b times scale to the colour and leaves w as it was in a.
Float4 Add(const Float4& a, const Float3& b, float scale)
{
    return Float4{a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale, a.w};
}

// Every light's irradiance at one point.
Float3 DirectIrradiance(const LightSet& lights, const Float3& position, const Float3& normal)
{
    Float3 sum;
    auto accumulate = [&sum](const Float3& e) {
        sum.x += e.x;
        sum.y += e.y;
        sum.z += e.z;
    };
    for (const auto& [guid, light] : lights.directional)
        accumulate(LightIrradiance(light, position, normal));
    for (const auto& [guid, light] : lights.point)
        accumulate(LightIrradiance(light, position, normal));
    for (const auto& [guid, light] : lights.spot)
        accumulate(LightIrradiance(light, position, normal));
    return sum;
}

// Mean over the cluster's sample points (their visibility bytes when the data covers them), or
// at the cluster's centre when it has none.
Float3 ClusterDirect(const InputWorkspace& ws, const VisibilityData* visibility, const LightSet& lights,
                     const ClusterRecord& cluster)
{
    if (cluster.sampleCount == 0 || ws.samples == nullptr)
        return DirectIrradiance(lights, cluster.position, cluster.normal);
    // The bytes are indexed with the workspace-wide sample number, so data of another length
    // cannot be matched to the samples and every point counts as fully visible.
    const bool shadowed = visibility != nullptr && visibility->length == ws.sampleCount;
    Float3 sum;
    for (uint32_t s = cluster.firstSample; s < cluster.firstSample + cluster.sampleCount; ++s)
    {
        const Float3 e = DirectIrradiance(lights, ws.samples[s].position, ws.samples[s].normal);
        // A byte of 255 passes the light whole, 51 passes a fifth of it and 0 blocks it.
        const float seen = shadowed ? static_cast<float>(visibility->bytes[s]) / 255.0f : 1.0f;
        sum.x += e.x * seen;
        sum.y += e.y * seen;
        sum.z += e.z * seen;
    }
    // Divides by the number of samples, hidden ones included, so a cluster with half its points in
    // shadow gets about half the light.
    const float scale = 1.0f / static_cast<float>(cluster.sampleCount);
    return Float3{sum.x * scale, sum.y * scale, sum.z * scale};
}

// Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp comes before the cast because
// converting a float outside the byte's range is undefined.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Does nothing when the texture, its updater or its memory is missing, which is how a system with
// a single texture skips output 1.
void WriteOutput(const SolutionSpace& space, int output, const std::vector<Float4>& clusters, float scale)
{
    IGpuTexture* texture = space.textures[output];
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    uint8_t* data = updater != nullptr ? updater->GetData() : nullptr;
    if (data == nullptr)
        return;
    const RadSystemCore& core = *space.core;
    const int pitch = updater->GetRowPitch();
    updater->BeginUpdate();
    for (int32_t y = 0; y < core.outputHeight; ++y)
    {
        for (int32_t x = 0; x < core.outputWidth; ++x)
        {
            // The weights lie in fixed runs per texel: with 4 weights per texel and a width of 8,
            // texel (1, 2) is number 17 and its run starts at 68.
            const size_t texel = static_cast<size_t>(y) * core.outputWidth + x;
            Float3 colour;
            for (uint32_t k = 0; k < core.weightsPerTexel; ++k)
            {
                const ClusterWeight& w = core.texelWeights[texel * core.weightsPerTexel + k];
                // A weight naming a cluster outside the array is left out and the remaining ones
                // are not rescaled, so the texel just gets darker.
                if (w.cluster >= clusters.size())
                    continue;
                colour.x += clusters[w.cluster].x * w.weight * scale;
                colour.y += clusters[w.cluster].y * w.weight * scale;
                colour.z += clusters[w.cluster].z * w.weight * scale;
            }
            const uint32_t encoded = EncodeRgbm(colour);
            // The row pitch is in bytes and may exceed width times 4: with a pitch of 256, texel
            // (3, 2) starts at 2 * 256 + 12 = 524. Copying the bytes asks no alignment of the
            // target memory.
            std::memcpy(data + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4u, &encoded, sizeof(encoded));
        }
    }
    updater->EndUpdate();
}
} // namespace

BaseSystem::BaseSystem(const InputWorkspace* workspace, const VisibilityData* visibility)
    : m_Workspace(workspace), m_Visibility(visibility)
{
    // The three arrays get one entry per cluster here because SolveClusters indexes them without
    // resizing. Zeroed exitance means the first update has no bounce light.
    if (workspace != nullptr)
    {
        m_Guid = workspace->guid;
        m_Exitance.assign(workspace->clusterCount, Float4{});
        m_Next.assign(workspace->clusterCount, Float4{});
        m_Indirect.assign(workspace->clusterCount, Float4{});
    }
}

// The object must come from KitNew, as KitDelete hands its memory back to the kit allocator. The
// virtual destructor makes this right for derived systems too; the pointer is dead afterwards.
void BaseSystem::Release()
{
    KitDelete(this);
}

CpuSystem::CpuSystem(const InputWorkspace* workspace, const VisibilityData* visibility, int inputLightingPrecisionHint)
    : BaseSystem(workspace, visibility), m_PrecisionHint(inputLightingPrecisionHint)
{
}

BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, float* output) : m_Core(core), m_Output(output)
{
    if (core != nullptr)
        m_Guid = core->guid;
}

void BaseProbeSet::Release()
{
    KitDelete(this);
}

// Needs a system with a workspace. Results go to m_Next while the bounce reads m_Exitance, so the
// order in which clusters are solved does not affect the outcome.
void SolveClusters(BaseSystem& system, const LightSet& lights, const EnvironmentState& environment,
                   const SolveSettings& settings)
{
    const InputWorkspace& ws = *system.GetInputWorkspace();
    const SolutionSpace* space = system.GetSolutionSpace();
    const RadSystemCore* core = space != nullptr ? space->core : nullptr;
    // The form factors are reached through the solution space, so a system without one gets no
    // bounce. The cluster counts must agree because the offsets are indexed with this workspace's
    // cluster numbers.
    const bool bounce = core != nullptr && core->formFactorOffsets != nullptr && core->clusterCount == ws.clusterCount;
    const SystemAlbedoData& material = system.GetAlbedoData();
    for (uint32_t c = 0; c < ws.clusterCount; ++c)
    {
        Float4 indirect;
        if (environment.hasData && ws.sky != nullptr)
        {
            for (int f = 0; f < kEnvironmentFaceCount; ++f)
                indirect = Add(indirect, Float3{environment.faces[f].x, environment.faces[f].y, environment.faces[f].z},
                               ws.sky[c].face[f]);
        }
        if (bounce)
        {
            // Offsets c and c + 1 bound the cluster's run, so the table holds one offset more than
            // there are clusters. Offsets 0, 3, 3 give cluster 0 the factors 0 to 2 and cluster 1
            // none.
            for (uint32_t i = core->formFactorOffsets[c]; i < core->formFactorOffsets[c + 1]; ++i)
            {
                const ClusterWeight& f = core->formFactors[i];
                if (f.cluster >= ws.clusterCount)
                    continue; // data that names a cluster the system does not have carries nothing
                const Float4& from = system.m_Exitance[f.cluster];
                indirect = Add(indirect, Float3{from.x, from.y, from.z}, f.weight * settings.bounceScale);
            }
        }
        const Float3 direct = ClusterDirect(ws, system.m_Visibility, lights, ws.clusters[c]);
        // The material's albedo wins if it was made for this cluster count, then the workspace
        // default. With neither the albedo is black and the cluster gives off just its emission.
        const Float4 albedo = material.albedo != nullptr && material.albedo->clusterCount == ws.clusterCount
                                  ? material.albedo->colours[c]
                                  : (ws.defaultAlbedo != nullptr ? Float4{ws.defaultAlbedo[c].x, ws.defaultAlbedo[c].y,
                                                                          ws.defaultAlbedo[c].z, 1.0f}
                                                                 : Float4{});
        const Float4 emissive = material.emissive != nullptr && material.emissive->clusterCount == ws.clusterCount
                                    ? material.emissive->colours[c]
                                    : Float4{};
        // Kept apart from the direct light because output 0 shows the indirect part alone, before
        // albedo is applied.
        system.m_Indirect[c] = indirect;
        // With albedo 0.5, direct 2, indirect 1 and emission 0.25 a channel becomes 0.5 * 3 + 0.25
        // = 1.75.
        system.m_Next[c] = Float4{albedo.x * (direct.x + indirect.x) + emissive.x,
                                  albedo.y * (direct.y + indirect.y) + emissive.y,
                                  albedo.z * (direct.z + indirect.z) + emissive.z, 1.0f};
    }
}

void WriteSystemOutput(const BaseSystem& system, const SolveSettings& settings)
{
    const SolutionSpace* space = system.GetSolutionSpace();
    if (space == nullptr || space->core == nullptr)
        return;
    WriteOutput(*space, 0, system.GetClusterIndirect(), settings.indirectOutputScale);
    WriteOutput(*space, 1, system.GetClusterExitance(), 1.0f);
}

void SolveProbeSet(BaseProbeSet& probeSet, const std::vector<BaseSystem*>& systems, const EnvironmentState& environment)
{
    const RadProbeSetCore& core = *probeSet.GetCore();
    float* output = probeSet.GetOutput();
    if (output == nullptr)
        return;
    // The probe set names its systems by GUID; the ones the worker does not have contribute nothing.
    std::vector<const BaseSystem*> sources(core.systemCount, nullptr);
    // Resolves the GUIDs once per solve, so the entries below can find their system by index
    // instead of searching.
    for (uint32_t s = 0; s < core.systemCount; ++s)
    {
        for (const BaseSystem* system : systems)
        {
            if (system->GetGuid() == core.systems[s])
                sources[s] = system;
        }
    }
    for (uint32_t p = 0; p < core.probeCount; ++p)
    {
        // Probe 1 starts at float 27; its blue coefficient 2 is at 27 + 18 + 2 = 47.
        float* sh = output + static_cast<size_t>(p) * kShFloatsPerProbe;
        std::fill(sh, sh + kShFloatsPerProbe, 0.0f);
        // The zeros written above stay as the result for a probe inside geometry, so no old values
        // linger in the caller's memory.
        if (core.flags != nullptr && (core.flags[p] & kProbeFlagInsideGeometry) != 0)
            continue;
        for (uint32_t i = core.entryOffsets[p]; i < core.entryOffsets[p + 1]; ++i)
        {
            const ProbeTransferEntry& entry = core.entries[i];
            const BaseSystem* system = sources[entry.system];
            if (system == nullptr || entry.cluster >= system->GetClusterExitance().size())
                continue;
            const Float4& b = system->GetClusterExitance()[entry.cluster];
            for (int k = 0; k < kShCoefficientCount; ++k)
            {
                sh[k] += b.x * entry.sh[k];
                sh[kShCoefficientCount + k] += b.y * entry.sh[k];
                sh[2 * kShCoefficientCount + k] += b.z * entry.sh[k];
            }
        }
        // Without an environment or sky transfer the probe keeps what the clusters gave it.
        if (!environment.hasData || core.sky == nullptr)
            continue;
        for (int f = 0; f < kEnvironmentFaceCount; ++f)
        {
            const Float4& radiance = environment.faces[f];
            for (int k = 0; k < kShCoefficientCount; ++k)
            {
                const float t = core.sky[p].face[f][k];
                sh[k] += radiance.x * t;
                sh[kShCoefficientCount + k] += radiance.y * t;
                sh[2 * kShCoefficientCount + k] += radiance.z * t;
            }
        }
    }
}

uint32_t EncodeRgbm(const Float3& input)
{
    // A channel that is not a number (a weight from the file that is not finite, or infinities
    // that cancel) carries nothing; the others still encode.
    const auto number = [](float value) { return std::isnan(value) ? 0.0f : value; };
    const Float3 colour{number(input.x), number(input.y), number(input.z)};
    const float peak = std::max({colour.x, colour.y, colour.z, 0.0f});
    float m = std::min(peak / kRgbmRange, 1.0f);
    // Rounding m up to a whole byte step keeps the scaled channels at or below 1. A peak of 1
    // gives 0.125 * 255 = 31.875, hence 32; the channel is then stored as 254 and decodes to about
    // 0.99998.
    m = std::ceil(m * 255.0f) / 255.0f;
    // Black, or a colour with no positive channel, ends here, before the division by m.
    if (m <= 0.0f)
        return 0;
    // Channels above kRgbmRange clip one by one in ToByte: (16, 4, 0) is stored as 255, 128, 0
    // with m at 255.
    const float scale = 1.0f / (m * kRgbmRange);
    const uint8_t bytes[4] = {ToByte(colour.x * scale), ToByte(colour.y * scale), ToByte(colour.z * scale), ToByte(m)};
    uint32_t texel = 0;
    std::memcpy(&texel, bytes, sizeof(texel));
    return texel;
}

Float3 DecodeRgbm(uint32_t texel)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &texel, sizeof(bytes));
    const float m = static_cast<float>(bytes[3]) / 255.0f * kRgbmRange;
    return Float3{bytes[0] / 255.0f * m, bytes[1] / 255.0f * m, bytes[2] / 255.0f * m};
}
} // namespace GIKit
