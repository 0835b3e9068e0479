// Per-camera culling of the local (spot and point) lights: the jobs that sort them into visible,
// near-the-view and dropped, their screen rectangles, and the records they become.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightManager.h"

namespace
{
// The clip plane sits this share of (range + its distance) beyond the near plane, so vertices lying
// on the near plane are kept.
constexpr float kScreenRectClipEpsilon = 1e-4f;
constexpr int kCubeFaceCount = 6;
constexpr int kPyramidPolygonCount = 5;

// Shared by all jobs of one culling run. A job writes only its own slot of the two count arrays
// and its own range of the results, so no locking is needed. The block outlives the function that
// schedules it and is freed by LightCullingCompletion.
struct LightCullingJobData
{
    const CameraCullingParameters* parameters;
    const LocalLightList* local;
    LocalLightCullingResults* results;
    int32_t jobCount;
    JobRange ranges[kMaxJobsPerSplit];
    int32_t visibleCounts[kMaxJobsPerSplit];
    int32_t offScreenCounts[kMaxJobsPerSplit];
};

// Packs the survivors at the start of the job's own range. With a range starting at 8 where lights
// 9 and 11 are visible, visible[8] becomes 9 and visible[9] becomes 11; the gap behind them is
// closed by the completion.
void LightCullingJob(void* userData, unsigned jobIndex)
{
    LightCullingJobData& job = *static_cast<LightCullingJobData*>(userData);
    const CameraCullingParameters& parameters = *job.parameters;
    LocalLightCullingResults& results = *job.results;
    const JobRange& range = job.ranges[jobIndex];
    const int first = static_cast<int>(range.start);
    const int end = first + static_cast<int>(range.count);
    int32_t visible = 0;
    int32_t offScreen = 0;
    for (int i = first; i < end; ++i)
    {
        results.rectMasks[i] = 0;
        float fade = 1.0f;
        const int state = CullLocalLight(parameters, job.local->spheres[static_cast<size_t>(i)], fade);
        if (state > 0)
        {
            results.visible[first + visible++] = i;
            // Rectangles, masks and fades are addressed by light index, not by place in the
            // visible list, so the completion has to move only indices.
            CalculateLightScreenRects(parameters, *job.local->lights[static_cast<size_t>(i)], results.rects + 2 * i,
                                      results.rectMasks[i]);
        }
        else if (state == 0)
        {
            results.offScreen[first + offScreen++] = i;
            results.fades[i] = fade;
        }
    }
    job.visibleCounts[jobIndex] = visible;
    job.offScreenCounts[jobIndex] = offScreen;
}

// Each job's survivors follow the previous jobs' ones, in job order.
void LightCullingCompletion(void* userData)
{
    LightCullingJobData* job = static_cast<LightCullingJobData*>(userData);
    LocalLightCullingResults& results = *job->results;
    int32_t visible = 0;
    int32_t offScreen = 0;
    for (int j = 0; j < job->jobCount; ++j)
    {
        // Earlier jobs cannot have kept more lights than their ranges held, so the write position
        // never passes the read position. With ranges starting at 0 and 8 that kept 3 and 2
        // lights, slots 8 and 9 move to 3 and 4.
        const int32_t start = static_cast<int32_t>(job->ranges[j].start);
        std::copy_n(results.visible + start, job->visibleCounts[j], results.visible + visible);
        std::copy_n(results.offScreen + start, job->offScreenCounts[j], results.offScreen + offScreen);
        visible += job->visibleCounts[j];
        offScreen += job->offScreenCounts[j];
    }
    // Until this point the counts are 0 and the lists have gaps, so the results must not be read
    // before the ticket has been waited for.
    results.visibleCount = visible;
    results.offScreenCount = offScreen;
    TAVIX_FREE(MemoryLabel::TempJobAlloc, job);
}

template <class T>
T* AllocateTempJobArray(int count)
{
    // A count of 0 still allocates room for one element, and the alignment is at least 16 bytes.
    return static_cast<T*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(T) * static_cast<size_t>(std::max(count, 1)),
                                                alignof(T) > 16 ? alignof(T) : 16));
}

// The light volume as polygons: a point light's cube, a spot light's base quad and four sides.
int BuildLightVolume(const SharedLightData& light, Vector3f* vertices, int* counts)
{
    if (light.m_Type == kLightSpot)
    {
        Vector3f points[5];
        // points[0] is the apex shared by the four sides, points[1] to points[4] are the corners
        // of the base. The base takes vertices 0 to 3 and the sides 4 to 15, with the last side
        // wrapping round to points[1].
        GetSpotLightPyramid(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, points);
        int v = 0;
        for (int i = 1; i <= 4; ++i)
            vertices[v++] = points[i];
        counts[0] = 4;
        for (int i = 0; i < 4; ++i)
        {
            vertices[v++] = points[0];
            vertices[v++] = points[1 + i];
            vertices[v++] = points[1 + (i + 1) % 4];
            counts[1 + i] = 3;
        }
        return kPyramidPolygonCount;
    }
    const Vector3f c = light.GetWorldPosition();
    const float r = light.m_Range;
    // Faces +X, -X, +Y, -Y, +Z, -Z with their corners in turn.
    static const float kFaces[kCubeFaceCount][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    int v = 0;
    for (int f = 0; f < kCubeFaceCount; ++f)
    {
        // Corners are repeated for each face, giving 24 vertices, the most the caller's array
        // holds. For centre (10, 0, 0) and range 2 the first corner is (12, -2, -2).
        for (int k = 0; k < 4; ++k)
            vertices[v++] = c + Vector3f(kFaces[f][k][0], kFaces[f][k][1], kFaces[f][k][2]) * r;
        counts[f] = 4;
    }
    return kCubeFaceCount;
}
} // namespace

// The rectangles, two per light, are left unset: culling fills them for visible lights only, and
// without stereo only the first of the pair. Fades start at 1 because jobs write them just for
// lights near the view.
LocalLightCullingResults::LocalLightCullingResults(int count)
    : lightCount(count), visible(AllocateTempJobArray<int32_t>(count)), offScreen(AllocateTempJobArray<int32_t>(count)),
      fades(AllocateTempJobArray<float>(count)), rects(AllocateTempJobArray<Rectf>(2 * count)),
      rectMasks(AllocateTempJobArray<uint8_t>(count))
{
    std::fill_n(fades, std::max(count, 0), 1.0f);
    std::fill_n(rectMasks, std::max(count, 0), uint8_t(0));
}

LocalLightCullingResults::~LocalLightCullingResults()
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, visible);
    TAVIX_FREE(MemoryLabel::TempJobAlloc, offScreen);
    TAVIX_FREE(MemoryLabel::TempJobAlloc, fades);
    TAVIX_FREE(MemoryLabel::TempJobAlloc, rects);
    TAVIX_FREE(MemoryLabel::TempJobAlloc, rectMasks);
}

int CullLocalLight(const CameraCullingParameters& parameters, const Sphere& sphere, float& fade)
{
    // Answers 1 for visible, 0 for near the view and -1 for dropped. With radius 5, a centre 4
    // outside is visible, one 7 outside gets fade 1 - (7 - 5) / 5 = 0.6, and one 10 outside is
    // dropped. fade is written only for 0, so the caller must preset it. With radius 0 both tests
    // are the same, so the division is not reached.
    const float d = PointDistanceOutsidePlanes(sphere.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
    const float r = sphere.radius;
    if (d < r)
        return 1;
    if (d < 2.0f * r)
    {
        fade = 1.0f - (d - r) / r;
        return 0;
    }
    return -1;
}

void ScheduleLocalLightCulling(JobTicket& ticket, const JobTicket& dependency, const CameraCullingParameters& parameters,
                               const LocalLightList& local, LocalLightCullingResults& results)
{
    // Cleared before the early return, so an empty list leaves valid, empty results and an
    // untouched ticket.
    results.visibleCount = 0;
    results.offScreenCount = 0;
    const int count = static_cast<int>(local.lights.size());
    if (count == 0)
        return;
    LightCullingJobData* job = static_cast<LightCullingJobData*>(
        TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(LightCullingJobData), alignof(LightCullingJobData)));
    // The job keeps pointers, so parameters, local and results must stay alive and local must not
    // change until the ticket is done.
    job->parameters = &parameters;
    job->local = &local;
    job->results = &results;
    job->jobCount = SplitRangeForJobs(job->ranges, count, kMinimumLightsPerCullingJob);
    // A split that yields no job still needs one, because the completion sets the counts and frees
    // the block.
    if (job->jobCount < 1)
        job->jobCount = FillJobRanges(job->ranges, count, 1);
    ScheduleParallelForAfter(ticket, &LightCullingJob, job, job->jobCount, dependency, &LightCullingCompletion);
}

void CalculateLightScreenRects(const CameraCullingParameters& parameters, const SharedLightData& light, Rectf rects[2],
                               uint8_t& mask)
{
    mask = 0;
    Vector3f vertices[4 * kCubeFaceCount];
    int counts[kCubeFaceCount];
    const int polygonCount = BuildLightVolume(light, vertices, counts);
    // p is the near plane's distance from the world origin along forward, which must be of unit
    // length. The offset grows with the size of the coordinates, as float rounding does: p = 100
    // and range 10 put the clip plane at 100.011.
    const float p = Dot(parameters.position + parameters.forward * parameters.projectionNear, parameters.forward);
    const float clipDistance = p + kScreenRectClipEpsilon * (light.m_Range + std::fabs(p));
    const Plane clipPlane(parameters.forward, -clipDistance);
    const int eyeCount = parameters.stereo ? 2 : 1;
    for (int eye = 0; eye < eyeCount; ++eye)
    {
        MinMaxAABB bounds;
        CalculateClippedScreenBounds(vertices, counts, polygonCount, clipPlane, parameters.worldToClip[eye], bounds);
        // A box without width or height fails here and leaves the eye's bit clear. The mask is 3
        // when both eyes see the volume and at most 1 without stereo.
        if (bounds.min.x < bounds.max.x && bounds.min.y < bounds.max.y)
        {
            // Maps clip coordinates from -1..1 to 0..1 viewport units: x from -0.5 to 0.5 becomes
            // position 0.25 and width 0.5.
            rects[eye] = Rectf((bounds.min.x + 1.0f) * 0.5f, (bounds.min.y + 1.0f) * 0.5f, (bounds.max.x - bounds.min.x) * 0.5f,
                               (bounds.max.y - bounds.min.y) * 0.5f);
            mask = static_cast<uint8_t>(mask | (1u << eye));
        }
        else
            rects[eye] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void AddVisibleLocalLights(void* cullResults, const CameraCullingParameters& parameters, const LocalLightList& local,
                           LocalLightCullingResults& results, ActiveLights& out)
{
    const int32_t kTypes[2] = {kLightSpot, kLightPoint};
    uint64_t* const onScreenCounts[2] = {&out.onScreenSpotCount, &out.onScreenPointCount};
    uint64_t* const offScreenCounts[2] = {&out.offScreenSpotCount, &out.offScreenPointCount};
    // On-screen records by type; a visible light whose volume projects to nothing joins the
    // off-screen list unfaded.
    for (int t = 0; t < 2; ++t)
    {
        // One pass per type keeps the records of a type together, so the counts alone tell the
        // groups apart.
        uint64_t count = 0;
        for (int32_t k = 0; k < results.visibleCount; ++k)
        {
            const int32_t i = results.visible[k];
            SharedLightData& light = *local.lights[static_cast<size_t>(i)];
            if (light.m_Type != kTypes[t])
                continue;
            if (results.rectMasks[i] != 0)
            {
                // The record is addressed by index after the append, since growing the array may
                // move it.
                const size_t index = AddActiveLight(out);
                SetupActiveLocalLight(parameters, local.spheres[static_cast<size_t>(i)], results.rects + 2 * i,
                                      parameters.stereo, true, light, out[index], 1.0f);
                ++count;
            }
            else
            {
                // There is room for this: a light is in only one of the two lists, so together
                // they never exceed the light count. The off-screen passes must follow both of
                // these, which can still add to their list.
                results.offScreen[results.offScreenCount++] = i;
                results.fades[i] = 1.0f;
            }
        }
        *onScreenCounts[t] = count;
        // The count is stored first because the callbacks receive a pointer to it along with the
        // records and can change both.
        InvokeLightCullingCallbacks(parameters, cullResults, out, onScreenCounts[t], kTypes[t]);
    }
    // Off-screen records by type.
    for (int t = 0; t < 2; ++t)
    {
        uint64_t count = 0;
        for (int32_t k = 0; k < results.offScreenCount; ++k)
        {
            const int32_t i = results.offScreen[k];
            SharedLightData& light = *local.lights[static_cast<size_t>(i)];
            if (light.m_Type != kTypes[t])
                continue;
            const size_t index = AddActiveLight(out);
            SetupActiveLocalLight(parameters, local.spheres[static_cast<size_t>(i)], nullptr, false, false, light, out[index],
                                  results.fades[i]);
            ++count;
        }
        *offScreenCounts[t] = count;
    }
}

// Fills out in a fixed order: directional lights with the main one first, on-screen spots,
// on-screen points, then off-screen spots and off-screen points. Lights added by callbacks come
// right after the on-screen group they were called for.
void CullLights(const LightManager& manager, const CameraCullingParameters& parameters, void* cullResults, ActiveLights& out)
{
    // Without lights every step below runs empty; the callbacks may still add lights of their own.
    out.Clear();
    dynamic_array<SharedLightData*> directional(MemoryLabel::TempAlloc);
    LocalLightList local(MemoryLabel::TempAlloc);
    SplitLightsByType(manager, directional, local, parameters);
    out.lights.reserve(manager.GetLightCount());
    AddDirectionalActiveLights(directional.data(), directional.size(), out);
    // Sized from the finished split, as the arrays have a fixed length and do not grow.
    LocalLightCullingResults results(static_cast<int>(local.lights.size()));
    JobTicket ticket;
    ScheduleLocalLightCulling(ticket, JobTicket(), parameters, local, results);
    // The jobs point at locals of this function, and the next call reads their results, so the
    // wait cannot be moved or left out.
    WaitForJobs(ticket);
    AddVisibleLocalLights(cullResults, parameters, local, results, out);
}
