/*
 * Picks the visible levels of each group for each camera from a metric compared with the group's
 * level distances, and carries crossfades from pass to pass. UpdateCamera finds the camera's state
 * and, when enough time has passed, has ComputeCamera run SelectLevel over the records; mask and
 * fade are both its output and the input of the next pass. Records and the per-camera arrays share
 * one index, so AddGroupRecord grows them together. A mask holds one bit per level, and during a
 * crossfade the fade is the weight of the lower of its two levels.
 */
#include "Runtime/Meshes/LODSelectionManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/VersionedHandlePool.h"

namespace
{
constexpr double kLODUpdateInterval = 0.001;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

LODSelectionManager* s_Manager = nullptr;

VersionedHandlePool& HandlePool()
{
    static VersionedHandlePool s_Pool(MemoryLabel::Renderer);
    return s_Pool;
}

bool IsAnimatedCode(uint32_t code)
{
    return code == kLODFadeAnimated || code == kLODFadeAnimatedTowardsPrevious;
}

float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// The animated crossfade of the chosen level; false when it does not apply.
// The first level from `first` whose distance the metric is below, count when none: picked without
// a branch per level, as neighbouring groups fall into different levels.
int FirstLevelBelow(const LODGroupRecord& record, float metric, int first, int count)
{
    // Walking down lets the lowest match overwrite the others: distances 10, 20, 40 and metric 15
    // set found to 2, then 1, and level 0 leaves it.
    int found = count;
    for (int i = count - 1; i >= first; --i)
        found = metric < record.levelDistances[i] ? i : found;
    return found;
}
// Advances a timed crossfade towards the level in bit, reading the last pass from mask. When mask
// is neither the neighbour alone nor the shared pair it returns false, and SelectLevel switches at
// once.
bool AnimatedStep(uint32_t code, uint32_t bit, uint8_t& mask, float& fade, float step)
{
    if (step <= 0.0f)
        return false;
    if (code == kLODFadeAnimatedTowardsPrevious)
    {
        const uint32_t pair = bit | (bit >> 1);
        if (mask == (bit >> 1))
        {
            mask = static_cast<uint8_t>(pair);
            fade = 1.0f;
            return true;
        }
        if (mask == pair)
        {
            // Fade weighs the previous level here, so it falls: step 0.4 gives 1, 0.6, 0.2, then
            // the new level alone.
            fade -= step;
            if (!(fade > 0.0f))
            {
                mask = static_cast<uint8_t>(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    // Arriving from the next level, the chosen one is the lower bit, so its weight climbs from 0
    // to 1.
    const uint32_t pair = (bit << 1) | bit;
    if (mask == static_cast<uint8_t>(bit << 1))
    {
        mask = static_cast<uint8_t>(pair);
        fade = 0.0f;
        return true;
    }
    if (mask == static_cast<uint8_t>(pair))
    {
        fade += step;
        if (!(fade < 1.0f))
        {
            mask = static_cast<uint8_t>(bit);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// The camera pass's loop takes this inline: a call per group cost as much as its level pick.
[[gnu::always_inline]] inline void SelectLevel(const LODGroupRecord& record, float metric, float fadeStep, int firstLevel,
                                               uint8_t& mask, float& fade)
{
    if (record.forcedMask != 0)
    {
        mask = static_cast<uint8_t>(record.forcedMask);
        fade = 0.0f;
        return;
    }
    const int count = static_cast<int>(std::min<uint32_t>(record.levelCount, kMaximumLODLevels));
    if (firstLevel < count && metric < record.cullDistance)
    {
        const int i = FirstLevelBelow(record, metric, std::max(firstLevel, 0), count);
        if (i < count)
        {
            const float distance = record.levelDistances[i];
            const uint32_t bit = 1u << i;
            const uint32_t code = record.levelFadeCodes[i];
            const float width = AsFloat(code);
            // The animated and percentage codes read as negative or minus zero floats, so only a
            // real width passes this test.
            if (width > 0.0f)
            {
                if (distance - metric < width)
                {
                    mask = static_cast<uint8_t>(bit | (bit << 1));
                    // With distance 20 and width 4, metric 17 gives 0.75, and the weight nears 0
                    // as the metric nears 20.
                    fade = (distance - metric) / width;
                }
                else
                {
                    mask = static_cast<uint8_t>(bit);
                    fade = 0.0f;
                }
            }
            else if (code == kLODFadePercentage)
            {
                const float previous = i == 0 ? record.baseDistance : record.levelDistances[i - 1];
                mask = static_cast<uint8_t>(bit);
                const float band = distance - previous;
                // Position inside the level's band rather than a crossfade weight: from 10 to 20,
                // metric 15 gives 0.5. An empty band gives 0 instead of dividing by zero.
                fade = band != 0.0f ? (metric - previous) / band : 0.0f;
            }
            else if (!(IsAnimatedCode(code) && AnimatedStep(code, bit, mask, fade, fadeStep)))
            {
                mask = static_cast<uint8_t>(bit);
                fade = 0.0f;
            }
            return;
        }
        mask = 0;
        fade = 0.0f;
        return;
    }
    // Reached when the group is culled or the first allowed level lies past its last. Testing
    // count first keeps a group without levels from indexing entry -1.
    const bool lastAnimated = count > 0 && IsAnimatedCode(record.levelFadeCodes[count - 1]);
    // The bit above the last level marks a group culled after an animated fade: with three levels
    // the mask goes 4, 12, 8. AnimatedStep recognises the 8 when the group returns and fades the
    // level in.
    const uint32_t bit = 1u << count;
    if (lastAnimated && fadeStep > 0.0f)
    {
        const uint8_t last = static_cast<uint8_t>(bit >> 1);
        const uint8_t pair = static_cast<uint8_t>(bit | (bit >> 1));
        if (mask == last)
        {
            mask = pair;
            fade = 1.0f;
            return;
        }
        if (mask == pair)
        {
            fade -= fadeStep;
            if (fade > 0.0f)
                return;
        }
    }
    mask = lastAnimated ? static_cast<uint8_t>(bit) : 0;
    fade = 0.0f;
}
} // namespace

void SelectLODGroupLevel(const LODGroupRecord& record, float metric, float fadeStep, int firstLevel, uint8_t& mask, float& fade)
{
    SelectLevel(record, metric, fadeStep, firstLevel, mask, fade);
}

float ComputeRendererLODFade(uint32_t groupMask, uint32_t rendererMask, float groupFade)
{
    const int bits = std::popcount(rendererMask);
    // A renderer in one level gets the negated group fade, so the sign tells it from the two-level
    // result below.
    if (bits == 1)
        return std::min(-groupFade, 0.0f);
    if ((rendererMask & groupMask) == rendererMask || bits > 2)
        return 0.0f;
    // The lower of two adjacent levels: mask 6 rounds up to 8, and 8 >> 2 is 2. Group mask 12
    // lacks that level, so a group fade of 0.3 becomes 0.7.
    const uint32_t low = std::bit_ceil(rendererMask) >> 2;
    float fade = groupFade;
    if ((low & groupMask) == 0)
        fade = 1.0f - fade;
    // Keeps the result clear of exactly 0, 0.5 and 1; a fade of 0.5 becomes 0.4999.
    return fade <= 0.5f ? std::clamp(fade, 0.0001f, 0.4999f) : std::clamp(fade, 0.5001f, 0.9999f);
}

LODSelectionManager::LODSelectionManager()
    : m_Handle(HandlePool().Allocate())
    , m_Records(MemoryLabel::Renderer)
    , m_Cameras(MemoryLabel::Renderer)
{
    // Takes index 0, so the first AddGroupRecord returns 1.
    m_Records.push_back(LODGroupRecord{});
}

LODSelectionManager::~LODSelectionManager()
{
    for (LODCameraState* state : m_Cameras)
        TAVIX_DELETE(state, MemoryLabel::Renderer);
    if (m_Handle != 0)
        HandlePool().Free(m_Handle);
}

uint32_t LODSelectionManager::AddGroupRecord(const LODGroupRecord& record)
{
    m_Records.push_back(record);
    // Camera states read one entry per record: they grow before the next pass reads them.
    for (LODCameraState* state : m_Cameras)
    {
        state->masks.resize_initialized(m_Records.size(), 0, true);
        state->fades.resize_initialized(m_Records.size(), 0.0f, true);
    }
    return static_cast<uint32_t>(m_Records.size() - 1);
}

// Matches by address, so unless the old state is removed or purged, a new camera at a reused
// address inherits its fades.
LODCameraState* LODSelectionManager::FindOrCreateState(const Camera* camera)
{
    for (LODCameraState* state : m_Cameras)
    {
        if (state->camera == camera)
            return state;
    }
    LODCameraState* state = TAVIX_NEW(LODCameraState, MemoryLabel::Renderer);
    state->camera = camera;
    state->masks.set_label(MemoryLabel::Renderer);
    state->fades.set_label(MemoryLabel::Renderer);
    state->masks.resize_initialized(m_Records.size(), 0, true);
    state->fades.resize_initialized(m_Records.size(), 0.0f, true);
    m_Cameras.push_back(state);
    return state;
}

// The result points into the state's arrays, so read it before a record is added or the camera's
// state is dropped.
LODCameraResult LODSelectionManager::UpdateCamera(const LODCameraParameters& parameters, const Camera* camera, float timeDelta, double now)
{
    LODCameraState& state = *FindOrCreateState(camera);
    // Fades advance inside ComputeCamera, so repeated calls at the same time must not run it
    // twice. A skipped call ignores its new parameters.
    if (now - state.lastUpdate > kLODUpdateInterval)
    {
        state.lastUpdate = now;
        ComputeCamera(state, parameters, timeDelta);
    }
    return LODCameraResult{state.masks.data(), state.fades.data(), static_cast<uint32_t>(std::min(state.masks.size(), state.fades.size()))};
}

void LODSelectionManager::ComputeCamera(LODCameraState& state, const LODCameraParameters& parameters, float timeDelta)
{
    const float size = parameters.orthographic ? parameters.orthographicSize
                                               : std::tan(parameters.fieldOfView * 0.5f * kDegreesToRadians);
    // View height per unit of distance, or the whole height when orthographic. At 60 degrees and
    // bias 1 it is about 1.155, so a group 10 away gets metric 11.55; bias 2 halves that and keeps
    // lower levels longer.
    const float scale = 2.0f * size / m_LODBias;
    if (!state.fades.empty())
        state.fades[0] = 0.0f;
    const int firstLevel = m_MaximumLODLevel;
    const float fadeStep = timeDelta / m_CrossFadeTime;
    const size_t count = std::min({m_Records.size(), state.masks.size(), state.fades.size()});
    const Vector3f camera = parameters.position;
    const LODGroupRecord* records = m_Records.data();
    uint8_t* masks = state.masks.data();
    float* fades = state.fades.data();
    if (parameters.orthographic)
    {
        for (size_t g = 1; g < count; ++g)
            SelectLevel(records[g], scale, fadeStep, firstLevel, masks[g], fades[g]);
        return;
    }
    for (size_t g = 1; g < count; ++g)
    {
        const Vector3f d = records[g].worldReferencePoint - camera;
        const float metric = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        SelectLevel(records[g], metric, fadeStep, firstLevel, masks[g], fades[g]);
    }
}

void LODSelectionManager::PurgeStaleCameras(double now)
{
    for (size_t i = 0; i < m_Cameras.size();)
    {
        if (now - m_Cameras[i]->lastUpdate > m_CrossFadeTime)
        {
            TAVIX_DELETE(m_Cameras[i], MemoryLabel::Renderer);
            // The last state fills the gap, and i stays put so that this one is checked too.
            m_Cameras[i] = m_Cameras.back();
            m_Cameras.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

void LODSelectionManager::RemoveCamera(const Camera* camera)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->camera == camera)
        {
            TAVIX_DELETE(m_Cameras[i], MemoryLabel::Renderer);
            m_Cameras[i] = m_Cameras.back();
            m_Cameras.pop_back();
            return;
        }
    }
}

void CreateLODSelectionManager()
{
    if (s_Manager == nullptr)
        s_Manager = TAVIX_NEW(LODSelectionManager, MemoryLabel::Renderer);
}

void DestroyLODSelectionManager()
{
    if (s_Manager != nullptr)
        TAVIX_DELETE(s_Manager, MemoryLabel::Renderer);
    // Cleared so the getter reports null and a later create makes a new manager.
    s_Manager = nullptr;
}

LODSelectionManager* GetLODSelectionManager()
{
    return s_Manager;
}

void CollectLODManagers(const Camera*, dynamic_array<LODSelectionManager*>& out, bool)
{
    out.clear();
    out.resize_initialized(std::max<size_t>(HandlePool().GetEntryCount(), 1), nullptr, true);
    if (!out.empty())
        out[0] = s_Manager;
}

void GetLODGroupMembership(const LODGroup*, const Renderer&, uint16_t& groupIndex, uint32_t& levelMask)
{
    groupIndex = 0;
    levelMask = 0;
}

void RemoveRendererFromLODGroup(LODGroup&, Renderer&)
{
}
