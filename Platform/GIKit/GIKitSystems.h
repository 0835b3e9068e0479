#pragma once

#include <atomic>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitMaterial.h"
#include "Platform/GIKit/GIKitTextures.h"

// What the worker solves: systems (clusters with their output textures) and probe sets. All of
// it is touched by the worker thread only, except the new-output flags and the output memory.
namespace GIKit
{
struct LightSet;
struct SolveSettings;

struct SystemAlbedoData
{
    const AlbedoBuffer* albedo = nullptr;
    const EmissiveBuffer* emissive = nullptr;
};

// A system's output: the core that maps clusters to texels and the two textures written.
struct SolutionSpace
{
    RadSystemCore* core = nullptr;
    IGpuTexture* textures[2] = {nullptr, nullptr};
    std::atomic<bool> newOutput{false};
    // Set once the space has been written by an update.
    std::atomic<bool> hasSolution{false};
};

// The environment reduced to the mean radiance of each cube face.
struct EnvironmentState
{
    GeoGuid guid;
    bool hasData = false;
    Float4 faces[kEnvironmentFaceCount];
};

class BaseSystem
{
public:
    explicit BaseSystem(const InputWorkspace* workspace, const VisibilityData* visibility);
    virtual void Release();
    virtual ~BaseSystem() = default;
    virtual void SetAlbedoData(SystemAlbedoData data) { m_Albedo = data; }
    void SetEnvironmentGuid(GeoGuid guid) { m_EnvironmentGuid = guid; }

    GeoGuid GetGuid() const { return m_Guid; }
    GeoGuid GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    const InputWorkspace* GetInputWorkspace() const { return m_Workspace; }
    const SystemAlbedoData& GetAlbedoData() const { return m_Albedo; }
    SolutionSpace* GetSolutionSpace() const { return m_Solution; }
    void SetSolutionSpace(SolutionSpace* solution) { m_Solution = solution; }

    // The exitance of each cluster after the last update (zero before the first).
    const std::vector<Float4>& GetClusterExitance() const { return m_Exitance; }
    const std::vector<Float4>& GetClusterIndirect() const { return m_Indirect; }

protected:
    GeoGuid m_Guid;
    GeoGuid m_EnvironmentGuid;
    const InputWorkspace* m_Workspace;
    const VisibilityData* m_Visibility;
    SystemAlbedoData m_Albedo;
    SolutionSpace* m_Solution = nullptr;
    std::vector<Float4> m_Exitance;
    std::vector<Float4> m_Next;
    std::vector<Float4> m_Indirect;
    friend class Worker;
    friend void SolveClusters(BaseSystem&, const LightSet&, const EnvironmentState&, const SolveSettings&);
};

class CpuSystem : public BaseSystem
{
public:
    CpuSystem(const InputWorkspace* workspace, const VisibilityData* visibility, int inputLightingPrecisionHint);
    int GetPrecisionHint() const { return m_PrecisionHint; }

private:
    int m_PrecisionHint;
};

class BaseProbeSet
{
public:
    BaseProbeSet(const RadProbeSetCore* core, float* output);
    void Release();
    void SetEnvironmentGuid(GeoGuid guid) { m_EnvironmentGuid = guid; }
    GeoGuid GetGuid() const { return m_Guid; }
    const RadProbeSetCore* GetCore() const { return m_Core; }
    float* GetOutput() const { return m_Output; }
    std::atomic<bool>& NewOutputFlag() { return m_NewOutput; }

private:
    GeoGuid m_Guid;
    GeoGuid m_EnvironmentGuid;
    const RadProbeSetCore* m_Core;
    float* m_Output; // kShFloatsPerProbe per probe, the caller's memory
    std::atomic<bool> m_NewOutput{false};
};

struct SolveSettings
{
    float bounceScale = 1.0f;
    float indirectOutputScale = 1.0f;
};

// The steps of one update, for one system or probe set; the worker spreads them over threads.
// Direct light on the sample points, the sky through the cluster's face weights and one bounce
// of the previous exitance through the form factors make the next exitance.
void SolveClusters(BaseSystem& system, const LightSet& lights, const EnvironmentState& environment,
                   const SolveSettings& settings);
// Output 0: indirect irradiance (sky and bounce); output 1: exitance; both as weighted sums of
// clusters per texel, encoded 8-bit RGBM through the updater's data pointer and row pitch.
void WriteSystemOutput(const BaseSystem& system, const SolveSettings& settings);
// Each probe's SH: transfer-weighted sums of the exitance of the clusters it sees and of the sky.
void SolveProbeSet(BaseProbeSet& probeSet, const std::vector<BaseSystem*>& systems, const EnvironmentState& environment);

// 8-bit RGBM over [0, kRgbmRange]: bytes r, g, b, m in memory.
constexpr float kRgbmRange = 8.0f;
uint32_t EncodeRgbm(const Float3& colour);
Float3 DecodeRgbm(uint32_t texel);
} // namespace GIKit
