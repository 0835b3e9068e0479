/*
 * Lends out render textures by descriptor and takes them back for reuse, so a matching request can
 * skip building a new one. A request is turned into a descriptor, its free list is searched oldest
 * release first, and a new texture is built when nothing there is usable. Entries and free lists
 * sit in arrays and refer to one another by index, while two hash tables of indices find them by
 * instance id or descriptor hash. Collection advances the frame counter and destroys free textures
 * that are too old, leaving lent ones alone. The pool must be created before the frame update or
 * scene-load callback has any effect.
 */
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
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kReadWriteLinear = 1;
// Multiplier of the descriptor hash's mixing step (the 32-bit golden ratio).
constexpr uint32_t kHashMultiplier = 0x9E3779B9u;
// Must be a power of two: probing wraps with size - 1 as a bit mask, and growth by doubling keeps
// that true.
constexpr size_t kFirstTableSize = 32;
// Marks an empty table slot and also ends the index-linked lists, so no valid entry or list index
// may equal it.
constexpr int32_t kNone = -1;

TempBufferPool* s_Pool = nullptr;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsSampleCount(int antiAliasing)
{
    return antiAliasing == 1 || antiAliasing == 2 || antiAliasing == 4 || antiAliasing == 8;
}

// The device's id for the default formats (asked only for those); other ids stay.
int DeviceColorFormat(int format)
{
    if (format != kRTFormatDefaultHDR && format != kRTFormatDefault)
        return format;
    GfxDevice* device = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    if (format == kRTFormatDefaultHDR)
        return device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    return device != nullptr ? device->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
}

// Within a screen-relative request: the camera size divided by the negated request, or the camera
// size for 0 or a positive value; false when the negation does not fit (INT_MIN).
bool ScreenRelativeSize(int requested, int cameraSize, int& size)
{
    // Negating INT_MIN overflows an int, so it is refused before the division.
    if (requested == INT_MIN)
        return false;
    size = requested < 0 ? cameraSize / -requested : cameraSize;
    return true;
}

// A size below 1 comes from the current camera; false without one or for a size that cannot be negated.
bool CameraRelativeSize(int& width, int& height)
{
    RectInt camera;
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    if (hooks.getCurrentCameraPixelRect == nullptr || !hooks.getCurrentCameraPixelRect(camera, false))
        return false;
    // Both sizes are replaced even if just one was below 1: a request of 256 x -2 with a 1920 x
    // 1080 camera gives 1920 x 540.
    return ScreenRelativeSize(width, camera.width, width) && ScreenRelativeSize(height, camera.height, height);
}

void DestroyPooledTexture(const PPtr<RenderTexture>& reference)
{
    // Converting the reference looks the object up by its id, so a texture already destroyed
    // elsewhere comes back null and is skipped instead of being destroyed twice.
    if (RenderTexture* texture = reference)
        DestroyAndFreeObject(texture);
}

void CollectAfterSceneLoad(int /*sceneHandle*/, void* /*awakeQueue*/, int /*loadMode*/)
{
    // An age limit of 0 empties the free lists: the collection advances the counter first, so even
    // a texture released just before has age 1.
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

// Compares the same four fields that TemporarySettings fills in. A setting added there has to be
// added here too, or a reused texture that differs in it alone would keep its old value.
bool SameSettings(const GLTextureSettings& a, const GLTextureSettings& b)
{
    return a.m_FilterMode == b.m_FilterMode && a.m_Aniso == b.m_Aniso && a.m_MipBias == b.m_MipBias && a.m_WrapMode == b.m_WrapMode;
}

uint32_t EntryHash(int32_t instanceID)
{
    // The cast to unsigned makes the product wrap modulo 2^32, which is well defined for negative
    // ids as well.
    return uint32_t(instanceID) * kHashMultiplier;
}

// The low bits of a product of the multiplier repeat the key's low bits (instance ids are all even):
// the high half is folded in.
size_t HomeSlot(uint32_t hash, size_t mask)
{
    // Id 2 hashes to 0x3C6EF372; folding gives low bits 0xCF1C, so with 32 slots (mask 31) its
    // home is slot 28.
    return (hash ^ (hash >> 16)) & mask;
}

// The tables of indices below use linear probing; hashOf(index) is the hash of what an index names.
template <class HashOf>
void PlaceIndex(dynamic_array<int32_t>& table, int32_t index, HashOf hashOf)
{
    const size_t mask = table.size() - 1;
    size_t slot = HomeSlot(hashOf(index), mask);
    // Ends only because the table has an empty slot, which InsertIndex ensures by keeping it at
    // most half full.
    while (table[slot] != kNone)
        slot = (slot + 1) & mask;
    table[slot] = index;
}

// Adds an index; live counts the indices with it (the table grows past half full).
template <class HashOf>
void InsertIndex(dynamic_array<int32_t>& table, size_t live, int32_t index, HashOf hashOf)
{
    // With 32 slots, the 16th index still fits and the 17th makes the table grow to 64. Positions
    // depend on the mask, so growing places the old indices afresh instead of copying slots.
    if (2 * live > table.size())
    {
        dynamic_array<int32_t> old(std::move(table));
        table = dynamic_array<int32_t>(MemoryLabel::Renderer);
        table.resize_initialized(std::max(kFirstTableSize, 2 * old.size()), kNone);
        for (int32_t moved : old)
        {
            if (moved != kNone)
                PlaceIndex(table, moved, hashOf);
        }
    }
    PlaceIndex(table, index, hashOf);
}

// Linear probing's deletion: later indices of the probe run move up into the hole.
template <class HashOf>
void EraseIndex(dynamic_array<int32_t>& table, int32_t index, HashOf hashOf)
{
    const size_t mask = table.size() - 1;
    size_t hole = HomeSlot(hashOf(index), mask);
    // The index must be in the table, under the hash it was inserted with; the search has no exit
    // for a missing one.
    while (table[hole] != index)
        hole = (hole + 1) & mask;
    for (size_t slot = (hole + 1) & mask; table[slot] != kNone; slot = (slot + 1) & mask)
    {
        // Distances are taken modulo the table size, so runs that wrap work too. With 32 slots, a
        // hole at 30 and an index at slot 1, a home of 29 gives 4 >= 3 and the index moves; a home
        // of 31 gives 2 >= 3 and it stays, since a search starting at 31 would miss slot 30.
        const size_t home = HomeSlot(hashOf(table[slot]), mask);
        // The index may fill the hole when its home is not within (hole, slot].
        if (((slot - home) & mask) >= ((slot - hole) & mask))
        {
            table[hole] = table[slot];
            hole = slot;
        }
    }
    table[hole] = kNone;
}
} // namespace

TempBufferPool::TempBufferPool()
    : m_Entries(MemoryLabel::Renderer)
    , m_FreeLists(MemoryLabel::Renderer)
    , m_EntryByID(MemoryLabel::Renderer)
    , m_FreeListByHash(MemoryLabel::Renderer)
{
    ResetTables();
}

// Both tables always have slots, so that a lookup need not ask.
void TempBufferPool::ResetTables()
{
    m_EntryByID = dynamic_array<int32_t>(MemoryLabel::Renderer);
    m_EntryByID.resize_initialized(kFirstTableSize, kNone);
    m_FreeListByHash = dynamic_array<int32_t>(MemoryLabel::Renderer);
    m_FreeListByHash.resize_initialized(kFirstTableSize, kNone);
}

// Finds the list for a descriptor, or kNone. The hash comparison cheaply rejects most mismatches,
// but equality of the descriptors decides, as two can share a hash. A list found may have no free
// entries, because it lives as long as any texture of its descriptor, lent or free.
inline int32_t TempBufferPool::FindFreeList(const RenderTextureDesc& desc, uint32_t descHash) const
{
    const size_t mask = m_FreeListByHash.size() - 1;
    for (size_t slot = HomeSlot(descHash, mask); m_FreeListByHash[slot] != kNone; slot = (slot + 1) & mask)
    {
        const DescriptorFreeList& list = m_FreeLists[size_t(m_FreeListByHash[slot])];
        if (list.descHash == descHash && list.desc == desc)
            return m_FreeListByHash[slot];
    }
    return kNone;
}

// Compares stored ids without resolving the texture, so an entry can be found even after its
// texture is gone.
inline int32_t TempBufferPool::FindEntry(int32_t instanceID) const
{
    const size_t mask = m_EntryByID.size() - 1;
    for (size_t slot = HomeSlot(EntryHash(instanceID), mask); m_EntryByID[slot] != kNone; slot = (slot + 1) & mask)
    {
        if (m_Entries[size_t(m_EntryByID[slot])].texture.GetInstanceID() == instanceID)
            return m_EntryByID[slot];
    }
    return kNone;
}

// Registers a new texture as already lent: it counts toward its descriptor's list but is not
// linked into it until released. Slots of dropped lists and entries are reused before the arrays
// grow.
void TempBufferPool::AddTexture(RenderTexture* texture, const RenderTextureDesc& desc, uint32_t descHash)
{
    int32_t list = FindFreeList(desc, descHash);
    if (list == kNone)
    {
        if (m_UnusedFreeList != kNone)
        {
            list = m_UnusedFreeList;
            // An unused list keeps the index of the next unused one in its oldest field; unused
            // entries are chained through next in the same way.
            m_UnusedFreeList = m_FreeLists[size_t(list)].oldest;
        }
        else
        {
            list = int32_t(m_FreeLists.size());
            m_FreeLists.push_back(DescriptorFreeList{});
        }
        // Must be filled in before InsertIndex, whose hash callback reads descHash from this slot.
        // The entry below is likewise written before its index is inserted.
        m_FreeLists[size_t(list)] = DescriptorFreeList{desc, descHash, 0, kNone, kNone};
        ++m_FreeListCount;
        InsertIndex(m_FreeListByHash, size_t(m_FreeListCount), list,
                    [this](int32_t i) { return m_FreeLists[size_t(i)].descHash; });
    }
    ++m_FreeLists[size_t(list)].textures;

    int32_t index = m_UnusedEntry;
    if (index != kNone)
        m_UnusedEntry = m_Entries[size_t(index)].next;
    else
    {
        index = int32_t(m_Entries.size());
        m_Entries.push_back(TempBufferEntry{});
    }
    m_Entries[size_t(index)] =
        TempBufferEntry{PPtr<RenderTexture>(texture->GetInstanceID()), 0, 0, texture, GetInstanceIDMapRemovals(), list, kNone, true};
    // A shortcut for ReleaseTempBuffer, which checks it against the stored id before relying on
    // it.
    texture->SetTempPoolEntry(index);
    ++m_LentCount;
    InsertIndex(m_EntryByID, m_LentCount + size_t(m_FreeCount), index,
                [this](int32_t i) { return EntryHash(m_Entries[size_t(i)].texture.GetInstanceID()); });
}

// Removes an entry from the id table and puts its slot on the unused chain; the last entry of a
// descriptor takes the list with it. The caller must already have unlinked the entry from its free
// list, and adjusts m_FreeCount itself.
void TempBufferPool::DropEntry(int32_t index)
{
    // Has to come before the texture reference is cleared, because the hash used to find the slot
    // is computed from its instance id.
    EraseIndex(m_EntryByID, index, [this](int32_t i) { return EntryHash(m_Entries[size_t(i)].texture.GetInstanceID()); });
    TempBufferEntry& entry = m_Entries[size_t(index)];
    const int32_t list = entry.freeList;
    entry.texture = PPtr<RenderTexture>();
    entry.found = nullptr;
    entry.next = m_UnusedEntry;
    m_UnusedEntry = index;
    if (--m_FreeLists[size_t(list)].textures > 0)
        return;
    EraseIndex(m_FreeListByHash, list, [this](int32_t i) { return m_FreeLists[size_t(i)].descHash; });
    m_FreeLists[size_t(list)].oldest = m_UnusedFreeList;
    m_UnusedFreeList = list;
    --m_FreeListCount;
}

RenderTexture* TempBufferPool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                                             int vrUsage, int antiAliasing)
{
    // Resolved before the descriptor is built, so a request for a default format and one for the
    // concrete format it stands for can share textures.
    colorFormat = DeviceColorFormat(colorFormat);
    // sRGB conversion applies only in linear color space, when the caller did not ask for linear
    // access and the format is not the default HDR one.
    const bool sRGB = readWrite != kReadWriteLinear && GetActiveColorSpace() == kLinearColorSpace &&
                      colorFormat != DeviceColorFormat(kRTFormatDefaultHDR);
    const bool cube = (flags & kTempBufferCubemap) != 0;
    // Cubemaps cannot take their size from the camera, so a cube request with a size below 1 fails
    // here.
    if ((width < 1 || height < 1) && (cube || !CameraRelativeSize(width, height)))
        return nullptr;
    if (!IsSampleCount(antiAliasing) || (cube && (width != height || !IsPowerOfTwo(width))))
        return nullptr;

    const RenderTextureDesc desc{depthFormat, colorFormat, cube ? kTexDimCube : kTexDim2D, sRGB, {}, vrUsage, antiAliasing,
                                 (flags & kTempBufferDepthResolve) != 0, {}, width, height};
    const bool scriptTemporary = (flags & kTempBufferScriptTemporary) != 0;
    const uint32_t descHash = desc.Hash();

    // The descriptor's free entries, least recently released first; a texture destroyed elsewhere
    // stays until collected and is passed over.
    const int32_t list = FindFreeList(desc, descHash);
    // The lists are singly linked, so the predecessor is tracked to unlink an entry from the
    // middle. It also advances over entries skipped because their texture is gone.
    int32_t previous = kNone;
    for (int32_t index = list != kNone ? m_FreeLists[size_t(list)].oldest : kNone; index != kNone;
         previous = index, index = m_Entries[size_t(index)].next)
    {
        TempBufferEntry& entry = m_Entries[size_t(index)];
        const uint64_t removals = GetInstanceIDMapRemovals();
        // The cached pointer is reused while the id map's removal counter is unchanged; after a
        // change the reference is resolved again, since the texture may have been destroyed.
        if (entry.foundAtRemovals != removals)
        {
            entry.found = entry.texture;
            entry.foundAtRemovals = removals;
        }
        RenderTexture* texture = entry.found;
        if (texture == nullptr)
            continue;
        DescriptorFreeList& free = m_FreeLists[size_t(list)];
        (previous != kNone ? m_Entries[size_t(previous)].next : free.oldest) = entry.next;
        // Taking the last entry moves the tail back to its predecessor, or to kNone when the list
        // becomes empty; otherwise the next release would link behind an entry that is lent.
        if (free.newest == index)
            free.newest = previous;
        entry.lent = true;
        --m_FreeCount;
        ++m_LentCount;

        // Every settings change on a texture applies itself: settings already at the reset values
        // are what the device holds.
        const GLTextureSettings settings = TemporarySettings();
        if (!SameSettings(texture->GetSettings(), settings))
        {
            texture->SetSettingsNoApply(settings);
            texture->ApplySettings();
        }
        texture->SetCreatedFromScript(scriptTemporary);
        // A script's temporary does not get the previous user's contents; other callers receive
        // the texture with its contents untouched here.
        if (scriptTemporary && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        // Only a flipped texel height changes; once upright, a lend asks the caps nothing.
        if (texture->GetTexelSize().y < 0.0f && !GetGraphicsCaps().hasUprightRenderTargets)
            texture->SetTexelHeightSign(true);
        return texture;
    }
    return CreateTempBuffer(desc, descHash, scriptTemporary);
}

RenderTexture* TempBufferPool::CreateTempBuffer(const RenderTextureDesc& desc, uint32_t descHash, bool scriptTemporary)
{
    ++m_CreatedCount;
    RenderTexture* texture = NewObject<RenderTexture>(MemoryLabel::BaseObject);
    texture->Reset();
    texture->SetHideFlags(kHideFlags);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height);
    texture->SetName(name);
    texture->SetWidth(desc.width);
    texture->SetHeight(desc.height);
    texture->SetColorFormat(desc.colorFormat);
    texture->SetDepthFormat(desc.depthFormat);
    texture->SetDimension(desc.dimension);
    texture->SetSRGBReadWrite(desc.sRGB);
    texture->SetVRUsage(desc.vrUsage);
    texture->SetAntiAliasing(desc.antiAliasing);
    texture->SetDepthResolveTarget(desc.depthResolveTarget);
    texture->OnAfterLoad(kAfterLoadCreated);
    // Script temporaries are handed out without surfaces, which is why the reuse path checks
    // IsCreated before discarding contents.
    if (!scriptTemporary)
        texture->CreateSurfaces();
    AddTexture(texture, desc, descHash);
    return texture;
}

void TempBufferPool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The texture's hint names its entry unless the slot now holds another texture (or another
    // pool's); then the id map decides.
    int32_t index = texture->GetTempPoolEntry();
    // A negative hint becomes a huge size_t and fails the range check, so it also falls through to
    // the id lookup.
    if (size_t(index) >= m_Entries.size() || m_Entries[size_t(index)].texture.GetInstanceID() != texture->GetInstanceID())
        index = FindEntry(texture->GetInstanceID());
    // A second release of the same texture ends here too; linking it again would corrupt the free
    // list and the counts.
    if (index == kNone || !m_Entries[size_t(index)].lent)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture->GetInstanceID());
        return;
    }
    // With nothing free, the old bounds describe textures that have left, so they restart at the
    // current frame.
    if (m_FreeCount == 0)
        m_OldestRelease = m_NewestRelease = m_FrameCounter;
    m_OldestRelease = std::min(m_OldestRelease, m_FrameCounter);
    m_NewestRelease = std::max(m_NewestRelease, m_FrameCounter);
    TempBufferEntry& entry = m_Entries[size_t(index)];
    entry.releaseFrame = m_FrameCounter;
    entry.releaseNumber = m_ReleaseCount++;
    entry.lent = false;
    // The caller's texture is alive and is what its id names.
    entry.found = texture;
    entry.foundAtRemovals = GetInstanceIDMapRemovals();
    entry.next = kNone;
    // Appending at the tail keeps each list in release order, which lets GetTempBuffer take the
    // least recently released texture from the head.
    DescriptorFreeList& free = m_FreeLists[size_t(entry.freeList)];
    (free.newest != kNone ? m_Entries[size_t(free.newest)].next : free.oldest) = index;
    free.newest = index;
    ++m_FreeCount;
    --m_LentCount;
}

void TempBufferPool::GarbageCollect(int maxAge)
{
    // The counter advances per collection, so a scene load ages free textures by one step just as
    // a frame update does.
    ++m_FrameCounter;
    // Skips the scan when even the oldest release is within the limit and none lies ahead of the
    // counter. Lending does not tighten these bounds, so they may be wider than what is really
    // free; that costs a needless scan but misses nothing.
    if (m_FreeCount == 0 || (static_cast<int64_t>(m_FrameCounter) - m_OldestRelease <= maxAge &&
                             static_cast<int64_t>(m_FrameCounter) - m_NewestRelease >= 0))
        return;
    // What ages out leaves the pool before its texture is destroyed (destroying may run engine code
    // that reaches the pool); the textures go in release order.
    dynamic_array<FreeEntryRef> expired(MemoryLabel::TempAlloc);
    bool first = true;
    for (DescriptorFreeList& free : m_FreeLists)
    {
        // An unused list must be skipped: its oldest field holds a list index, not an entry index.
        if (free.textures == 0)
            continue;
        int32_t previous = kNone;
        for (int32_t index = free.oldest; index != kNone;)
        {
            const TempBufferEntry& entry = m_Entries[size_t(index)];
            const int32_t next = entry.next;
            const int64_t age = static_cast<int64_t>(m_FrameCounter) - entry.releaseFrame;
            // With a limit of 2, a texture released at count 10 stays at count 12 and goes at 13.
            // A release frame ahead of the counter gives a negative age and expires as well.
            if (age > maxAge || age < 0)
            {
                expired.push_back(FreeEntryRef{entry.releaseNumber, index});
                (previous != kNone ? m_Entries[size_t(previous)].next : free.oldest) = next;
                if (free.newest == index)
                    free.newest = previous;
            }
            else
            {
                // The bounds of what stays.
                m_OldestRelease = first ? entry.releaseFrame : std::min(m_OldestRelease, entry.releaseFrame);
                m_NewestRelease = first ? entry.releaseFrame : std::max(m_NewestRelease, entry.releaseFrame);
                first = false;
                previous = index;
            }
            index = next;
        }
    }
    // Entries were gathered list by list, so sorting by release number restores the order across
    // descriptors.
    std::sort(expired.begin(), expired.end(),
              [](const FreeEntryRef& a, const FreeEntryRef& b) { return a.releaseNumber < b.releaseNumber; });
    dynamic_array<PPtr<RenderTexture>> textures(MemoryLabel::TempAlloc);
    for (const FreeEntryRef& ref : expired)
    {
        // The reference is copied first because DropEntry clears it and frees the slot for reuse.
        textures.push_back(m_Entries[size_t(ref.index)].texture);
        DropEntry(ref.index);
    }
    m_FreeCount -= int(expired.size());
    for (const PPtr<RenderTexture>& texture : textures)
        DestroyPooledTexture(texture);
}

// Destroys lent textures as well as free ones, so pointers still held by borrowers must not be
// used afterwards. The pool itself remains usable, and its frame, creation and release counters
// carry on.
void TempBufferPool::Cleanup()
{
    // Destroying may run engine code that reaches the pool again: the pool is emptied first. Lent
    // textures go in instance-id order, then the free ones in release order.
    dynamic_array<int32_t> lent(MemoryLabel::Renderer);
    dynamic_array<TempBufferEntry> free(MemoryLabel::Renderer);
    for (const TempBufferEntry& entry : m_Entries)
    {
        // An id of 0 marks a slot on the unused chain, which holds no texture.
        if (entry.texture.GetInstanceID() == 0)
            continue;
        if (entry.lent)
            lent.push_back(entry.texture.GetInstanceID());
        else
            free.push_back(entry);
    }
    std::sort(lent.begin(), lent.end());
    std::sort(free.begin(), free.end(),
              [](const TempBufferEntry& a, const TempBufferEntry& b) { return a.releaseNumber < b.releaseNumber; });
    m_Entries = dynamic_array<TempBufferEntry>(MemoryLabel::Renderer);
    m_FreeLists = dynamic_array<DescriptorFreeList>(MemoryLabel::Renderer);
    ResetTables();
    // The chains hold indices into the arrays just replaced, so they must be reset with them.
    m_UnusedEntry = m_UnusedFreeList = kNone;
    m_FreeListCount = 0;
    m_FreeCount = 0;
    m_LentCount = 0;
    // Ids are resolved one at a time during the loop, so a texture that goes away while an earlier
    // one is destroyed is simply passed over.
    for (int32_t instanceID : lent)
        DestroyPooledTexture(PPtr<RenderTexture>(instanceID));
    for (const TempBufferEntry& entry : free)
        DestroyPooledTexture(entry.texture);
}

// Calling this again while a pool exists does nothing, so the scene-load callback is registered
// once per pool.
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
    // The callback is removed before the pool is deleted, so a scene load cannot reach it through
    // here any more.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&CollectAfterSceneLoad, nullptr);
    TAVIX_DELETE(s_Pool, MemoryLabel::Renderer);
    s_Pool = nullptr;
}

// Null before CreateTempBufferPool and after DestroyTempBufferPool, so callers have to check.
TempBufferPool* GetTempRenderTargetPool()
{
    return s_Pool;
}

void TempBufferPoolFrameUpdate()
{
    if (s_Pool != nullptr)
        s_Pool->GarbageCollect(TempBufferPool::kFrameMaxAge);
}
