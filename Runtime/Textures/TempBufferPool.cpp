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
} // namespace

TempBufferPool::TempBufferPool()
    : m_Free(LabelAllocator<TempBufferEntry>(MemoryLabel::Renderer))
    , m_SpareNodes(LabelAllocator<TempBufferEntry>(MemoryLabel::Renderer))
    , m_Lent(MemoryLabel::Renderer)
{
}

void TempBufferPool::AddLent(int32_t instanceID, const RenderTextureDesc& desc)
{
    if (FindLent(instanceID) == nullptr)
        m_Lent.push_back(LentEntry{instanceID, desc});
}

TempBufferPool::LentEntry* TempBufferPool::FindLent(int32_t instanceID)
{
    for (LentEntry& entry : m_Lent)
    {
        if (entry.instanceID == instanceID)
            return &entry;
    }
    return nullptr;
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

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (!(it->desc == desc))
            continue;
        RenderTexture* texture = it->texture;
        if (texture == nullptr)
            continue;
        AddLent(texture->GetInstanceID(), it->desc);
        m_SpareNodes.splice(m_SpareNodes.end(), m_Free, it);
        --m_FreeCount;

        GLTextureSettings settings;
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = kTexWrapClamp;
        texture->SetSettingsNoApply(settings);
        texture->ApplySettings();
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
    AddLent(texture->GetInstanceID(), desc);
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
    const TempBufferEntry entry{m_FrameCounter, PPtr<RenderTexture>(texture->GetInstanceID()), lent->desc};
    if (m_SpareNodes.empty())
        m_Free.push_back(entry);
    else
    {
        m_SpareNodes.front() = entry;
        m_Free.splice(m_Free.end(), m_SpareNodes, m_SpareNodes.begin());
    }
    ++m_FreeCount;
    *lent = m_Lent.back();
    m_Lent.pop_back();
}

void TempBufferPool::GarbageCollect(int maxAge)
{
    ++m_FrameCounter;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int64_t age = static_cast<int64_t>(m_FrameCounter) - it->releaseFrame;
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
    dynamic_array<LentEntry> lent(std::move(m_Lent));
    m_Lent = dynamic_array<LentEntry>(MemoryLabel::Renderer);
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
