#include "Runtime/Cameras/FlareManager.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
FlareManager* s_FlareManager = nullptr;
FlareAssetResolver s_FlareAssetResolver = nullptr;

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr int kFlaresPerVisibilityJob = 10;
// Fading out runs at half the speed of fading in.
constexpr float kFadeOutRate = 0.5f;

// What one visibility job decides for its flares: the viewport position of each (computed on the main
// thread, where the camera's matrices may be read) and the camera brightness it fades.
struct FlareVisibility
{
    const FlareSlot* flare;
    float* brightness;
    Vector3f viewport; // z: the distance in front of the camera
};

struct FlareVisibilityJob
{
    FlareVisibility flares[kFlaresPerVisibilityJob];
    int count;
    float farClip;
    Vector3f cameraPosition;
    float frameTime; // the fade steps' time factor
};

void RunVisibilityJob(void* userData, unsigned index)
{
    FlareVisibilityJob& job = static_cast<FlareVisibilityJob*>(userData)[index];
    for (int i = 0; i < job.count; ++i)
    {
        const FlareVisibility& entry = job.flares[i];
        const float step = entry.flare->fadeSpeed * job.frameTime;
        const float target = FlareTargetVisibility(entry.viewport, entry.flare->directional, job.farClip);
        float& b = *entry.brightness;
        if (target > b)
            b = std::min(b + step, 1.0f);
        else if (target < b)
            b = std::max(b - kFadeOutRate * step, 0.0f);
    }
}
} // namespace

// Occlusion needs a physics ray cast from the camera towards the flare, skipping the flare's
// ignore-layers; the physics queries are not wired to the renderer yet, so every flare counts as
// unoccluded.
float FlareTargetVisibility(const Vector3f& viewport, bool directional, float farClip)
{
    // A point behind the camera projects into the viewport mirrored: it is not in view.
    const bool inFront = viewport.z > 0.0f && (directional || viewport.z < farClip);
    const Vector3f& p = viewport;
    return inFront && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f ? 1.0f : 0.0f;
}

void SetFlareAssetResolver(FlareAssetResolver resolver)
{
    s_FlareAssetResolver = resolver;
}

FlareAssetResolver GetFlareAssetResolver()
{
    return s_FlareAssetResolver;
}

Rectf GetFlareImageRect(int32_t layout, int32_t index)
{
    // Rects as (left, top, width, height), top measured downwards.
    const int n = std::max(index, 0);
    switch (layout)
    {
    case 0: // one large image above small ones
        if (n == 0)
            return Rectf(0.0f, 0.0f, 1.0f, 0.5f);
        return Rectf(0.5f * float((n + 1) % 2), 0.5f + 0.25f * float((n - 1) / 2), 0.5f, 0.25f);
    case 1: // one large, two medium and small ones in the right lower quarter
        if (n == 0)
            return Rectf(0.0f, 0.0f, 1.0f, 0.5f);
        if (n == 1)
            return Rectf(0.0f, 0.5f, 0.5f, 0.25f);
        if (n == 2)
            return Rectf(0.0f, 0.75f, 0.5f, 0.25f);
        return Rectf(0.5f + 0.25f * float((n - 3) % 2), 0.5f + 0.125f * float((n - 3) / 2), 0.25f, 0.125f);
    default:
    {
        // A grid of (layout - 1) x (layout - 1) cells.
        const int cells = std::max(layout - 1, 1);
        const float cell = 1.0f / float(cells);
        return Rectf(cell * float(n % cells), cell * float(n / cells), cell, cell);
    }
    }
}

FlareManager::FlareManager() : m_Slots(MemoryLabel::Renderer)
{
}

int32_t FlareManager::AddFlare()
{
    size_t index = 0;
    while (index < m_Slots.size() && m_Slots[index].active)
        ++index;
    const bool appended = index == m_Slots.size();
    if (appended)
        m_Slots.push_back(FlareSlot{});
    FlareSlot& slot = m_Slots[index];
    slot = FlareSlot{};
    slot.ignoreLayers = kAllLayers;
    slot.fadeSpeed = kDefaultFadeSpeed;
    slot.active = true;
    for (auto& [camera, brightness] : m_Cameras)
    {
        if (appended || brightness.size() < m_Slots.size())
            brightness.resize_initialized(m_Slots.size(), 0.0f);
        brightness[index] = 0.0f;
    }
    return static_cast<int32_t>(index);
}

void FlareManager::RemoveFlare(int32_t index)
{
    if (!IsValidSlot(index))
    {
        ErrorString(Format("Invalid lens flare handle %d (%d flares exist)", index, int(m_Slots.size())));
        return;
    }
    m_Slots[static_cast<size_t>(index)].active = false;
}

void FlareManager::SetActive(int32_t index, bool active)
{
    if (IsValidSlot(index))
        m_Slots[static_cast<size_t>(index)].active = active;
}

void FlareManager::AddCamera(Camera& camera)
{
    auto found = m_Cameras.find(camera.GetInstanceID());
    if (found == m_Cameras.end())
        found = m_Cameras.emplace(camera.GetInstanceID(), dynamic_array<float>(MemoryLabel::Renderer)).first;
    found->second.clear();
    found->second.resize_initialized(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(camera.GetInstanceID());
}

float FlareManager::GetCameraBrightness(const Camera& camera, int32_t index) const
{
    const auto found = m_Cameras.find(camera.GetInstanceID());
    if (found == m_Cameras.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return -1.0f;
    return found->second[static_cast<size_t>(index)];
}

void FlareManager::UpdateBrightness()
{
    const CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const auto found = m_Cameras.find(camera->GetInstanceID());
    if (found == m_Cameras.end())
        return;
    dynamic_array<float>& brightness = found->second;
    brightness.resize_initialized(m_Slots.size(), 0.0f);

    const TimeManager* time = GetTimeManager();
    const float frameTime = GetGlobalPlayStateFlag() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const Vector3f cameraPosition = camera->GetPosition();
    size_t activeCount = 0;
    for (const FlareSlot& slot : m_Slots)
        activeCount += slot.active ? 1 : 0;
    if (activeCount == 0)
        return;

    // 1. Visibility jobs of at most ten flares, their viewport positions filled in here.
    const int jobCount = int((activeCount + kFlaresPerVisibilityJob - 1) / kFlaresPerVisibilityJob);
    FlareVisibilityJob* jobs =
        static_cast<FlareVisibilityJob*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(FlareVisibilityJob) * size_t(jobCount)));
    if (jobs == nullptr)
        return;
    int filled = 0;
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        if (!slot.active)
            continue;
        FlareVisibilityJob& job = jobs[filled / kFlaresPerVisibilityJob];
        if (filled % kFlaresPerVisibilityJob == 0)
            job = FlareVisibilityJob{{}, 0, camera->GetFar(), cameraPosition, frameTime};
        // A directional flare's light lies against its direction, where its geometry is drawn too.
        const Vector3f point = slot.directional ? cameraPosition - slot.position : slot.position;
        job.flares[job.count++] = FlareVisibility{&slot, &brightness[i], camera->WorldToViewportPoint(point)};
        ++filled;
    }

    // 2. All scheduled together and waited for.
    if (JobSystemExists())
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, &RunVisibilityJob, jobs, jobCount);
        WaitForJobs(ticket);
    }
    else
    {
        for (int j = 0; j < jobCount; ++j)
            RunVisibilityJob(jobs, unsigned(j));
    }
    TAVIX_FREE(MemoryLabel::TempJobAlloc, jobs);
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = TAVIX_NEW(FlareManager, MemoryLabel::Renderer);
    return *s_FlareManager;
}

void DestroyFlareManager()
{
    TAVIX_DELETE(s_FlareManager, MemoryLabel::Renderer);
    s_FlareManager = nullptr;
}
