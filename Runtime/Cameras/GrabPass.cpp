/*
 * Gets the textures that grab passes copy the framebuffer into and hands them to shaders through
 * property sheets. Both ways of grabbing go through GetGrabTexture: ApplyGrabPass copies and
 * publishes in one call, while PrepareGrabPass records surface and rectangle in a GrabPassMap and
 * ApplyPreparedGrabPass copies later, when the pass is reached. The textures come from the
 * temporary pool and are tracked in two file-level variables. ReleaseGrabTextures therefore has to
 * run after the last pass that samples them, and a prepared map must not be applied after it.
 */
#include "Runtime/Cameras/GrabPass.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kGrabNoDepth = 0;
constexpr int kGrabReadWriteDefault = 0;
constexpr int kGrabAntiAliasing = 1;
constexpr int kGrabFilterBilinear = 1;
// Tested as a pair: only kCopied without kDefaultName lets a prepared grab skip its copy.
constexpr uint32_t kSharedNamedMask = GrabPassRecord::kDefaultName | GrabPassRecord::kCopied;

struct NamedGrabTexture
{
    int32_t nameId;
    RenderTexture* texture;
};

// One default-name texture is tracked at a time, each new default grab replacing the last; named
// ones collect in the array below until release.
RenderTexture* s_DefaultGrabTexture = nullptr;
dynamic_array<NamedGrabTexture> s_NamedGrabTextures(MemoryLabel::DynamicArray);
FastPropertyName s_DefaultGrabName;

FastPropertyName ResolveGrabName(int32_t nameId)
{
    return nameId == -1 ? GetDefaultGrabTextureName() : FastPropertyName(nameId);
}

// The copy rectangle of a grab into a texture of the grab size; empty when it covers nothing.
RectInt ClippedGrabRect(const RectInt& grab, const RenderTexture& texture)
{
    RectInt rect = grab;
    ClipRectToSize(rect.x, rect.y, rect.width, rect.height, texture.GetWidth(), texture.GetHeight());
    return rect;
}

bool IsEmpty(const RectInt& rect) { return rect.width <= 0 || rect.height <= 0; }

RenderTexture* NewGrabTexture(const Camera& camera, const RectInt& rect)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr)
        return nullptr;
    // The format follows the camera, so an HDR image keeps its values above 1 in the copy.
    const int format = camera.IsHDRRendering() ? kRTFormatDefaultHDR : kRTFormatDefault;
    RenderTexture* texture = pool->GetTempBuffer(rect.width, rect.height, kGrabNoDepth, format, 0, kGrabReadWriteDefault, 0,
                                                 kGrabAntiAliasing);
    if (texture != nullptr)
        texture->SetName(kGrabTextureObjectName);
    return texture;
}

void ApplyGrabHandler(int32_t nameId, ShaderPassContext& context) { ApplyGrabPass(nameId, context); }

// The map arrives as an untyped pointer and the cast checks nothing, so the caller must pass a
// GrabPassMap.
void ApplyPreparedGrabHandler(int32_t nameId, ShaderPassContext& context, const void* map)
{
    ApplyPreparedGrabPass(nameId, context, *static_cast<const GrabPassMap*>(map));
}
} // namespace

GrabPassMap::GrabPassMap(MemoryLabel label) : m_Label(label), m_Records(std::less<int32_t>(), Records::allocator_type(label)) {}

GrabPassMap::~GrabPassMap()
{
    // The map holds the reference to each record made by PrepareGrabPass and drops it here; the
    // grab textures themselves stay tracked until ReleaseGrabTextures.
    for (auto& [name, record] : m_Records)
    {
        if (record != nullptr)
            record->Release();
    }
}

GrabPassRecord* GrabPassMap::Find(int32_t nameId) const
{
    const auto found = m_Records.find(nameId);
    return found != m_Records.end() ? found->second : nullptr;
}

FastPropertyName GetDefaultGrabTextureName()
{
    if (!s_DefaultGrabName.IsValid())
        s_DefaultGrabName = ShaderPropertyID("_GrabTexture");
    return s_DefaultGrabName;
}

RectInt GetGrabSize(const Camera& camera)
{
    // An active render texture wins over the camera: the rectangle is then its full size from 0,0,
    // even if the camera draws into only part of it.
    if (const RenderTexture* active = RenderTexture::GetActive(0))
        return RectInt{0, 0, active->GetWidth(), active->GetHeight()};
    return RectfToRectInt(camera.GetPixelRect());
}

RenderTexture* GetGrabTexture(Camera& camera, FastPropertyName name, bool isDefaultName, bool copyNow, bool& reused)
{
    const RectInt rect = GetGrabSize(camera);
    reused = false;
    if (!isDefaultName)
    {
        // Searched before the empty test below, so a name already grabbed is answered even when
        // this camera's rectangle has no area. The texture keeps the size of its first grab.
        for (const NamedGrabTexture& named : s_NamedGrabTextures)
        {
            if (named.nameId == name.index)
            {
                reused = true;
                return named.texture;
            }
        }
    }
    // A grab of nothing (a camera rectangle without area) takes no texture: a size of 0 would ask
    // the pool for a screen-sized one.
    if (IsEmpty(rect))
        return nullptr;

    RenderTexture* texture = nullptr;
    if (isDefaultName)
    {
        // The old texture goes back before the new request, which lets the pool serve both from
        // one buffer. If the request fails, the assignment stores null, so the released texture is
        // no longer tracked.
        if (s_DefaultGrabTexture != nullptr)
        {
            if (TempBufferPool* pool = GetTempRenderTargetPool())
                pool->ReleaseTempBuffer(s_DefaultGrabTexture);
        }
        s_DefaultGrabTexture = texture = NewGrabTexture(camera, rect);
    }
    else
    {
        texture = NewGrabTexture(camera, rect);
        if (texture != nullptr)
            s_NamedGrabTextures.push_back(NamedGrabTexture{name.index, texture});
    }
    if (texture == nullptr)
        return nullptr;

    // Needed even without a copy now, since PrepareGrabPass asks for the colour surface as soon as
    // this returns.
    texture->Create();
    texture->SetTexelHeightSign(false);
    if (copyNow)
    {
        const RectInt copy = ClippedGrabRect(rect, *texture);
        if (!IsEmpty(copy))
            texture->CopyFromFramebuffer(copy.x, copy.y, copy.width, copy.height);
    }
    texture->SetFilterMode(kGrabFilterBilinear);
    return texture;
}

void ApplyGrabPass(int32_t nameId, ShaderPassContext& context)
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const FastPropertyName name = ResolveGrabName(nameId);
    // A grab whose rectangle covers nothing of its texture copies nothing: publishing the texture
    // would show whatever the pooled texture held before.
    const RectInt rect = GetGrabSize(*camera);
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(*camera, name, nameId == -1, true, reused);
    // A reused texture passes whatever the current rectangle is, because its content comes from
    // the earlier grab and not from this one.
    if (texture == nullptr || (!reused && IsEmpty(ClippedGrabRect(rect, *texture))))
        return;
    texture->SetOnPropertySheet(context.properties, name);
}

bool PrepareGrabPass(GrabPassMap& map, const ShadeForm::Pass& pass, Camera* camera, ShaderPassContext& context)
{
    const bool isDefault = !pass.m_GrabTextureName.IsValid();
    const FastPropertyName name = isDefault ? GetDefaultGrabTextureName() : pass.m_GrabTextureName;
    // One record serves every pass of the same name in this map; a repeat returns before touching
    // the textures or the context, so it succeeds even without a camera.
    if (map.m_Records.find(name.index) != map.m_Records.end())
        return true;
    if (camera == nullptr)
        return false;
    const RectInt size = GetGrabSize(*camera);
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(*camera, name, isDefault, false, reused);
    if (texture == nullptr || texture->GetColorSurface() == nullptr)
        return false;
    const RectInt rect = ClippedGrabRect(size, *texture);
    // A shared texture grabbed earlier is published as it is; a fresh one with nothing to copy is not.
    if (!reused && IsEmpty(rect))
        return false;

    GrabPassRecord* record = TAVIX_NEW(GrabPassRecord, map.GetLabel(), map.GetLabel());
    record->colorSurface = texture->GetColorSurface();
    record->rect = rect;
    // A shared texture found earlier starts as kCopied and is never copied into through this
    // record. A fresh named one starts at 0, and a default one at kDefaultName, since
    // GetGrabTexture never reports the default as reused.
    record->flags = (isDefault ? GrabPassRecord::kDefaultName : 0u) | (reused ? GrabPassRecord::kCopied : 0u);
    texture->SetOnPropertySheet(*record, name);
    // The lookup at the top found no entry for this name, so the assignment cannot overwrite, and
    // leak, an older record.
    map.m_Records[name.index] = record;
    context.properties.CopyTextureFrom(name, *record);
    return true;
}

void ApplyPreparedGrabPass(int32_t nameId, ShaderPassContext& context, const GrabPassMap& map)
{
    const FastPropertyName name = ResolveGrabName(nameId);
    GrabPassRecord* record = map.Find(name.index);
    if (record == nullptr)
        return;
    // With kDefaultName 1 and kCopied 2, flags 0 and 1 copy for the first time and 3 copies again,
    // so the default name picks up the scene at every grab pass. Only 2, a shared name already
    // filled, skips to publishing. The flag can change although the map is const, because Find
    // returns a pointer to a mutable record.
    if ((record->flags & kSharedNamedMask) != GrabPassRecord::kCopied)
    {
        CopyFramebufferToTextureCounted(record->colorSurface, nullptr, record->rect.x, record->rect.y, record->rect.width,
                                        record->rect.height);
        record->flags |= GrabPassRecord::kCopied;
    }
    context.properties.CopyTextureFrom(name, *record);
}

void ReleaseGrabTextures()
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool != nullptr)
    {
        pool->ReleaseTempBuffer(s_DefaultGrabTexture);
        for (const NamedGrabTexture& named : s_NamedGrabTextures)
            pool->ReleaseTempBuffer(named.texture);
    }
    // Forgotten even when there is no pool, so a later grab cannot pick up a texture from the
    // finished camera.
    s_DefaultGrabTexture = nullptr;
    s_NamedGrabTextures.clear_dealloc();
}

void ResetGrabTextures()
{
    s_DefaultGrabTexture = nullptr;
    s_NamedGrabTextures.clear_dealloc();
}

void InstallGrabPassHandlers()
{
    ShadeForm::GrabPassHandlers handlers;
    handlers.apply = &ApplyGrabHandler;
    handlers.applyPrepared = &ApplyPreparedGrabHandler;
    ShadeForm::SetGrabPassHandlers(handlers);
}

// Default-constructed handlers replace both apply forms in one call.
void UninstallGrabPassHandlers() { ShadeForm::SetGrabPassHandlers(ShadeForm::GrabPassHandlers{}); }
