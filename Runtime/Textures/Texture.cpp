/*
 * Holds what the texture classes have in common: a device texture id taken at construction,
 * sampler settings sent to the device when a setter changes them, and the global anisotropy mode,
 * master texture limit and reload hooks. Derived classes supply the upload and unload steps, and
 * the global walks here call those virtual methods on the textures they find. A separate map leads
 * from a device id back to its owner; RegisterTextureID fills it and texture clean-up empties it.
 * The globals and the map take no lock, so they depend on being used from one thread.
 */
#include "Runtime/Textures/Texture.h"

#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

TAVIX_IMPLEMENT_OBJECT(Texture, 27, .isAbstract = true)

namespace
{
constexpr int kForcedMinAniso = 9;
constexpr int kForcedMaxAniso = 16;

int s_AnisotropicFilteringMode = 1;
int s_MasterTextureLimit = 0;
Texture::ReloadHooks s_ReloadHooks;

using TextureIDMap = std::map<uint32_t, Texture*, std::less<uint32_t>, LabelAllocator<std::pair<const uint32_t, Texture*>>>;
TextureIDMap& GetTextureIDMap()
{
    // Allocated once and not deleted here, so a texture destroyed during static destruction can
    // still unregister itself.
    static TextureIDMap* s_Map = new TextureIDMap(LabelAllocator<std::pair<const uint32_t, Texture*>>(MemoryLabel::Texture));
    return *s_Map;
}

bool IsPowerOfTwo(int value)
{
    // Subtracting one and masking clears the lowest set bit: 8 & 7 is 0, while 12 & 11 leaves 8.
    // Zero passes too, so IsNPOT does not report a texture without a size.
    return (value & (value - 1)) == 0;
}

bool IsProcedural(const Texture& texture)
{
    return s_ReloadHooks.isProceduralTexture != nullptr && s_ReloadHooks.isProceduralTexture(texture);
}

void ReloadProceduralAndSprites(bool unload, bool load)
{
    if (s_ReloadHooks.reloadProceduralMaterials != nullptr)
        s_ReloadHooks.reloadProceduralMaterials(unload, load);
    if (s_ReloadHooks.markAllSpritesDirty != nullptr)
        s_ReloadHooks.markAllSpritesDirty();
}
} // namespace

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        m_TexID = bridge->CreateTextureID();
}

Texture::~Texture()
{
    // After CleanupBeforeDestroy the id is 0, which is never registered, so this finds an entry
    // only when that step did not run.
    UnregisterTextureID(m_TexID, this);
    // A derived destructor that has already dropped the pixels leaves null here, as Texture2D
    // does, so the reference is released once.
    if (m_CPUData != nullptr)
        m_CPUData->Release();
    m_CPUData = nullptr;
}

void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Must come before m_TexID is zeroed: the entry could not be found afterwards, and a device id
    // handed out again would lead to this object.
    UnregisterTextureID(m_TexID, this);
    if (m_TexID != 0)
    {
        if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
            bridge->FreeTextureID(m_TexID);
    }
    // Zero marks the id as given back, so a second call does not free it again.
    m_TexID = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

bool Texture::IsNPOT() const
{
    return !IsPowerOfTwo(GetGLWidth()) || !IsPowerOfTwo(GetGLHeight());
}

void Texture::ApplySettings()
{
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetSamplerCompareMode(),
                           IsNPOT());
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

bool Texture::IsReloadableFromFile() const
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return IsPersistent() && manager != nullptr && manager->IsObjectAvailableInFile(GetInstanceID());
}

bool Texture::ReloadFromFileIfNoData(const SharedTextureData* cpuData, bool isReadable)
{
    if (cpuData != nullptr || isReadable)
        return false;
    // Settings changed at run time survive the reload, which reads the stored ones.
    const GLTextureSettings settings = m_TextureSettings;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (IsPersistent() && manager != nullptr)
        manager->ReloadFromDisk(*this);
    // The reload has replaced the settings with the stored ones, so the kept copy is put back and
    // sent to the device once more.
    m_TextureSettings = settings;
    ApplySettings();
    // Also the answer when there was no file to read from; the caller skips its own upload then,
    // as there are still no pixels.
    return true;
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
    // Forced mode passes the limits 9 to 16, disabled mode pins both to 1, and every other value
    // gets the whole range from 1 to 16.
    if (mode == 2)
        SetGlobalAnisoLimits(kForcedMinAniso, kForcedMaxAniso);
    else if (mode == 0)
        SetGlobalAnisoLimits(1, 1);
    else
        SetGlobalAnisoLimits(1, 16);

    dynamic_array<Object*> textures(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    // The limit is stored even without a reload; a Texture2D reads it at its next upload.
    if (!reloadTextures)
        return;
    dynamic_array<Object*> textures(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // A texture that cannot get its pixels back would stay empty after the unload, so it keeps
        // its present device texture.
        if (IsProcedural(*texture) || !texture->IsReloadable())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    ReloadProceduralAndSprites(true, true);
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll)
{
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<Texture>(), ids, true);
    for (int32_t id : ids)
    {
        // Re-resolved one by one: an earlier reload may have loaded or destroyed others.
        Object* object = InstanceIDToObject(id);
        if (object == nullptr || !object->Is<Texture>())
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (IsProcedural(*texture))
            continue;
        // With forceUnloadAll even a Texture2D marked as not reloadable loses its device texture,
        // and the upload step then does nothing for it.
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (load)
            texture->UploadToGfxDevice();
    }
    ReloadProceduralAndSprites(unload, load);
}

void Texture::SetReloadHooks(const ReloadHooks& hooks)
{
    s_ReloadHooks = hooks;
}

const Texture::ReloadHooks& Texture::GetReloadHooks()
{
    return s_ReloadHooks;
}

// Called again at each upload of a Texture2D; emplace leaves the present entry alone, so repeats
// change nothing.
void RegisterTextureID(uint32_t textureID, Texture* texture)
{
    // Without a device every id is 0: nothing to find by it.
    if (textureID != 0)
        GetTextureIDMap().emplace(textureID, texture);
}

void UnregisterTextureID(uint32_t textureID, const Texture* texture)
{
    TextureIDMap& map = GetTextureIDMap();
    const TextureIDMap::iterator it = map.find(textureID);
    // The owner is compared as well, so a texture whose id was first registered for another object
    // cannot remove that object's entry.
    if (it != map.end() && it->second == texture)
        map.erase(it);
}

Texture* FindTextureByID(uint32_t textureID)
{
    const TextureIDMap& map = GetTextureIDMap();
    const TextureIDMap::const_iterator it = map.find(textureID);
    return it != map.end() ? it->second : nullptr;
}
