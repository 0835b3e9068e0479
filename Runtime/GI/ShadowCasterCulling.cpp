/*
 * Finds, for each shadowed light of a camera, the renderers whose shadows can reach the view, and
 * leaves their indices per renderer list. CullShadowCasters gathers the lights; each light then
 * gets its own culling planes, built from the view frustum and the light, and one parallel job per
 * non-empty list. Jobs write survivors into separate slices of one index array, and a combine step
 * packs the slices. The jobs point into the ShadowedLight entries, so those must not move, and a
 * light's casters may be read only after WaitForLight.
 */
#include "Runtime/GI/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/Meshes/QualitySettings.h"

namespace
{
// Indexes the frustum plane arrays as well as kClipDirections, so the order of the planes handed
// in has to match.
enum FrustumPlaneIndex : int
{
    kLeft = 0,
    kRight = 1,
    kBottom = 2,
    kTop = 3,
    kNear = 4,
    kFar = 5,
};

// The side planes in the order their edges are walked.
constexpr int kSideCycle[4] = {kLeft, kBottom, kRight, kTop};
// A local light this close to a plane neither faces it reliably nor makes a silhouette edge with it.
constexpr float kLightPlaneMargin = 0.01f;
constexpr float kTinyW = 1e-7f;
constexpr float kTinyEdgeLength = 1e-5f;
constexpr float kTinyCrossLength = 0.001f;

// Outward direction of each plane in clip space. Adding the directions of two neighbouring planes
// gives the middle of their shared edge, and stepping along a third reaches its ends.
const Vector3f kClipDirections[6] = {Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                     Vector3f(0.0f, 1.0f, 0.0f),  Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f)};

// Working data for the edge planes of one call. It holds references, among them count, which is
// the caller's output count, so it must not outlive that call. lightVector is a direction for
// directional lights and a position for the others.
struct PlaneBuilder
{
    bool orthographic;
    const Plane* planes;
    const Matrix4x4f& clipToWorld;
    Vector3f cameraPosition;
    bool directional;
    Vector3f lightVector;
    float nearFraction;
    float farFraction;
    Plane* out;
    int& count;

    bool Full() const { return count >= kMaxShadowCullingPlanes; }

    Vector3f ToWorld(const Vector3f& clip) const
    {
        const Vector4f p = clipToWorld.MultiplyVector4(Vector4f(clip.x, clip.y, clip.z, 1.0f));
        // Dividing by a w this close to zero would give huge or infinite coordinates, so the
        // corner falls back to the origin.
        if (std::fabs(p.w) <= kTinyW)
            return Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f world(p.x / p.w, p.y / p.w, p.z / p.w);
        if (!orthographic)
        {
            // Moves the corner along its ray from the camera: a far fraction of 0.5 puts a corner
            // 200 units away at 100. Orthographic corners are left alone, because their view rays
            // do not meet at the camera position.
            const float fraction = clip.z < 0.0f ? nearFraction : farFraction;
            world = cameraPosition + (world - cameraPosition) * fraction;
        }
        return world;
    }

    // The plane through the edge shared by planes p and q, bounded by plane r.
    void AddEdgePlane(int p, int q, int r)
    {
        if (Full())
            return;
        // For left, bottom and far the base is (-1, -1, 0), so the edge runs from (-1, -1, -1) to
        // (-1, -1, 1), from the near to the far corner.
        const Vector3f base = kClipDirections[p] + kClipDirections[q];
        const Vector3f start = ToWorld(base - kClipDirections[r]);
        const Vector3f end = ToWorld(base + kClipDirections[r]);
        const Vector3f edge = end - start;
        Vector3f normal;
        if (directional)
        {
            // With the edge at unit length, the cross product's length depends on the angle to the
            // light and not on the size of the frustum, so one threshold rejects edges nearly
            // parallel to the light.
            const float length = Magnitude(edge);
            const Vector3f direction = length > kTinyEdgeLength ? edge / length : Vector3f(0.0f, 0.0f, 0.0f);
            normal = Cross(direction, lightVector);
        }
        else
        {
            normal = Cross(edge, lightVector - start);
        }
        const float crossLength = Magnitude(normal);
        // Also guards the local case: a light on the edge's line gives no plane.
        if (crossLength < kTinyCrossLength)
            return;
        normal = normal / crossLength;
        // The sign of the cross product depends on the direction in which the edge is walked.
        // Comparing with the two face normals turns the plane so that its positive side is the
        // inside, as for the faces.
        if (Dot(normal, planes[p].normal + planes[q].normal) < 0.0f)
            normal = -normal;
        out[count++] = Plane(normal, -Dot(normal, start));
    }
};
} // namespace

// Builds the volume in which a caster can shadow the view. Frustum planes whose outside cannot
// cast inwards are kept, the others are dropped, and each edge between a kept and a dropped plane
// gets a new plane running along the light. Output stops at kMaxShadowCullingPlanes, which leaves
// the volume larger, never smaller.
void CalculateShadowCullingPlanes(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                                  const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                  Plane* outPlanes, int& outCount, const bool* excluded, float nearFraction,
                                  float farFraction)
{
    outCount = 0;
    const bool directional = lightType == kShadowLightDirectional;
    bool facing[6] = {};
    bool usable[6] = {};
    // A null array excludes nothing. An excluded plane is not written out itself, but its facing
    // still counts for the edges of its neighbours.
    const auto isExcluded = [&](int i) { return excluded != nullptr && excluded[i]; };
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = planes[i];
        if (directional)
        {
            // With light travelling straight down, (0, -1, 0), the bottom plane's normal (0, 1, 0)
            // gives -1 and the plane is kept: nothing below the view can shadow it. The top plane
            // gives 1 and is dropped, since casters above matter.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
            usable[i] = true;
            if (!facing[i])
                continue;
        }
        else
        {
            const float offset = plane.GetDistanceToPoint(lightVector);
            // The light is clearly outside this plane, so casters beyond the plane may lie between
            // light and view; the plane is dropped but can still form edges.
            if (offset <= -kLightPlaneMargin)
            {
                facing[i] = false;
                usable[i] = true;
                continue;
            }
            facing[i] = true;
            usable[i] = offset >= kLightPlaneMargin;
            // Pushes the plane out until the light lies on it: an offset of -0.005 raises the
            // distance by 0.005, so casters between light and plane are not cut off.
            if (offset < 0.0f)
                plane.distance -= offset;
        }
        if (isExcluded(i))
            continue;
        outPlanes[outCount++] = plane;
        if (outCount >= kMaxShadowCullingPlanes)
            return;
    }

    PlaneBuilder builder{orthographic, planes,        clipToWorld, cameraPosition, directional,
                         lightVector,  nearFraction,  farFraction, outPlanes,      outCount};
    // The four edges between neighbouring sides: left-bottom, bottom-right, right-top and
    // top-left, each running from near to far.
    for (int k = 0; k < 4 && !builder.Full(); ++k)
    {
        const int a = kSideCycle[k];
        const int b = kSideCycle[(k + 1) % 4];
        if (!isExcluded(a) && facing[a] != facing[b] && usable[a] && usable[b])
            builder.AddEdgePlane(a, b, kFar);
    }
    // The edges around the near and far rectangles. The next side in the cycle gives the direction
    // along the edge: near with left runs between the top and bottom corners.
    for (int cap : {kNear, kFar})
    {
        if (isExcluded(cap))
            continue;
        for (int k = 0; k < 4 && !builder.Full(); ++k)
        {
            const int side = kSideCycle[k];
            if (facing[cap] != facing[side] && usable[cap] && usable[side])
                builder.AddEdgePlane(cap, side, kSideCycle[(k + 1) % 4]);
        }
    }
}

void SetupLightShadowCulling(const ActiveLight& light, const ShadowCullData& data, SceneCullingParameters& lightParameters)
{
    const SharedLightData& shared = *light.light;
    const bool directional = light.lightType == kShadowLightDirectional;
    // Must match how CalculateShadowCullingPlanes reads the vector: the direction of travel for
    // directional lights, the position for the rest.
    const Vector3f lightVector = directional ? shared.GetForward() : shared.GetWorldPosition();
    Plane planes[kMaxShadowCullingPlanes];
    int count = 0;
    // The near corners stay in place (fraction 1), while the far corners are pulled in to the
    // shadow distance: a ratio of 0.2 leaves them at a fifth of their distance from the camera.
    CalculateShadowCullingPlanes(data.orthographic, data.shadowCullPlanes, data.shadowClipToWorld, data.position,
                                 light.lightType, lightVector, planes, count, nullptr, 1.0f,
                                 data.shadowDistanceOverProjectionFar);
    // The camera's LOD values stay in the copy; the planes, mask and layer mode are the light's.
    const SceneCullingParameters camera = lightParameters;
    // The destination is also where the camera's values came from, hence the separate copy as the
    // source.
    SetShadowCullingParameters(lightParameters, camera, data.cullingMask, planes, count);
    // Directional lights would hand -forward to the occlusion query; no occlusion module exists here.
}

ShadowCasterTest MakeShadowCasterTest(const ActiveLight& light, const ShadowCullData& data)
{
    const SharedLightData& shared = *light.light;
    ShadowCasterTest test;
    // A layer has to be enabled both in the camera's shadow mask and on the light itself.
    test.layerMask = data.cullingMask & shared.m_CullingMask;
    test.skipLightmapped = shared.m_Type != kShadowLightArea && shared.m_BakedIndex >= 0 && shared.m_Lightmapping == 1;
    // Only the address is kept and the jobs copy this test, so the shadow cull data must stay
    // alive until they have finished.
    test.data = &data;
    return test;
}

bool IsShadowCaster(const SceneNode& node, const AABB& bounds, const ShadowCasterTest& test)
{
    if (node.renderer == nullptr)
        return false;
    const RendererData& renderer = node.renderer->GetRendererData();
    if ((renderer.m_Flags & kRendererShadowCastingMask) == 0)
        return false;
    // Any index but "none" counts as lightmapped, 0xFFFE included.
    if (test.skipLightmapped && renderer.m_LightmapIndex != kNoLightmapIndex)
        return false;
    const uint32_t layer = node.layer & 31u;
    if ((test.layerMask & (1u << layer)) == 0)
        return false;
    const ShadowCullData& data = *test.data;
    const float distance = data.layerCullDistances[layer];
    // A zero distance means the layer has no limit of its own, in both modes.
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.position) <= distance * distance;
    const Plane& far = data.shadowCullPlanes[kFar];
    const Vector3f& e = bounds.m_Extent;
    const float reach = std::fabs(far.normal.x) * e.x + std::fabs(far.normal.y) * e.y + std::fabs(far.normal.z) * e.z;
    // The far plane is moved to the layer's distance and the box is kept if any part reaches
    // inside. With normal (0, 0, -1), base 0, distance 50 and centre z 52, a z extent of 3 gives 1
    // and passes, while an extent of 1 gives -1 and fails.
    return Dot(far.normal, bounds.m_Center) + data.farPlaneBase + distance + reach >= 0.0f;
}

// --- Jobs ---

namespace
{
// One renderer list of one light: its ranges, written back with each range's survivor count.
struct CasterCullJobData
{
    // Borrowed from the ShadowedLight entry, as is output below; both are used until the combine
    // step ends.
    const SceneCullingParameters* parameters;
    ShadowCasterTest test;
    int32_t lightType;
    Matrix4x4f lightFrustum; // spot: world to the light's clip space
    Plane lightFrustumPlanes[6];
    Sphere lightSphere; // point
    int32_t listIndex;
    IndexList* output;
    int32_t jobCount;
    // A range's count first holds the nodes to test and, once its job is done, the number of
    // survivors.
    JobRange ranges[kMaxJobsPerSplit];
};

// Reads the node's renderer without a null check, so it may run only after IsNodeVisibleByLayer
// has passed. Directional lights have no volume of their own and pass.
bool PassesLightVolume(const CasterCullJobData& job, const SceneNode& node, const AABB& bounds)
{
    switch (job.lightType)
    {
    case kShadowLightSpot:
    {
        if (!IntersectAABBPlanes(bounds, job.lightFrustumPlanes, 6))
            return false;
        // The local box against the frustum taken into the renderer's space: tighter for rotated boxes.
        const RendererData& data = node.renderer->GetRendererData();
        Plane localPlanes[6];
        // The product takes local points straight to the light's clip space, so the planes
        // extracted from it are in the renderer's local space and can be tested against the local
        // box.
        ExtractProjectionPlanes(job.lightFrustum * data.m_WorldMatrix, localPlanes);
        return IntersectAABBPlanes(data.m_LocalAABB, localPlanes, 6);
    }
    case kShadowLightPoint:
        return IntersectSphereAABB(bounds, job.lightSphere);
    default:
        return true;
    }
}

void CasterCullJob(void* userData, unsigned jobIndex)
{
    CasterCullJobData& job = *static_cast<CasterCullJobData*>(userData);
    const SceneCullingParameters& parameters = *job.parameters;
    const CullingNodeList& list = parameters.renderers[job.listIndex];
    JobRange& range = job.ranges[jobIndex];
    const int first = static_cast<int>(range.start);
    const int end = first + static_cast<int>(range.count);
    // The slice starts at this job's first node index and gains at most one entry per node tested,
    // so parallel jobs never write into each other's part.
    IndexList survivors{job.output->indices + first, 0};
    for (int i = first; i < end; ++i)
    {
        const SceneNode& node = list.nodes[i];
        const AABB& bounds = list.bounds[i];
        // The order matters: the layer test rejects null renderers before the later tests read
        // renderer data, and the spot test, which extracts planes for each node, comes last.
        if (IsNodeVisibleByLayer(node, parameters) &&
            IntersectAABBOptimizedPlanes(bounds, parameters.optimizedPlanes, parameters.optimizedPlaneCount) &&
            IsShadowCaster(node, bounds, job.test) && PassesLightVolume(job, node, bounds))
            survivors.indices[survivors.count++] = i;
    }
    // Called once per job with that job's survivors only, so it can run on several threads at once
    // and never sees the whole list.
    if (job.lightType == kShadowLightDirectional && parameters.cullingCallback != nullptr)
        parameters.cullingCallback(parameters, list.nodes, list.bounds, survivors, parameters.cullingCallbackUserData);
    range.count = static_cast<size_t>(survivors.count);
}

// Closes the gaps between the slices. With starts 0, 100 and 200 and survivor counts 40, 0 and 30,
// the third slice moves from 200 to 40 and the total is 70. Going upwards keeps the indices in
// order and never overwrites a slice that is still to be moved.
void CasterCullCombineJob(void* userData)
{
    CasterCullJobData* job = static_cast<CasterCullJobData*>(userData);
    IndexList& casters = *job->output;
    size_t written = job->ranges[0].count;
    for (int i = 1; i < job->jobCount; ++i)
    {
        const JobRange& range = job->ranges[i];
        // A slice may overlap its new place, for example 50 entries moving from 100 to 90, which
        // memmove allows and memcpy does not.
        if (range.count != 0 && range.start != written)
            std::memmove(casters.indices + written, casters.indices + range.start, range.count * sizeof(int32_t));
        written += range.count;
    }
    casters.count = static_cast<int32_t>(written);
    // The combine step is the last user of the job data, so it is freed here and not by the
    // scheduler.
    TAVIX_FREE(MemoryLabel::TempJobAlloc, job);
}
} // namespace

void ScheduleShadowCasterCulling(const ActiveLight& light, const ShadowCullData& data, ShadowedLight& shadowed)
{
    SceneCullingParameters& parameters = shadowed.cullingParameters;
    SetupLightShadowCulling(light, data, parameters);
    int listsWithNodes = 0;
    for (const CullingNodeList& list : parameters.renderers)
        listsWithNodes += list.nodes != nullptr && list.count > 0 ? 1 : 0;
    // Returns before a job group is opened: the caster lists stay empty and the ticket is left
    // untouched.
    if (listsWithNodes == 0)
        return;

    const ShadowCasterTest test = MakeShadowCasterTest(light, data);
    Matrix4x4f spotFrustum = Matrix4x4f::identity;
    if (light.lightType == kShadowLightSpot)
    {
        // A perspective projection needs a near distance above zero; a tiny one keeps casters
        // close to the lamp.
        constexpr float kSpotFrustumNear = 1e-4f;
        Matrix4x4f projection;
        projection.SetPerspectiveFromCotangent(light.light->m_SpotCotangent, kSpotFrustumNear, light.light->m_Range);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // Applied from right to left: world to light space, then z negated because the projection
        // looks down negative z, then projected. A point 5 units in front of the light goes from z
        // 5 to -5.
        spotFrustum = projection * flip * light.light->m_WorldToLocal;
    }

    // The group expects exactly this many schedule calls, so the loop below must skip lists by the
    // same condition as the count above.
    BeginJobGroup(shadowed.cullTicket, listsWithNodes);
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const CullingNodeList& list = parameters.renderers[l];
        if (list.nodes == nullptr || list.count <= 0)
            continue;
        // One slot per node covers the case where each node survives. The buffer belongs to the
        // ShadowedLight and is freed in ShadowedLights::Release.
        shadowed.casters[l].indices = static_cast<int32_t*>(
            TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(int32_t) * static_cast<size_t>(list.count), 16));
        shadowed.casters[l].count = 0;
        auto* job = static_cast<CasterCullJobData*>(
            TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(CasterCullJobData), alignof(CasterCullJobData)));
        new (job) CasterCullJobData();
        job->parameters = &parameters;
        job->test = test;
        job->lightType = light.lightType;
        job->lightFrustum = spotFrustum;
        ExtractProjectionPlanes(spotFrustum, job->lightFrustumPlanes);
        job->lightSphere = light.boundingSphere;
        job->listIndex = l;
        job->output = &shadowed.casters[l];
        job->jobCount = SplitRangeForJobs(job->ranges, list.count, kShadowCasterCullingMinimumNodesPerJob);
        // Falls back to a single range when the split yields none, so that the list is still
        // processed.
        if (job->jobCount < 1)
            job->jobCount = FillJobRanges(job->ranges, list.count, 1);
        // From here the job data belongs to the jobs and may be freed at any moment by the combine
        // step; do not touch it after this call.
        ScheduleParallelForInGroup(shadowed.cullTicket, &CasterCullJob, job, job->jobCount, JobTicket(),
                                   &CasterCullCombineJob);
    }
    EndJobGroup(shadowed.cullTicket);
}

ShadowedLights::ShadowedLights() : lights(MemoryLabel::TempJobAlloc) {}

ShadowedLights::~ShadowedLights()
{
    Release();
}

// Has to return before the light's casters are read, because the combine step sets the final
// counts. An index past the end is ignored.
void ShadowedLights::WaitForLight(size_t index)
{
    if (index < lights.size())
        ::WaitForJobs(lights[index].cullTicket);
}

// Waits for each light before freeing its buffers, since running jobs still write to them and read
// the entry's parameters. The lists are reset, so a second call finds nothing to free.
void ShadowedLights::Release()
{
    for (ShadowedLight& light : lights)
    {
        ::WaitForJobs(light.cullTicket);
        for (IndexList& list : light.casters)
        {
            TAVIX_FREE(MemoryLabel::TempJobAlloc, list.indices);
            list = IndexList{};
        }
    }
    lights.clear_dealloc();
}

namespace
{
void CullShadowedRange(size_t first, size_t end, CameraCullOutput& output)
{
    if (output.shadowCullData == nullptr)
        return;
    // The end is clamped to the number of shadowed lights, so a caller may pass a larger one.
    for (size_t i = first; i < end && i < output.shadowedLights.lights.size(); ++i)
    {
        ShadowedLight& shadowed = output.shadowedLights.lights[i];
        // Each light starts from a fresh copy of the camera's parameters, because the setup
        // replaces the planes and mask in it.
        shadowed.cullingParameters = output.parameters;
        ScheduleShadowCasterCulling(output.activeLights[static_cast<size_t>(shadowed.activeLightIndex)],
                                    *output.shadowCullData, shadowed);
    }
}
} // namespace

void CullDirectionalShadowCasters(int count, const SceneCullingParameters& parameters, CameraCullOutput& output)
{
    if (count <= 0 || parameters.renderingPath == 0)
        return;
    // Relies on the directional lights filling the first entries of the shadowed list.
    CullShadowedRange(0, static_cast<size_t>(count), output);
}

void CullLocalShadowCasters(int first, int end, CameraCullOutput& output)
{
    if (first < 0 || end <= first)
        return;
    CullShadowedRange(static_cast<size_t>(first), static_cast<size_t>(end), output);
}

void CullShadowCasters(CameraCullOutput& output)
{
    // Waits for jobs of an earlier run and frees their lists before the entries are rebuilt.
    output.shadowedLights.Release();
    if (output.shadowCullData == nullptr)
        return;
    ActiveLights& lights = output.activeLights;
    // Reserved up front: the jobs point into the entries, which must never move.
    output.shadowedLights.lights.reserve(lights.size());
    int directionalCount = 0;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        ActiveLight& record = lights[i];
        record.shadowedLightIndex = -1;
        // A light of shadow type none casts nothing, whatever its record says.
        if (!record.castsShadows || record.light == nullptr || record.light->m_Shadows.m_Type == kLightShadowsNone)
            continue;
        // The size before the append is the new entry's index, and the entry stores the way back.
        // If light 0 casts nothing, light 1 is directional and light 2 a spot, they get -1, 0 and
        // 1, and the two ranges culled are [0, 1) and [1, 2).
        record.shadowedLightIndex = static_cast<int32_t>(output.shadowedLights.lights.size());
        ShadowedLight& entry = output.shadowedLights.lights.emplace_back();
        entry.activeLightIndex = static_cast<int32_t>(i);
        if (record.lightType == kShadowLightDirectional)
            ++directionalCount;
    }
    // Directional records come first in the active lights, so they lead the shadowed list too.
    CullDirectionalShadowCasters(directionalCount, output.parameters, output);
    const int total = static_cast<int>(output.shadowedLights.lights.size());
    // When this test fails, the local lights keep their entries in the list but have no casters.
    if (GetCurrentQualityLevel().shadows != 0 && output.parameters.renderingPath != 0)
        CullLocalShadowCasters(directionalCount, total, output);
}
