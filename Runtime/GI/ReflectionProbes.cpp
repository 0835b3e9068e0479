/*
 * Keeps the list of reflection probes, publishes a snapshot of them for renderers to choose from,
 * and works off the queued captures of realtime probes. Update rebuilds the snapshot in list
 * order, and SelectReflectionProbes reads nothing but that snapshot. RequestUpdate queues work,
 * and ProcessUpdates later runs it as face rendering, filtering and finishing. A probe borrows a
 * texture pair from the pool for the length of an update, and Finish hands it back after copying
 * the result out. Cube entries are addressed by their position among the probes of their kind, so
 * the counting in Finish and GetRendererProbeAnchor has to agree with Update.
 */
#include "Runtime/GI/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CubemapGPUHelpers.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Codecs/PixelCodecs.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Lower bound for volumes, so that flat boxes still have a weight and nothing is divided by zero.
constexpr float kMinimumWeight = 0.00001f;
// Compared with the squared difference of two weights, so weights closer than about 0.0032 count
// as equal. 2.000 and 2.003 tie (0.000009), 2.000 and 2.004 do not (0.000016).
constexpr float kEqualWeightEpsilon = 0.00001f;
constexpr unsigned kHiddenObjectFlags = 61;
constexpr int kFilterTrilinear = 2;
const char* const kProbeCameraName = "Reflection Probes Camera";

ReflectionProbes* s_Manager = nullptr;

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

Vector4f DecodeValues(const Texture* texture, float intensity)
{
    const int encoding = texture != nullptr ? texture->GetUsageMode() : 0;
    return GetEncodedTextureDecodeParamsScaled(encoding, GetActiveColorSpace() == kLinearColorSpace, GetActiveColorSpace(), intensity);
}

// Takes half sizes, hence the doubling: extents of 1, 2 and 3 give 2 * 4 * 6 = 48.
float Volume(const Vector3f& extents)
{
    return std::max(extents.x * 2.0f * extents.y * 2.0f * extents.z * 2.0f, kMinimumWeight);
}

// The overlap's volume, or a negative value when the boxes do not overlap.
float IntersectionVolume(const AABB& a, const AABB& b)
{
    // Boxes that merely touch have a zero-sized overlap, which is raised to kMinimumWeight, so
    // they still count as overlapping. Ranges 0 to 2 and 1 to 4 on each axis give a volume of 1.
    const Vector3f lo = Max(a.GetMin(), b.GetMin()), hi = Min(a.GetMax(), b.GetMax());
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return -1.0f;
    return std::max((hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z), kMinimumWeight);
}

bool BoxInside(const AABB& inner, const AABB& outer)
{
    // For axis-aligned boxes the two extreme corners decide for the whole box.
    return outer.Contains(inner.GetMin()) && outer.Contains(inner.GetMax());
}

struct Candidate
{
    int index;
    float weight;
    int importance;
    float centreDistance;
};

// Higher importance wins outright, then the larger overlap; when the overlaps are nearly equal,
// the probe whose centre is closer to the renderer comes first.
bool ComesFirst(const Candidate& a, const Candidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    if (difference * difference > kEqualWeightEpsilon)
        return a.weight > b.weight;
    return a.centreDistance < b.centreDistance;
}

void FillSlot(ReflectionProbeBlendSlot& slot, const AABB& bounds, const ReflectionProbeData& data)
{
    slot.boxCenter = bounds.m_Center;
    slot.boxExtents = bounds.m_Extent;
    slot.textureID = data.textureID;
    slot.hdrDecode = data.hdrDecode;
    slot.position = data.position;
    slot.boxProjection = data.boxProjection;
}

void GrowToContain(ReflectionProbeBlendSlot& slot, const AABB& renderer)
{
    const AABB box(slot.boxCenter, slot.boxExtents);
    // A box from 0 to 10 and a renderer from 8 to 12 on one axis give 0 to 12, that is centre 6
    // and extent 6.
    const AABB grown = AABB::FromMinMax(Min(box.GetMin(), renderer.GetMin()), Max(box.GetMax(), renderer.GetMax()));
    slot.boxCenter = grown.m_Center;
    slot.boxExtents = grown.m_Extent;
}

// Used both for the pooled pair and for the probe's own realtime texture, so the two get the same
// size from the same setting. A warning is logged at each call that has to clamp.
int ClampedResolution(const ReflectionProbe& probe)
{
    char message[256];
    if (probe.resolution < kMinimumProbeResolution)
    {
        std::snprintf(message, sizeof(message),
                      "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when "
                      "baking the cubemap.",
                      kMinimumProbeResolution, probe.name.c_str());
        WarningStringObject(message, probe.instanceID);
        return kMinimumProbeResolution;
    }
    if (probe.resolution > kMaximumProbeResolution)
    {
        std::snprintf(message, sizeof(message),
                      "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when "
                      "baking the cubemap.",
                      kMaximumProbeResolution, probe.name.c_str());
        WarningStringObject(message, probe.instanceID);
        return kMaximumProbeResolution;
    }
    return probe.resolution;
}

RenderTexture* NewProbeTexture(const ReflectionProbe& probe, int resolution)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetHideFlags(kHiddenObjectFlags);
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    GfxDevice& device = GetGfxDevice();
    texture->SetColorFormat(probe.hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat());
    texture->SetDimension(probe.type == ReflectionProbe::kTypeCard ? kTexDim2D : kTexDimCube);
    // Conversion on read and write is for low-range colour in linear space; HDR targets are left
    // out of it. AcquireRenderData applies the same condition in its key.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.hdr);
    const bool mips = GetGraphicsCaps().hasRenderTextureMips;
    texture->SetMipMap(mips);
    // The lower mips are filled by the filter steps with blurred levels, which automatic
    // generation would replace with plain reductions.
    texture->SetGenerateMips(false);
    if (mips)
        texture->SetFilterMode(kFilterTrilinear);
    return texture;
}

void DeleteRenderData(ReflectionProbeRenderData* data, bool destroyTextures)
{
    // The textures go only when the caller asks and the entry owns them; the record itself is
    // deleted either way.
    if (destroyTextures && data->ownsTextures)
    {
        for (RenderTexture* texture : {data->captureTexture, data->filteredTexture})
        {
            if (texture != nullptr)
                DestroyObjectByInstanceID(texture->GetInstanceID());
        }
    }
    TAVIX_DELETE(data, MemoryLabel::Renderer);
}

void OnActiveSceneChanged(TavixScene*, TavixScene*)
{
    if (s_Manager != nullptr)
        s_Manager->TrimRenderDataPool();
}
} // namespace

// --- Probe record ---

Vector3f ReflectionProbe::GetBoxExtents() const
{
    return Vector3f(std::fabs(boxSize.x), std::fabs(boxSize.y), std::fabs(boxSize.z)) * 0.5f;
}

Texture* ReflectionProbe::GetTexture() const
{
    switch (mode)
    {
    case kModeCustom:
        return customTexture;
    case kModeRealtime:
        // An explicit target takes precedence, and is returned even before a capture into it has
        // finished.
        if (RenderTexture* target = targetTexture)
            return target;
        // Withheld until the first Finish. The flag then stays set, so during a later update the
        // previous result remains in use.
        return renderFinished ? static_cast<RenderTexture*>(realtimeTexture) : nullptr;
    case kModeBaked:
        return bakedTexture;
    default:
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unknown probe mode: %d", int(mode));
        ErrorString(message);
        return nullptr;
    }
    }
}

Vector4f ReflectionProbe::GetHDRDecodeValues() const
{
    return DecodeValues(GetTexture(), intensity);
}

void ReflectionProbeBlendData::Clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

Texture* GetTextureOrBlackCube(Texture* texture, bool& fallback)
{
    fallback = texture == nullptr;
    return texture != nullptr ? texture : static_cast<Texture*>(GetBuiltinBlackCube());
}

// --- Manager ---

ReflectionProbes* GetReflectionProbes()
{
    return s_Manager;
}

void CreateReflectionProbes()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = TAVIX_NEW(ReflectionProbes, MemoryLabel::Renderer);
    // A failed registration costs only the trimming of the pool on a scene change; the manager
    // itself works on.
    if (!EngineCallbackTable::Instance().activeSceneChangedCallbacks().Register(&OnActiveSceneChanged, nullptr, nullptr))
        ErrorString("Callback registration failed. Increase kMaxCallback.");
}

void DestroyReflectionProbes()
{
    if (s_Manager == nullptr)
        return;
    // Unregistered before the manager goes, so that a scene change cannot call back for a deleted
    // one.
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Unregister(&OnActiveSceneChanged, nullptr);
    TAVIX_DELETE(s_Manager, MemoryLabel::Renderer);
    s_Manager = nullptr;
}

ReflectionProbes::ReflectionProbes()
{
    // Selection copies this blend when there are no probes, so it has to hold defined values even
    // before the first Update.
    m_Scene.defaultBlend.Clear();
}

ReflectionProbes::~ReflectionProbes()
{
    // The hidden camera is the manager's own and goes with it (at shutdown the engine's object
    // clean-up has taken it already).
    if (Camera* camera = m_ProbeCamera)
        DestroyObjectChecked(camera->GetGameObjectPtr(), false);
    // Probes are not owned and may outlive the manager, so they must not keep pointers into the
    // pool.
    for (ReflectionProbe* probe : m_Probes)
        probe->renderData = nullptr;
    for (ReflectionProbeRenderData* data : m_RenderDataPool)
    {
        // Entries in use belong to their probe until it finishes; the textures stay with their owner.
        if (data->isFree)
            DeleteRenderData(data, false);
    }
}

void ReflectionProbes::AddProbe(ReflectionProbe* probe)
{
    // listIndex doubles as the membership mark: -1 means not listed, which makes adding a probe
    // twice harmless.
    if (probe == nullptr || probe->listIndex >= 0)
        return;
    probe->listIndex = int32_t(m_Probes.size());
    m_Probes.push_back(probe);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe* probe)
{
    // The slot must hold this very probe, since a stale index could otherwise take another one out
    // of the list.
    if (probe == nullptr || probe->listIndex < 0 || size_t(probe->listIndex) >= m_Probes.size() || m_Probes[size_t(probe->listIndex)] != probe)
        return;
    // Queued work must not outlive the probe it renders.
    const auto ofProbe = [probe](const ReflectionProbeUpdate& update) { return update.probe == probe; };
    m_ImmediateUpdates.erase(std::remove_if(m_ImmediateUpdates.begin(), m_ImmediateUpdates.end(), ofProbe), m_ImmediateUpdates.end());
    m_TimeSlicedUpdates.erase(std::remove_if(m_TimeSlicedUpdates.begin(), m_TimeSlicedUpdates.end(), ofProbe), m_TimeSlicedUpdates.end());
    // The texture pair goes back to the pool for other probes, and is not destroyed here.
    ReleaseRenderData(*probe);
    probe->updatePending = false;
    probe->updateInProgress = false;
    // Erasing keeps the order of the others, and each later index moves down by one: after
    // removing index 1 of four, the former 2 and 3 become 1 and 2. The snapshot keeps the removed
    // probe's entry until the next Update.
    m_Probes.erase(m_Probes.begin() + probe->listIndex);
    for (size_t i = size_t(probe->listIndex); i < m_Probes.size(); ++i)
        m_Probes[i]->listIndex = int32_t(i);
    probe->listIndex = -1;
}

void ReflectionProbes::SetDefaultReflection(int32_t textureInstanceID, float intensity)
{
    // Stored as an ID and looked up at each Update, which falls back to the black cube if no
    // texture is found under it.
    m_DefaultReflection = textureInstanceID;
    m_DefaultIntensity = intensity;
}

Vector4f ReflectionProbes::GetDefaultHDRDecodeValues(const Texture* texture) const
{
    return DecodeValues(texture, m_DefaultIntensity);
}

void ReflectionProbes::FillProbeData(const ReflectionProbe& probe, ReflectionProbeData& out) const
{
    bool fallback = false;
    const Texture* texture = GetTextureOrBlackCube(probe.GetTexture(), fallback);
    out.textureID = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    out.hdrDecode = DecodeValues(texture, probe.intensity);
    out.position = probe.position;
    out.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    out.importance = probe.importance;
}

// Rebuilds the snapshot from scratch. Cards go to their own arrays; bounds and data grow together,
// so one index serves both.
void ReflectionProbes::Update()
{
    m_Scene.bounds.clear();
    m_Scene.data.clear();
    m_Scene.cardOrientations.clear();
    m_Scene.cardData.clear();
    m_Scene.bounds.reserve(m_Probes.size());
    m_Scene.data.reserve(m_Probes.size());

    Texture* defaultTexture = dynamic_cast<Texture*>(FindRegisteredObject(m_DefaultReflection));
    bool fallback = false;
    Texture* texture = GetTextureOrBlackCube(defaultTexture, fallback);
    ReflectionProbeBlendSlot slot{};
    // The default reflection has no box of its own; infinite extents make it cover any renderer.
    const float infinity = std::numeric_limits<float>::infinity();
    slot.boxExtents = Vector3f(infinity, infinity, infinity);
    slot.textureID = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    slot.hdrDecode = GetDefaultHDRDecodeValues(texture);
    // Both slots hold the same default, so the blend factor makes no difference to the result.
    m_Scene.defaultBlend.slots[0] = m_Scene.defaultBlend.slots[1] = slot;
    m_Scene.defaultBlend.blend = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        ReflectionProbeData data;
        FillProbeData(*probe, data);
        if (probe->type == ReflectionProbe::kTypeCard)
        {
            m_Scene.cardOrientations.push_back(probe->rotation);
            m_Scene.cardData.push_back(data);
            continue;
        }
        m_Scene.bounds.push_back(probe->GetBounds());
        m_Scene.data.push_back(data);
    }
}

// Chooses up to two probes for a renderer. The blend written is the share of slot 0, with the rest
// falling to slot 1.
void SelectReflectionProbes(const ReflectionProbeSceneData& scene, const AABB& rendererBounds, int directProbeIndex,
                            int directImportance, int usage, ReflectionProbeBlendData& out)
{
    const std::vector<AABB>& probeBounds = scene.bounds;
    const std::vector<ReflectionProbeData>& probeData = scene.data;
    const ReflectionProbeBlendData& fallback = scene.defaultBlend;
    if (usage == kReflectionProbeUsageOff || probeData.empty())
    {
        out = fallback;
        return;
    }
    Candidate candidates[2];
    int count = 0;
    if (directProbeIndex >= 0 && size_t(directProbeIndex) < probeData.size())
    {
        // An anchored probe is taken without an overlap test. Switching to simple usage gives it
        // the full blend of 1.
        candidates[0] = Candidate{directProbeIndex, 1.0f, directImportance, 0.0f};
        count = 1;
        usage = kReflectionProbeUsageSimple;
    }
    else
    {
        // The best two in one pass: the order is total, so no full sort is needed.
        for (size_t i = 0; i < probeBounds.size(); ++i)
        {
            const float weight = IntersectionVolume(probeBounds[i], rendererBounds);
            if (weight < 0.0f)
                continue;
            const Candidate candidate{int(i), weight, probeData[i].importance,
                                      SqrMagnitude(probeBounds[i].m_Center - rendererBounds.m_Center)};
            // A new best pushes the former best into second place. With importances 1, 5 and 3 in
            // this order, the pair goes from 1 alone to 5 and 1, then to 5 and 3.
            if (count == 0 || ComesFirst(candidate, candidates[0]))
            {
                candidates[1] = candidates[0];
                candidates[0] = candidate;
                count = std::min(count + 1, 2);
            }
            else if (count == 1 || ComesFirst(candidate, candidates[1]))
            {
                candidates[1] = candidate;
                count = 2;
            }
        }
        if (count == 0)
        {
            out = fallback;
            return;
        }
    }

    // Starting from the default leaves it in slot 1 when there is a single candidate, so that a
    // blend with the skybox has something to fade to.
    out = fallback;
    for (int s = 0; s < count; ++s)
        FillSlot(out.slots[s], probeBounds[size_t(candidates[s].index)], probeData[size_t(candidates[s].index)]);

    // The renderer's volume turns an overlap into a covered share. A single probe uses that share
    // only when blending with the skybox, clamped to 0..1, and otherwise counts in full.
    const float volume = Volume(rendererBounds.m_Extent);
    const float w0 = candidates[0].weight;
    if (usage == kReflectionProbeUsageSimple)
        out.blend = 1.0f;
    else if (count == 2)
    {
        const float w1 = candidates[1].weight;
        const AABB& first = probeBounds[size_t(candidates[0].index)];
        const AABB& second = probeBounds[size_t(candidates[1].index)];
        // The order puts the more important probe first, so past this test both are equally
        // important. For a renderer volume of 8 and overlaps of 6 and 4, a less important second
        // probe or a first box inside the second gives 6 / 8 = 0.75, a second box inside the first
        // gives 1 - 4 / 8 = 0.5, and boxes without nesting give 6 / (6 + 4) = 0.6.
        if (candidates[1].importance < candidates[0].importance)
            out.blend = w0 / volume;
        else if (BoxInside(first, second))
            out.blend = w0 / volume;
        else if (BoxInside(second, first))
            out.blend = 1.0f - w1 / volume;
        else
            out.blend = w0 / (w0 + w1);
    }
    else
        out.blend = usage == kReflectionProbeUsageBlendProbesAndSkybox ? std::clamp(w0 / volume, 0.0f, 1.0f) : 1.0f;

    // Only the slot's copy of the box grows, so the selection for other renderers is unaffected.
    // The loop ends at count and thereby leaves a default slot with its infinite box alone.
    for (int s = 0; s < count; ++s)
    {
        if (out.slots[s].boxProjection != 0.0f)
            GrowToContain(out.slots[s], rendererBounds);
    }
}

void ReflectionProbes::RequestRealtimeUpdates()
{
    for (ReflectionProbe* probe : m_Probes)
    {
        // Without force a probe whose update is still pending is passed over, so a time-sliced
        // update runs to its end before the next one starts.
        if (probe->mode == ReflectionProbe::kModeRealtime && probe->refreshMode == ReflectionProbe::kRefreshEveryFrame)
            RequestUpdate(probe, probe->timeSlicingMode, nullptr, false);
    }
}

// Queues the steps of one update and returns its ID, the frame number of the request. A request
// that is turned down returns the ID the probe already has, or 0 for a null probe.
int32_t ReflectionProbes::RequestUpdate(ReflectionProbe* probe, int timeSlicingMode, RenderTexture* target, bool force)
{
    if (probe == nullptr)
        return 0;
    if (probe->listIndex < 0 || size_t(probe->listIndex) >= m_Probes.size() || m_Probes[size_t(probe->listIndex)] != probe)
    {
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe->instanceID);
        return probe->pendingUpdateID;
    }
    if (probe->updatePending && !force)
        return probe->pendingUpdateID;
    // A forced request may interrupt a half-done update; giving up its texture pair makes the next
    // render step acquire one anew.
    ReleaseRenderData(*probe);
    // Null sends the result to the probe's own realtime texture in Finish. Each accepted request
    // replaces the target of the one before.
    probe->targetTexture = target;
    probe->updateInProgress = true;
    if (timeSlicingMode == ReflectionProbe::kTimeSlicingIndividualFaces)
    {
        for (int face = 0; face < 6; ++face)
            m_TimeSlicedUpdates.push_back({ReflectionProbeUpdate::kRenderFaces, probe, 1 << face});
    }
    else if (timeSlicingMode == ReflectionProbe::kTimeSlicingNone)
    {
        // A forced repeat finds its complete update still waiting and does not queue a second one.
        const bool queued = std::any_of(m_ImmediateUpdates.begin(), m_ImmediateUpdates.end(),
                                        [probe](const ReflectionProbeUpdate& update) { return update.probe == probe; });
        if (!queued)
            m_ImmediateUpdates.push_back({ReflectionProbeUpdate::kCompleteUpdate, probe, kAllCubeFacesMask});
        probe->updatePending = true;
        probe->pendingUpdateID = CurrentFrame();
        return probe->pendingUpdateID;
    }
    else
        m_TimeSlicedUpdates.push_back({ReflectionProbeUpdate::kRenderFaces, probe, kAllCubeFacesMask});
    // The steps run in queue order, so filtering and finishing have to follow the faces.
    // Individual faces make 6 + 2 = 8 steps, all faces at once 1 + 2 = 3.
    m_TimeSlicedUpdates.push_back({ReflectionProbeUpdate::kFilter, probe, kAllCubeFacesMask});
    m_TimeSlicedUpdates.push_back({ReflectionProbeUpdate::kFinish, probe, kAllCubeFacesMask});
    probe->updatePending = true;
    probe->pendingUpdateID = CurrentFrame();
    return probe->pendingUpdateID;
}

// Returns true when at least one update was completed in this call, not when a mere slice was
// done.
bool ReflectionProbes::ProcessUpdates()
{
    const int32_t enabled = GetCurrentQualityLevel().realtimeReflectionProbes ? 1 : 0;
    if (enabled != m_RealtimeProbesQuality)
        m_RealtimeProbesQuality = enabled;
    // Queued work stays in place while realtime probes are switched off and goes on once they are
    // enabled again.
    if (enabled == 0)
        return false;
    bool finished = false;
    // On-awake probes wait until the GI runtime's outputs are current.
    const GIRuntimeManager* gi = GetGIRuntimeManager();
    // A missing GI runtime counts as not current, which keeps on-awake probes waiting in the
    // immediate queue.
    const bool giOutputsCurrent = gi != nullptr && gi->AreAllSystemOutputsCurrent();
    for (size_t i = 0; i < m_ImmediateUpdates.size();)
    {
        // Copied because the entry is erased before it runs. The erase moves the next entry to
        // index i, so i advances only past entries that are left waiting.
        const ReflectionProbeUpdate update = m_ImmediateUpdates[i];
        if (update.probe->refreshMode == ReflectionProbe::kRefreshOnAwake && !giOutputsCurrent)
        {
            ++i;
            continue;
        }
        m_ImmediateUpdates.erase(m_ImmediateUpdates.begin() + std::ptrdiff_t(i));
        ExecuteUpdate(update);
        finished = true;
    }
    if (!m_TimeSlicedUpdates.empty())
    {
        // One slice per call spreads the cost: an update with individual faces takes eight calls
        // if no other slices are ahead of it. This queue does not wait for the GI outputs.
        const ReflectionProbeUpdate update = m_TimeSlicedUpdates.front();
        m_TimeSlicedUpdates.pop_front();
        ExecuteUpdate(update);
        finished = finished || update.kind == ReflectionProbeUpdate::kFinish;
    }
    return finished;
}

// Changes the snapshot only, so the probes keep their textures and the next Update brings them
// back. The default reflection is not touched.
void ReflectionProbes::SetAllProbeTexturesBlack()
{
    Texture* blackCube = GetBuiltinBlackCube();
    Texture* black = GetBuiltinBlackTexture();
    for (ReflectionProbeData& data : m_Scene.data)
        data.textureID = blackCube != nullptr ? int32_t(blackCube->GetTextureID()) : 0;
    for (ReflectionProbeData& data : m_Scene.cardData)
        data.textureID = black != nullptr ? int32_t(black->GetTextureID()) : 0;
}

static int ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_ReflectionBounces : 1;
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int faceMask)
{
    // The first face step takes a pair from the pool and later steps draw into the same one.
    // Without a graphics device there is none, and the step does nothing.
    if (probe.renderData == nullptr)
        probe.renderData = AcquireRenderData(probe);
    if (probe.renderData == nullptr)
        return;
    // With a single bounce a capture must not show the reflections of other probes, so their
    // entries are black while it renders.
    const bool oneBounce = ReflectionBounces() == 1;
    if (oneBounce)
        SetAllProbeTexturesBlack();
    RenderReflectionProbe(*probe.renderData, &probe, faceMask, probe.occlusionCulling);
    // Restores the texture IDs that were blackened for the capture.
    if (oneBounce)
        Update();
}

void ReflectionProbes::Finish(ReflectionProbe& probe)
{
    ReflectionProbeRenderData* data = probe.renderData;
    if (data != nullptr)
    {
        // Goes on from mip 2, as mip 1 was filled by the separate filter step, and runs to the end
        // of the chain.
        FilterReflectionProbe(*data, 1, kAllCubeFacesMask, 2, -1, true);
        RenderTexture* destination = probe.targetTexture;
        if (destination == nullptr)
        {
            if (static_cast<RenderTexture*>(probe.realtimeTexture) == nullptr)
                probe.realtimeTexture = NewProbeTexture(probe, ClampedResolution(probe));
            destination = probe.realtimeTexture;
        }
        // Blending the capture with itself at weight 1 amounts to a copy into the destination,
        // which has to exist on the device first.
        if (destination != nullptr && (destination->IsCreated() || destination->Create()))
            BlendCubemaps(data->captureTexture, data->captureTexture, destination, 1.0f);
    }
    // Set even when there was no texture pair, so the request does not stay pending. It has to
    // precede FillProbeData below, because GetTexture withholds the realtime texture until this
    // flag is set.
    probe.renderFinished = true;
    probe.lastUpdateFrame = CurrentFrame();
    probe.updatePending = false;
    // Its entry sits among the probes of its own type.
    if (probe.listIndex >= 0)
    {
        const bool card = probe.type == ReflectionProbe::kTypeCard;
        size_t entry = 0;
        // Counts the earlier probes of the same kind. In a list of cube, card, cube, the last one
        // has list index 2 but entry 1 in the cube data.
        for (int i = 0; i < probe.listIndex; ++i)
            entry += (m_Probes[size_t(i)]->type == ReflectionProbe::kTypeCard) == card ? 1 : 0;
        std::vector<ReflectionProbeData>& entries = card ? m_Scene.cardData : m_Scene.data;
        // Probes added since the last Update have no entry in the snapshot yet.
        if (entry < entries.size())
            FillProbeData(probe, entries[entry]);
    }
    probe.updateInProgress = false;
    // Comes after the copy, since another probe may take the pair and draw over it from here on.
    ReleaseRenderData(probe);
}

void ReflectionProbes::ExecuteUpdate(const ReflectionProbeUpdate& update)
{
    ReflectionProbe& probe = *update.probe;
    switch (update.kind)
    {
    case ReflectionProbeUpdate::kRenderFaces:
        RenderFaces(probe, update.faceMask);
        break;
    case ReflectionProbeUpdate::kFilter:
        if (probe.renderData != nullptr)
            FilterReflectionProbe(*probe.renderData, 1, kAllCubeFacesMask, 1, 1, false);
        break;
    case ReflectionProbeUpdate::kFinish:
        Finish(probe);
        break;
    case ReflectionProbeUpdate::kCompleteUpdate:
        // Each pass ends in Finish, which publishes the texture, so the next pass can capture
        // reflections of the result so far. A setting of 3 gives three full captures; zero or less
        // still gives one.
        for (int bounce = 0; bounce < std::max(ReflectionBounces(), 1); ++bounce)
        {
            RenderFaces(probe, kAllCubeFacesMask);
            if (probe.renderData != nullptr)
                FilterReflectionProbe(*probe.renderData, 1, kAllCubeFacesMask, 1, 1, false);
            Finish(probe);
        }
        break;
    default:
        break;
    }
}

// Finds a free texture pair made for the same settings or creates a new one. The pool keeps owning
// the entry; isFree set to false marks it as lent to a probe.
ReflectionProbeRenderData* ReflectionProbes::AcquireRenderData(const ReflectionProbe& probe)
{
    if (!IsGfxDevicePresent())
        return nullptr;
    const int resolution = ClampedResolution(probe);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    struct
    {
        uint64_t device;
        int32_t type;
        int32_t resolution;
        uint8_t hdr;
        int32_t colorSpace;
        uint8_t sRGB;
    } settings{};
    // The size is the sum of the fields: 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes.
    uint8_t bytes[22];
    // The device's address is part of the key, so a pair made for a device at another address is
    // not matched.
    settings.device = uint64_t(reinterpret_cast<uintptr_t>(&GetGfxDevice()));
    settings.type = probe.type;
    settings.resolution = resolution;
    settings.hdr = probe.hdr ? 1 : 0;
    settings.colorSpace = GetActiveColorSpace();
    settings.sRGB = linear && !probe.hdr ? 1 : 0;
    // Packed field by field: the struct's padding is not part of the key.
    std::memcpy(bytes, &settings.device, 8);
    std::memcpy(bytes + 8, &settings.type, 4);
    std::memcpy(bytes + 12, &settings.resolution, 4);
    bytes[16] = settings.hdr;
    std::memcpy(bytes + 17, &settings.colorSpace, 4);
    bytes[21] = settings.sRGB;
    uint64_t key[2] = {0, 0};
    // The two words are the seed going in and the hash coming out, so they must start with the
    // same values each time for equal settings to match.
    SpookyHash::Hash128(bytes, sizeof(bytes), &key[0], &key[1]);
    for (ReflectionProbeRenderData* data : m_RenderDataPool)
    {
        if (data->isFree && data->key[0] == key[0] && data->key[1] == key[1])
        {
            data->isFree = false;
            return data;
        }
    }
    ReflectionProbeRenderData* data = TAVIX_NEW(ReflectionProbeRenderData, MemoryLabel::Renderer);
    data->key[0] = key[0];
    data->key[1] = key[1];
    data->isFree = false;
    data->captureTexture = NewProbeTexture(probe, resolution);
    data->filteredTexture = NewProbeTexture(probe, resolution);
    data->ownsTextures = true;
    m_RenderDataPool.push_back(data);
    return data;
}

// The entry stays in the pool with its textures, ready for the next probe with the same key, until
// TrimRenderDataPool removes it.
void ReflectionProbes::ReleaseRenderData(ReflectionProbe& probe)
{
    if (probe.renderData != nullptr)
        probe.renderData->isFree = true;
    probe.renderData = nullptr;
}

void ReflectionProbes::TrimRenderDataPool()
{
    // Compacts in place: the write position never passes the read position, so no entry is
    // overwritten before it is looked at. A used, a free and a used entry leave the two used ones
    // in order.
    auto kept = m_RenderDataPool.begin();
    for (ReflectionProbeRenderData* data : m_RenderDataPool)
    {
        if (data->isFree)
            DeleteRenderData(data, true);
        else
            *kept++ = data;
    }
    m_RenderDataPool.erase(kept, m_RenderDataPool.end());
}

// Creates the hidden camera at the first call and returns the same one while it exists.
Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = m_ProbeCamera)
        return camera;
    GameObject* gameObject = CreateGameObjectWithComponents(kProbeCameraName, {"Transform", "Camera"});
    gameObject->SetHideFlags(kHiddenObjectFlags);
    Camera* camera = gameObject->GetComponent<Camera>();
    camera->SetHideFlags(kHiddenObjectFlags);
    gameObject->Activate();
    // Disabled so that it renders nothing by itself; captures call its render functions directly.
    camera->SetEnabled(false);
    m_ProbeCamera = camera;
    return camera;
}

// Works out what SelectReflectionProbes needs for a renderer: the box to test and, when the
// anchor's object carries a cube probe, that probe's index and importance.
void GetRendererProbeAnchor(Transform* anchor, const AABB& rendererBounds, AABB& anchorBounds, int& directProbeIndex,
                            int& importance)
{
    directProbeIndex = -1;
    importance = 0;
    if (anchor == nullptr)
    {
        anchorBounds = rendererBounds;
        return;
    }
    const GameObject* owner = anchor->GetGameObjectPtr();
    if (const ReflectionProbes* manager = GetReflectionProbes(); manager != nullptr && owner != nullptr && owner->IsActive())
    {
        // Counts cube probes alone, to match the entries that Update writes. The index holds for a
        // snapshot built from the same list and while the list contains only cubes and cards.
        int cubeIndex = 0;
        for (const ReflectionProbe* probe : manager->GetProbes())
        {
            if (probe->type != ReflectionProbe::kTypeCube)
                continue;
            if (probe->gameObjectID == owner->GetInstanceID())
            {
                anchorBounds = rendererBounds;
                directProbeIndex = cubeIndex;
                importance = probe->importance;
                return;
            }
            ++cubeIndex;
        }
    }
    // The renderer's box keeps its size but is centred on the anchor: extents of 1 and an anchor
    // at x = 5 test the range 4 to 6 on that axis.
    anchorBounds = AABB(anchor->GetPosition(), rendererBounds.m_Extent);
}
