#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ProbeProxyVolume;
class Renderer;
struct LightProbeContext;

// What a renderer sampling a proxy volume binds: one record per volume, in the manager's order.
struct ProbeProxyVolumeRenderData
{
    uint32_t textureID;
    float texelSizeX;
    AABB samplingBounds; // the extent already enlarged for cell-corner sampling
    Matrix4x4f worldToVolume;
    int32_t useLocalSpace;

    // The built-in 3D texture, an infinite box and the identity: a volume without its texture yet.
    static ProbeProxyVolumeRenderData Default();
};

constexpr int kMaxProxyVolumeResolution = 32;
constexpr int kProxyVolumeSamplesPerJob = 64;

class ProbeProxyVolumeManager
{
public:
    ProbeProxyVolumeManager();
    ~ProbeProxyVolumeManager();

    void Add(ProbeProxyVolume& volume);
    void Remove(ProbeProxyVolume& volume);
    // Once per frame before cameras render: bounds, resolutions, sampling of dirty volumes, render data.
    void Update();

    bool IsEnabled() const { return m_Enabled; }
    const dynamic_array<ProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<ProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }

private:
    void Sample(ProbeProxyVolume& volume, const LightProbeContext& probes);

    dynamic_array<ProbeProxyVolume*> m_Volumes{MemoryLabel::DynamicArray};
    dynamic_array<ProbeProxyVolumeRenderData> m_RenderData{MemoryLabel::Renderer};
    bool m_Enabled = false;
};

void CreateProbeProxyVolumeManager();
void DestroyProbeProxyVolumeManager();
ProbeProxyVolumeManager* GetProbeProxyVolumeManager();

bool IsProbeProxyVolumeSupported();

// The index in the manager's render data of the volume lighting the renderer: the volume on its own
// game object, else the one on its override object; -1 when the manager gives no volumes, the
// renderer does not ask for one, or neither object has one in the manager. Never loads.
int32_t GetLightProbeProxyIndex(const ProbeProxyVolumeManager* manager, const Renderer& renderer);

// The automatic resolution of one axis: size x density (density within [0.01, 1]) rounded to the
// nearer power of two, ties up; below 2 is 1. A size that is not finite, or huge, is clamped first.
int CalculateProxyVolumeResolution(float size, float density);

// One grid point: where it samples (world space) and its texel per colour channel.
struct ProxyVolumeSample
{
    Vector3f position;
    int32_t texels[3];
};

// Blends the probes at each sample into its three texels of four floats (pixels), in jobs of 64
// samples that each walk on from the previous sample's tetrahedron (the first from start); waits for
// them. Without jobs the same work runs on the calling thread.
void SampleProxyVolume(const LightProbeContext& probes, int32_t startTetrahedron, const ProxyVolumeSample* samples, int count,
                       float* pixels, bool argbLayout, bool useJobs = true);

// The grid sample (x, y, z)'s texel of channel k (0-2) in a texture 4 x gridX wide.
inline int ProxyVolumeTexelIndex(int x, int y, int z, int channel, int gridX, int gridY)
{
    return z * (4 * gridX * gridY) + y * (4 * gridX) + channel * gridX + x;
}
