#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kReadWriteLinear = 1;
// Multiplier of the descriptor hash's mixing step (the 32-bit golden ratio).
constexpr uint32_t kHashMultiplier = 0x9E3779B9u;
constexpr size_t kFirstLentTableSize = 32;

TempBufferPool* s_Pool = nullptr;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Within a screen-relative request: the camera size divided by the negated request, or the camera
// size for 0 or a positive value; false when the negation does not fit (INT_MIN).
bool ScreenRelativeSize(int requested, int cameraSize, int& size)
{
    if (requested == INT_MIN)
        return false;
    size = requested < 0 ? cameraSize / -requested : cameraSize;
    return true;
}

void DestroyPooledTexture(const PPtr<RenderTexture>& reference)
{
    if (RenderTexture* texture = reference)
        DestroyAndFreeObject(texture);
}

void CollectAfterSceneLoad(int /*sceneHandle*/, void* /*awakeQueue*/, int /*loadMode*/)
{
    if (s_Pool != nullptr)
        s_Pool->GarbageCollect(0);
}

// What a reused texture's samplers are reset to.
GLTextureSettings TemporarySettings()
{
    GLTextureSettings settings;
    settings.m_FilterMode = kTexFilterBilinear;
    settings.m_Aniso = 0;
    settings.m_MipBias = 0.0f;
    settings.m_WrapMode = kTexWrapClamp;
    return settings;
}

bool SameSettings(const GLTextureSettings& a, const GLTextureSettings& b)
{
    return a.m_FilterMode == b.m_FilterMode && a.m_Aniso == b.m_Aniso && a.m_MipBias == b.m_MipBias && a.m_WrapMode == b.m_WrapMode;
}
} // namespace

uint32_t RenderTextureDesc::Hash() const
{
    const uint32_t flags = uint32_t(dimension) ^ (uint32_t(sRGB) << 8) ^ (uint32_t(depthResolveTarget) << 9) ^ (uint32_t(vrUsage) << 10) ^
                           (uint32_t(antiAliasing) << 20);
    const uint32_t hash = (uint32_t(width) * kHashMultiplier) ^ (uint32_t(height) + (uint32_t(colorFormat) << 16) + (uint32_t(depthFormat) << 24));
    return (hash ^ flags) * kHashMultiplier;
}

TempBufferPool::TempBufferPool()
    : m_Free(LabelAllocator<TempBufferEntry>(MemoryLabel::Renderer))
    , m_SpareNodes(LabelAllocator<TempBufferEntry>(MemoryLabel::Renderer))
    , m_Lent(MemoryLabel::Renderer)
{
}

size_t TempBufferPool::LentSlot(int32_t instanceID) const
{
    return (uint32_t(instanceID) * kHashMultiplier) & (m_Lent.size() - 1);
}

void TempBufferPool::AddLent(int32_t instanceID, const RenderTextureDesc& desc, uint32_t descHash)
{
    if (FindLent(instanceID) == nullptr)
        InsertLent(instanceID, desc, descHash);
}

void TempBufferPool::InsertLent(int32_t instanceID, const RenderTextureDesc& desc, uint32_t descHash)
{
    if (2 * (m_LentCount + 1) > m_Lent.size())
    {
        dynamic_array<LentEntry> old(std::move(m_Lent));
        m_Lent = dynamic_array<LentEntry>(MemoryLabel::Renderer);
        m_Lent.resize_initialized(std::max<size_t>(kFirstLentTableSize, 2 * old.size()), LentEntry{0, RenderTextureDesc(), 0});
        for (const LentEntry& entry : old)
        {
            if (entry.instanceID == 0)
                continue;
            size_t slot = LentSlot(entry.instanceID);
            while (m_Lent[slot].instanceID != 0)
                slot = (slot + 1) & (m_Lent.size() - 1);
            m_Lent[slot] = entry;
        }
    }
    size_t slot = LentSlot(instanceID);
    while (m_Lent[slot].instanceID != 0)
        slot = (slot + 1) & (m_Lent.size() - 1);
    m_Lent[slot] = LentEntry{instanceID, desc, descHash};
    ++m_LentCount;
}

TempBufferPool::LentEntry* TempBufferPool::FindLent(int32_t instanceID)
{
    if (m_Lent.empty() || instanceID == 0)
        return nullptr;
    for (size_t slot = LentSlot(instanceID);; slot = (slot + 1) & (m_Lent.size() - 1))
    {
        if (m_Lent[slot].instanceID == instanceID)
            return &m_Lent[slot];
        if (m_Lent[slot].instanceID == 0)
            return nullptr;
    }
}

// Linear probing's deletion: later entries of the probe run move up into the hole.
void TempBufferPool::RemoveLent(LentEntry& entry)
{
    const size_t mask = m_Lent.size() - 1;
    size_t hole = size_t(&entry - m_Lent.data());
    for (size_t slot = (hole + 1) & mask; m_Lent[slot].instanceID != 0; slot = (slot + 1) & mask)
    {
        const size_t home = LentSlot(m_Lent[slot].instanceID);
        // The entry may fill the hole when its home is not within (hole, slot].
        if (((slot - home) & mask) >= ((slot - hole) & mask))
        {
            m_Lent[hole] = m_Lent[slot];
            hole = slot;
        }
    }
    m_Lent[hole].instanceID = 0;
    --m_LentCount;
}

RenderTexture* TempBufferPool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                                             int vrUsage, int antiAliasing)
{
    GfxDevice* device = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device != nullptr ? device->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    const int defaultHDR = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    const bool sRGB = readWrite != kReadWriteLinear && GetActiveColorSpace() == kLinearColorSpace && colorFormat != defaultHDR;
    const bool cube = (flags & kTempBufferCubemap) != 0;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        RectInt camera;
        const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        if (hooks.getCurrentCameraPixelRect == nullptr || !hooks.getCurrentCameraPixelRect(camera, false))
            return nullptr;
        if (!ScreenRelativeSize(width, camera.width, width) || !ScreenRelativeSize(height, camera.height, height))
            return nullptr;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;

    RenderTextureDesc desc;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.dimension = cube ? kTexDimCube : kTexDim2D;
    desc.sRGB = sRGB;
    desc.vrUsage = vrUsage;
    desc.antiAliasing = antiAliasing;
    desc.depthResolveTarget = (flags & kTempBufferDepthResolve) != 0;
    desc.width = width;
    desc.height = height;
    const bool scriptTemporary = (flags & kTempBufferScriptTemporary) != 0;
    const uint32_t descHash = desc.Hash();

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (it->descHash != descHash || !(it->desc == desc))
            continue;
        RenderTexture* texture = it->texture;
        if (texture == nullptr)
            continue;
        InsertLent(texture->GetInstanceID(), it->desc, it->descHash);
        m_SpareNodes.splice(m_SpareNodes.end(), m_Free, it);
        --m_FreeCount;

        // Every settings change on a texture applies itself: settings already at the reset values
        // are what the device holds.
        const GLTextureSettings settings = TemporarySettings();
        if (!SameSettings(texture->GetSettings(), settings))
        {
            texture->SetSettingsNoApply(settings);
            texture->ApplySettings();
        }
        texture->SetCreatedFromScript(scriptTemporary);
        if (scriptTemporary && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        if (!GetGraphicsCaps().hasUprightRenderTargets)
            texture->SetTexelHeightSign(true);
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture = NewObject<RenderTexture>(MemoryLabel::BaseObject);
    texture->Reset();
    texture->SetHideFlags(kHideFlags);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreatedCount, width, height);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(desc.dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthResolveTarget(desc.depthResolveTarget);
    texture->OnAfterLoad(kAfterLoadCreated);
    if (!scriptTemporary)
        texture->CreateSurfaces();
    AddLent(texture->GetInstanceID(), desc, descHash);
    return texture;
}

void TempBufferPool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    LentEntry* lent = FindLent(texture->GetInstanceID());
    if (lent == nullptr)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture->GetInstanceID());
        return;
    }
    if (m_FreeCount == 0)
        m_OldestRelease = m_NewestRelease = m_FrameCounter;
    m_OldestRelease = std::min(m_OldestRelease, m_FrameCounter);
    m_NewestRelease = std::max(m_NewestRelease, m_FrameCounter);
    const TempBufferEntry entry{m_FrameCounter, PPtr<RenderTexture>(texture->GetInstanceID()), lent->desc, lent->descHash};
    if (m_SpareNodes.empty())
        m_Free.push_back(entry);
    else
    {
        m_SpareNodes.front() = entry;
        m_Free.splice(m_Free.end(), m_SpareNodes, m_SpareNodes.begin());
    }
    ++m_FreeCount;
    RemoveLent(*lent);
}

void TempBufferPool::GarbageCollect(int maxAge)
{
    ++m_FrameCounter;
    if (m_FreeCount == 0 || (static_cast<int64_t>(m_FrameCounter) - m_OldestRelease <= maxAge &&
                             static_cast<int64_t>(m_FrameCounter) - m_NewestRelease >= 0))
        return;
    bool first = true;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int64_t age = static_cast<int64_t>(m_FrameCounter) - it->releaseFrame;
        if (age <= maxAge && age >= 0)
        {
            // The bounds of what stays.
            m_OldestRelease = first ? it->releaseFrame : std::min(m_OldestRelease, it->releaseFrame);
            m_NewestRelease = first ? it->releaseFrame : std::max(m_NewestRelease, it->releaseFrame);
            first = false;
        }
        if (age > maxAge || age < 0)
        {
            DestroyPooledTexture(it->texture);
            auto next = std::next(it);
            m_SpareNodes.splice(m_SpareNodes.end(), m_Free, it);
            it = next;
            --m_FreeCount;
        }
        else
            ++it;
    }
}

void TempBufferPool::Cleanup()
{
    // Destroying may run engine code that reaches the pool again: work on detached copies.
    dynamic_array<LentEntry> lent(MemoryLabel::Renderer);
    for (const LentEntry& entry : m_Lent)
    {
        if (entry.instanceID != 0)
            lent.push_back(entry);
    }
    m_Lent = dynamic_array<LentEntry>(MemoryLabel::Renderer);
    m_LentCount = 0;
    std::sort(lent.begin(), lent.end(), [](const LentEntry& a, const LentEntry& b) { return a.instanceID < b.instanceID; });
    for (const LentEntry& entry : lent)
        DestroyPooledTexture(PPtr<RenderTexture>(entry.instanceID));
    FreeList free{LabelAllocator<TempBufferEntry>(MemoryLabel::Renderer)};
    free.splice(free.end(), m_Free);
    m_FreeCount = 0;
    for (const TempBufferEntry& entry : free)
        DestroyPooledTexture(entry.texture);
    m_SpareNodes.clear();
}

void CreateTempBufferPool()
{
    if (s_Pool != nullptr)
        return;
    s_Pool = TAVIX_NEW(TempBufferPool, MemoryLabel::Renderer);
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Register(&CollectAfterSceneLoad, nullptr, nullptr);
}

void DestroyTempBufferPool()
{
    if (s_Pool == nullptr)
        return;
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&CollectAfterSceneLoad, nullptr);
    TAVIX_DELETE(s_Pool, MemoryLabel::Renderer);
    s_Pool = nullptr;
}

TempBufferPool* GetTempRenderTargetPool()
{
    return s_Pool;
}

void TempBufferPoolFrameUpdate()
{
    if (s_Pool != nullptr)
        s_Pool->GarbageCollect(TempBufferPool::kFrameMaxAge);
}
