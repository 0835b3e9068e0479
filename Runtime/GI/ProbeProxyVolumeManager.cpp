/*
 * Turns enabled proxy volumes into 3D textures of blended light probes, plus the records that
 * renderers bind to read them. Once a frame Update fits each volume's box, picks its grid and,
 * where the volume is due, has Sample fill the spare one of its two textures and swap them. Sample
 * lays out positions and texel indices, SampleProxyVolume splits them into jobs, and SampleJob
 * blends and writes. GetLightProbeProxyIndex then finds a renderer's record through the
 * managerIndex that Update stored, so volumes and records must stay in the same order.
 */
#include "Runtime/GI/ProbeProxyVolumeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/ProbeProxyVolume.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// Null before creation and after destruction, so code that reads it has to test it first.
ProbeProxyVolumeManager* g_Manager = nullptr;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Renderers with no more bounds than this take no part in a volume's box.
constexpr float kLeastSquaredExtent = 1.1920929e-7f;
constexpr unsigned kAfterLoadRuntimeCreated = 4;
constexpr unsigned kVolumeTextureHideFlags = 61;
constexpr int kProxyTextureFormat = kTexFormatARGBFloat;
constexpr int kShaderLevelForProxyVolumes = 40;
constexpr float kLeastDensity = 0.01f;
constexpr float kMostDensity = 1.0f;
constexpr char kVolumeTextureName[] = "LPPV_SHCoefficients";

// One run of consecutive samples. The sample and pixel pointers are borrowed from the caller of
// SampleProxyVolume, which waits for the jobs before it returns.
struct SamplingJob
{
    LightProbeContext probes;
    int32_t startTetrahedron;
    const ProxyVolumeSample* samples;
    int count;
    // Start of the whole texture, not of this job's part: the jobs share it without a lock, which
    // works because no two grid points have the same texel index.
    float* pixels;
    bool argbLayout;
};

struct SamplingBatch
{
    SamplingJob* jobs;
};

// Runs on a worker thread or directly on the caller's. It touches no manager state, just its job's
// inputs and the texels its samples name.
void SampleJob(void* userData, unsigned index)
{
    SamplingJob& job = static_cast<SamplingBatch*>(userData)->jobs[index];
    LightProbeInterpolation interpolation;
    // Carried from sample to sample through the loop. Grid neighbours are usually in the same or a
    // nearby tetrahedron, so starting from the last hit keeps the search short.
    interpolation.tetrahedronIndex = job.startTetrahedron;
    for (int i = 0; i < job.count; ++i)
    {
        const ProxyVolumeSample& sample = job.samples[i];
        // Each search starts from the previous sample's tetrahedron.
        FindLightProbeTetrahedron(job.probes, sample.position, interpolation);
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        InterpolateLightProbeSH(job.probes, interpolation, -1, sh);
        for (int k = 0; k < 3; ++k)
        {
            // Coefficients lie channel after channel, so channel k starts k whole sets into the
            // array.
            const float* c = sh.sh + k * SphericalHarmonicsL2::kCoefficientCount;
            float* texel = job.pixels + static_cast<size_t>(sample.texels[k]) * 4;
            // Both layouts hold the same four values: coefficients 3, 1 and 2, and coefficient 0
            // less coefficient 6. They differ in whether that last value comes at the end or at
            // the front of the texel.
            if (job.argbLayout)
            {
                texel[0] = c[3];
                texel[1] = c[1];
                texel[2] = c[2];
                texel[3] = c[0] - c[6];
            }
            else
            {
                texel[0] = c[0] - c[6];
                texel[1] = c[3];
                texel[2] = c[1];
                texel[3] = c[2];
            }
        }
    }
}

// Decides whether a renderer may widen a box. A flat one still counts, since the squared length of
// the whole extent is tested: (1, 0, 1) gives 2, while an extent near zero on all axes is dropped.
bool RendererCounts(Renderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !renderer.GetEnabled())
        return false;
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    return SqrMagnitude(bounds.m_Extent) > kLeastSquaredExtent;
}

// Depth first over the object and its transform children.
template <class Visit>
void ForEachRenderer(Transform& transform, Visit&& visit)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (Renderer* renderer = gameObject->GetComponent<Renderer>())
            visit(*renderer);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        ForEachRenderer(*transform.GetChild(i), visit);
}

// Transforms all eight corners, because after a rotation any of them may be the outermost. The
// bits of corner choose the signs of x, y and z: corner 5 (binary 101) is (+, -, +).
AABB EncloseTransformed(const AABB& box, const Matrix4x4f& matrix)
{
    MinMaxAABB out;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        out.Encapsulate(matrix.MultiplyPoint3(box.m_Center + Scale(box.m_Extent, sign)));
    }
    return AABB::FromMinMax(out.min, out.max);
}

// Box of the counted renderers along the world axes. With none it falls back to a box of size 1
// around the root's position, so the grid still has a volume to cover.
AABB RenderersWorldBounds(Transform& root)
{
    bool any = false;
    MinMaxAABB out;
    ForEachRenderer(root, [&](Renderer& renderer) {
        if (!RendererCounts(renderer))
            return;
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        out.Encapsulate(bounds.GetMin());
        out.Encapsulate(bounds.GetMax());
        any = true;
    });
    return any ? AABB::FromMinMax(out.min, out.max) : AABB(root.GetPosition(), Vector3f(0.5f, 0.5f, 0.5f));
}

// Same gathering in the root's own space. Each renderer's local box goes straight to root space,
// which avoids the slack of boxing it along the world axes first and then turning that box back.
AABB RenderersLocalBounds(Transform& root)
{
    bool any = false;
    MinMaxAABB out;
    const Matrix4x4f worldToLocal = root.GetWorldToLocalMatrix();
    ForEachRenderer(root, [&](Renderer& renderer) {
        if (!RendererCounts(renderer))
            return;
        AABB local;
        renderer.GetLocalAABB(local);
        const AABB box = EncloseTransformed(local, worldToLocal * renderer.GetRendererData().m_WorldMatrix);
        out.Encapsulate(box.GetMin());
        out.Encapsulate(box.GetMax());
        any = true;
    });
    return any ? AABB::FromMinMax(out.min, out.max) : AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
}

// Supplies a starting guess for the probe search: the tetrahedron that the first active, enabled
// renderer in the hierarchy used last, or -1 if there is none. Extents play no part here, unlike
// in RendererCounts.
int32_t FirstRendererTetrahedron(Transform& root)
{
    int32_t found = -1;
    bool done = false;
    ForEachRenderer(root, [&](Renderer& renderer) {
        const GameObject* gameObject = renderer.GetGameObjectPtr();
        // The walk cannot be stopped from inside the visitor, so done makes the remaining visits
        // do nothing.
        if (done || gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !renderer.GetEnabled())
            return;
        found = renderer.GetLastLightProbeTetIndex();
        done = true;
    });
    return found;
}

// Matrix from the space of samplingBounds to the world. Automatic world boxes are already in world
// space. A custom box is kept centred on zero, so its origin has to be added here.
Matrix4x4f VolumeToWorld(const ProbeProxyVolume& volume, Transform& transform)
{
    Matrix4x4f matrix;
    if (volume.boundingBoxMode == kProxyBoundsAutomaticWorld)
        return matrix.SetIdentity();
    matrix = transform.GetLocalToWorldMatrix();
    if (volume.boundingBoxMode == kProxyBoundsCustom)
        matrix.Translate(volume.boundingBoxOrigin);
    return matrix;
}

// Way back for the local and custom modes: world to the transform's space, then minus the custom
// origin, undoing VolumeToWorld in reverse order.
Matrix4x4f WorldToVolume(const ProbeProxyVolume& volume, Transform& transform)
{
    const Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    if (volume.boundingBoxMode != kProxyBoundsCustom)
        return worldToLocal;
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-volume.boundingBoxOrigin.x, -volume.boundingBoxOrigin.y, -volume.boundingBoxOrigin.z));
    return translation * worldToLocal;
}

// Cell-corner sampling puts the outer samples on the box: the extent grows by g / (g - 1).
AABB EnlargedSamplingBounds(const ProbeProxyVolume& volume)
{
    // Works on a copy, so samplingBounds keeps its true size. Example: 4 points and extent 3 give
    // 3 * 4 / 3 = 4; the cell centres are then at -3, -1, 1 and 3, the outer two on the real box.
    // An axis with one point is left as it is, which also avoids dividing by zero.
    AABB box = volume.samplingBounds;
    if (volume.probePositionMode == 0)
    {
        const int grid[3] = {volume.gridSizeX, volume.gridSizeY, volume.gridSizeZ};
        for (int axis = 0; axis < 3; ++axis)
            if (grid[axis] > 1)
                box.m_Extent[axis] *= static_cast<float>(grid[axis]) / static_cast<float>(grid[axis] - 1);
    }
    return box;
}

// Recomputes the box in volume space and its world enclosure. Has to run before UpdateResolution,
// which reads samplingBounds.
void UpdateBounds(ProbeProxyVolume& volume, Transform& transform)
{
    // A custom box whose x size is not finite is treated as not set yet and is fitted to the
    // renderers. The result goes into the stored fields, so once the size is finite later frames
    // keep it.
    if (volume.boundingBoxMode == kProxyBoundsCustom && !std::isfinite(volume.boundingBoxSize.x))
    {
        const AABB local = RenderersLocalBounds(transform);
        volume.boundingBoxSize = local.GetSize();
        volume.boundingBoxOrigin = local.m_Center;
    }
    AABB sampling;
    switch (volume.boundingBoxMode)
    {
    case kProxyBoundsCustom: sampling = AABB(Vector3f(0, 0, 0), volume.boundingBoxSize * 0.5f); break;
    case kProxyBoundsAutomaticWorld: sampling = RenderersWorldBounds(transform); break;
    default: sampling = RenderersLocalBounds(transform); break;
    }
    volume.samplingBounds = sampling;
    const AABB world = EncloseTransformed(sampling, VolumeToWorld(volume, transform));
    // Comparing in world space also catches a volume whose local box is unchanged but whose
    // transform moved. The other refresh modes do not react to movement here.
    if (volume.refreshMode == kProxyRefreshAutomatic && !(world == volume.worldBounds))
        volume.isDirty = true;
    volume.worldBounds = world;
}

// Chooses the grid size per axis from the box or from the custom values, and marks an
// automatically refreshed volume dirty when the grid changes.
void UpdateResolution(ProbeProxyVolume& volume, Transform& transform)
{
    Vector3f size = volume.samplingBounds.GetSize();
    // Local and custom boxes are measured before scaling, so the scale is applied to get a size
    // that density can be multiplied with. Absolute values keep a mirrored axis from giving a
    // negative size.
    if (volume.boundingBoxMode != kProxyBoundsAutomaticWorld)
    {
        const Vector3f scale = transform.GetLocalScale();
        size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
    }
    int resolution[3];
    if (volume.resolutionMode == kProxyResolutionCustom)
    {
        const int custom[3] = {volume.resolutionX, volume.resolutionY, volume.resolutionZ};
        // Custom values are not rounded to a power of two. Zero, negative numbers and 1 all give
        // one point.
        for (int axis = 0; axis < 3; ++axis)
            resolution[axis] = custom[axis] < 2 ? 1 : custom[axis];
    }
    else
    {
        for (int axis = 0; axis < 3; ++axis)
            resolution[axis] = CalculateProxyVolumeResolution(size[axis], volume.probeDensity);
    }
    // Limits both modes: custom values have no other upper bound, and the automatic calculation
    // can return 64.
    for (int& value : resolution)
        value = std::min(value, kMaxProxyVolumeResolution);
    if (volume.refreshMode == kProxyRefreshAutomatic &&
        (resolution[0] != volume.gridSizeX || resolution[1] != volume.gridSizeY || resolution[2] != volume.gridSizeZ))
        volume.isDirty = true;
    volume.gridSizeX = resolution[0];
    volume.gridSizeY = resolution[1];
    volume.gridSizeZ = resolution[2];
}

// Gives both textures the current grid size. One that no longer fits is destroyed and made anew,
// one that fits is kept with its contents.
void EnsureTextures(ProbeProxyVolume& volume)
{
    // Blocks of gridSizeX texels lie side by side along x, and ProxyVolumeTexelIndex puts colour
    // channel k in block k.
    const int width = 4 * volume.gridSizeX;
    for (Texture3D*& texture : volume.textures)
    {
        if (texture != nullptr &&
            (texture->GetDataWidth() != width || texture->GetDataHeight() != volume.gridSizeY || texture->GetDepth() != volume.gridSizeZ))
        {
            DestroyAndFreeObject(texture);
            texture = nullptr;
        }
        if (texture != nullptr)
            continue;
        texture = CreateTexture3DInstance(kAfterLoadRuntimeCreated, MemoryLabel::BaseObject);
        texture->SetHideFlags(kVolumeTextureHideFlags);
        texture->InitTexture(width, volume.gridSizeY, volume.gridSizeZ, static_cast<TextureFormat>(kProxyTextureFormat), false);
        texture->SetName(kVolumeTextureName);
        texture->SetFilterMode(1);
        texture->SetAnisoLevel(0);
        texture->SetWrapMode(1);
        texture->ApplySettings();
    }
}

// Runs when the probe set changes. It just marks the volumes; the sampling itself waits for the
// next Update.
void OnLightProbesChanged()
{
    if (g_Manager == nullptr)
        return;
    for (ProbeProxyVolume* volume : g_Manager->GetVolumes())
        if (volume->refreshMode == kProxyRefreshAutomatic)
            volume->isDirty = true;
}
} // namespace

ProbeProxyVolumeRenderData ProbeProxyVolumeRenderData::Default()
{
    ProbeProxyVolumeRenderData data;
    data.textureID = GetDefaultTextureID(kTexDim3D);
    data.texelSizeX = 1.0f;
    data.samplingBounds = AABB(Vector3f(0, 0, 0), Vector3f(kInfinity, kInfinity, kInfinity));
    data.worldToVolume.SetIdentity();
    data.useLocalSpace = 1;
    return data;
}

// Examples at density 1: size 5 gives n = 5, between 4 and 8, and 5 - 4 = 1 is less than 8 - 5 =
// 3, so 4. Size 6 is 2 away from both and gives 8.
int CalculateProxyVolumeResolution(float size, float density)
{
    // A density that is not finite counts as the highest one. Testing it first matters because
    // clamp would let NaN through.
    const float d = std::clamp(std::isfinite(density) ? density : kMostDensity, kLeastDensity, kMostDensity);
    // Anything past twice the largest grid rounds to the same clamp: keep the search small.
    const float most = 2.0f * kMaxProxyVolumeResolution;
    // The + 0.5 makes the cast below round to nearest. Converting NaN or an out-of-range float to
    // int is undefined, hence the test and the clamp before it.
    const float scaled = std::isfinite(size) ? std::clamp(size * d + 0.5f, 0.0f, most) : most;
    const int n = static_cast<int>(scaled);
    int p = 1;
    // p ends as the smallest power of two not below n, so the candidates are p and p / 2.
    while (p < n)
        p *= 2;
    const int resolution = n - p / 2 < p - n ? p / 2 : p;
    return resolution < 2 ? 1 : resolution;
}

// Either four-float layout is enough, since SampleJob can write its values in both orders.
bool IsProbeProxyVolumeSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures &&
           (caps.textureFormatSupported[kTexFormatARGBFloat] || caps.textureFormatSupported[kTexFormatRGBAFloat]) &&
           caps.shaderLevel >= kShaderLevelForProxyVolumes;
}

ProbeProxyVolumeManager::ProbeProxyVolumeManager()
{
    GetLightProbesChangedCallbacks().Register(&OnLightProbesChanged, nullptr, nullptr);
}

ProbeProxyVolumeManager::~ProbeProxyVolumeManager()
{
    GetLightProbesChangedCallbacks().Unregister(&OnLightProbesChanged, nullptr);
}

// Adding a volume twice has no effect, so a volume has one record and one index.
void ProbeProxyVolumeManager::Add(ProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void ProbeProxyVolumeManager::Remove(ProbeProxyVolume& volume)
{
    const auto found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (found != m_Volumes.end())
    {
        const size_t index = static_cast<size_t>(found - m_Volumes.begin());
        m_Volumes.erase(index, index + 1);
    }
    // Reset even if the volume was not in the list, so that VolumeIndexOn reports no record for
    // it. The order of the others is kept, and Update hands out indices afresh.
    volume.managerIndex = -1;
}

void ProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    // Rebuilt from nothing each time. Every path through the loop below pushes exactly one record,
    // which keeps record i belonging to volume i.
    m_RenderData.clear();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    // Bounds, grid sizes and records are still updated when this is false; just the sampling is
    // skipped, and GetLightProbeProxyIndex answers -1.
    m_Enabled = lightmaps != nullptr && lightmaps->HasLightProbes() && IsProbeProxyVolumeSupported();
    LightProbeContext probes;
    if (m_Enabled)
        GetLightProbeContext(probes);
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        ProbeProxyVolume& volume = *m_Volumes[i];
        volume.managerIndex = static_cast<int16_t>(i);
        GameObject* gameObject = volume.GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        if (transform == nullptr)
        {
            // A placeholder rather than a gap: skipping the record would shift those of all later
            // volumes.
            m_RenderData.push_back(ProbeProxyVolumeRenderData::Default());
            continue;
        }
        // Both calls may set isDirty, so they come before the test that reads it.
        UpdateBounds(volume, *transform);
        UpdateResolution(volume, *transform);
        // A volume refreshed by script is sampled when isDirty is set, which it is from the start,
        // so it gets its first texture without a request.
        if (m_Enabled && (volume.refreshMode == kProxyRefreshEveryFrame || volume.isDirty))
        {
            EnsureTextures(volume);
            Sample(volume, probes);
            volume.isDirty = false;
        }
        const Texture3D* current = volume.textures[volume.currentTexture];
        if (current == nullptr)
        {
            m_RenderData.push_back(ProbeProxyVolumeRenderData::Default());
            continue;
        }
        ProbeProxyVolumeRenderData data;
        data.textureID = current->GetTextureID();
        data.texelSizeX = current->GetTexelSize().x;
        // Sample spreads its points over this same enlarged box, so a position maps to the texel
        // that was sampled there.
        data.samplingBounds = EnlargedSamplingBounds(volume);
        data.worldToVolume = WorldToVolume(volume, *transform);
        data.useLocalSpace = volume.boundingBoxMode != kProxyBoundsAutomaticWorld ? 1 : 0;
        m_RenderData.push_back(data);
    }
}

// Fills the texture not in use and makes it current. The caller must have run EnsureTextures for
// the present grid size, because the texel indices are computed from that size.
void ProbeProxyVolumeManager::Sample(ProbeProxyVolume& volume, const LightProbeContext& probes)
{
    // The spare texture is filled while the device may still read the current one.
    const int target = 1 - volume.currentTexture;
    Texture3D* texture = volume.textures[target];
    // Leaving here keeps currentTexture as it was, so the last finished texture stays in use.
    if (texture == nullptr || texture->GetData() == nullptr)
        return;
    Transform& transform = *volume.GetGameObjectPtr()->FindTransform();
    const int gx = volume.gridSizeX, gy = volume.gridSizeY, gz = volume.gridSizeZ;
    const int count = gx * gy * gz;
    const AABB box = EnlargedSamplingBounds(volume);
    const bool world = volume.boundingBoxMode == kProxyBoundsAutomaticWorld;
    const Matrix4x4f toWorld = VolumeToWorld(volume, transform);
    dynamic_array<ProxyVolumeSample> samples(MemoryLabel::TempJobAlloc);
    samples.resize_uninitialized(static_cast<size_t>(count));
    const int grid[3] = {gx, gy, gz};
    int s = 0;
    // x runs fastest, so consecutive samples are mostly neighbours, which suits the tetrahedron
    // walk in SampleJob.
    for (int z = 0; z < gz; ++z)
        for (int y = 0; y < gy; ++y)
            for (int x = 0; x < gx; ++x, ++s)
            {
                const int at[3] = {x, y, z};
                Vector3f position;
                // Centre of cell i on each axis. With centre 0, extent 4 and 4 cells, i = 0 gives
                // -4 + 0.5 / 4 * 8 = -3.
                for (int axis = 0; axis < 3; ++axis)
                    position[axis] = box.m_Center[axis] - box.m_Extent[axis] +
                                     (static_cast<float>(at[axis]) + 0.5f) / static_cast<float>(grid[axis]) * 2.0f * box.m_Extent[axis];
                samples[static_cast<size_t>(s)].position = world ? position : toWorld.MultiplyPoint3(position);
                // Example with gx = gy = 4: point (1, 2, 0), channel 1 gives 2 * 16 + 1 * 4 + 1 =
                // 37.
                for (int k = 0; k < 3; ++k)
                    samples[static_cast<size_t>(s)].texels[k] = ProxyVolumeTexelIndex(x, y, z, k, gx, gy);
            }

    const int32_t start = FirstRendererTetrahedron(transform);
    const bool argb = GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat];
    // Returns after the jobs are done, so the upload below sees finished pixels.
    SampleProxyVolume(probes, start, samples.data(), count, reinterpret_cast<float*>(texture->GetData()), argb);
    texture->UploadTexture();
    // Swapped last, after the upload, so that Update publishes the new texture.
    volume.currentTexture = target;
}

void SampleProxyVolume(const LightProbeContext& probes, int32_t startTetrahedron, const ProxyVolumeSample* samples, int count,
                       float* pixels, bool argbLayout, bool useJobs)
{
    // Rounds up so the remainder gets a job: 130 samples give (130 + 63) / 64 = 3 jobs of 64, 64
    // and 2. A full 32 x 32 x 32 grid gives 512.
    const int jobCount = (count + kProxyVolumeSamplesPerJob - 1) / kProxyVolumeSamplesPerJob;
    dynamic_array<SamplingJob> jobs(MemoryLabel::TempJobAlloc);
    jobs.resize_uninitialized(static_cast<size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        const int first = j * kProxyVolumeSamplesPerJob;
        // Each job gets the same start tetrahedron, as it cannot know where the job before it will
        // end.
        jobs[static_cast<size_t>(j)] = SamplingJob{probes, startTetrahedron, samples + first,
                                                   std::min(kProxyVolumeSamplesPerJob, count - first), pixels, argbLayout};
    }
    SamplingBatch batch{jobs.data()};
    if (!useJobs)
    {
        for (int j = 0; j < jobCount; ++j)
            SampleJob(&batch, static_cast<unsigned>(j));
        return;
    }
    JobTicket ticket;
    ScheduleParallelFor(ticket, &SampleJob, &batch, jobCount);
    // The jobs point into the local arrays jobs and batch, so returning earlier would leave them
    // reading freed memory.
    WaitForJobs(ticket);
}

void CreateProbeProxyVolumeManager()
{
    if (g_Manager == nullptr)
        g_Manager = TAVIX_NEW(ProbeProxyVolumeManager, MemoryLabel::Renderer);
}

void DestroyProbeProxyVolumeManager()
{
    if (g_Manager == nullptr)
        return;
    TAVIX_DELETE(g_Manager, MemoryLabel::Renderer);
    g_Manager = nullptr;
}

ProbeProxyVolumeManager* GetProbeProxyVolumeManager()
{
    return g_Manager;
}

namespace
{
// Finds the record index of the volume on one object. It is -1 for a null object, a volume not
// added, or one that no Update has given an index yet.
int32_t VolumeIndexOn(const ProbeProxyVolumeManager& manager, const GameObject* gameObject)
{
    const ProbeProxyVolume* volume = gameObject != nullptr ? gameObject->GetComponent<ProbeProxyVolume>() : nullptr;
    if (volume == nullptr || !volume->IsAddedToManager())
        return -1;
    const int32_t index = volume->managerIndex;
    // Checked against the records, not the volumes, because the caller uses the index to read a
    // record.
    return index >= 0 && static_cast<size_t>(index) < manager.GetRenderData().size() ? index : -1;
}
} // namespace

int32_t GetLightProbeProxyIndex(const ProbeProxyVolumeManager* manager, const Renderer& renderer)
{
    if (manager == nullptr || !manager->IsEnabled() || manager->GetRenderData().empty() ||
        renderer.GetLightProbeUsage() != kLightProbeUsageProxyVolume)
        return -1;
    // A volume on the object itself wins. If it has no usable index, the override is still tried.
    const int32_t own = VolumeIndexOn(*manager, renderer.GetGameObjectPtr());
    if (own != -1)
        return own;
    // Instance ID 0 stands for no override. An ID that is not registered, or that belongs to
    // something other than a game object, also ends in -1.
    const int32_t overrideID = renderer.GetLightProbeVolumeOverride().GetInstanceID();
    return VolumeIndexOn(*manager, overrideID != 0 ? DynamicObjectCast<GameObject>(FindRegisteredObject(overrideID)) : nullptr);
}
