#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;

// The creation descriptor of a pooled render texture; pooled textures are interchangeable exactly when
// all nine fields are equal. The padding is spelled out (and zero), so equal descriptors are equal
// bytes.
struct RenderTextureDesc
{
    int32_t depthFormat = 0;
    int32_t colorFormat = 0; // the device's id for the default formats
    int32_t dimension = 2;
    bool sRGB = false;
    uint8_t unused0[3] = {};
    int32_t vrUsage = 0;
    int32_t antiAliasing = 1;
    bool depthResolveTarget = false;
    uint8_t unused1[3] = {};
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const RenderTextureDesc& other) const { return std::memcmp(this, &other, sizeof(RenderTextureDesc)) == 0; }
    // Equal descriptors hash equal; the pool keys its free lists by it. The fields that tell a
    // frame's textures apart are enough: the rest is compared on a match.
    uint32_t Hash() const
    {
        return (uint32_t(width) * kWidthMultiplier) ^ (uint32_t(height) * kHeightMultiplier) ^ (uint32_t(colorFormat) << 4) ^
               uint32_t(depthFormat);
    }
    // Odd multipliers that spread a size over all 32 bits (the golden ratio and a mixing prime).
    static constexpr uint32_t kWidthMultiplier = 0x9E3779B9u;
    static constexpr uint32_t kHeightMultiplier = 0x85EBCA77u;
};
static_assert(std::has_unique_object_representations_v<RenderTextureDesc>, "a descriptor has no hidden padding");

// Request flags of GetTempBuffer.
enum TempBufferFlags : int
{
    kTempBufferCubemap = 1,
    kTempBufferScriptTemporary = 2,
    kTempBufferDepthResolve = 4,
};

// The render textures lent for a few draws: a request gets a free pooled texture of exactly the same
// descriptor or a new one; textures free for more than maxAge collection passes are destroyed. The
// pool names its textures by instance id and destroys them through the object model. Main thread.
class TempBufferPool
{
public:
    static constexpr int kFrameMaxAge = 15;
    static constexpr unsigned kHideFlags = 61;

    TempBufferPool();
    TempBufferPool(const TempBufferPool&) = delete;
    TempBufferPool& operator=(const TempBufferPool&) = delete;

    // Null for an invalid request (bad sample count or cube size, a screen-relative size without a
    // current camera). A negative size is the camera's size divided by its negation, 0 the camera's.
    // readWrite 1 is linear, anything else asks for sRGB.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite, int vrUsage,
                                 int antiAliasing);
    // Gives a lent texture back (its surfaces stay); null does nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // One pass: free textures older than maxAge passes (or from the future) are destroyed.
    void GarbageCollect(int maxAge);
    // Destroys every pooled texture, lent or free.
    void Cleanup();

    int GetFreeCount() const { return m_FreeCount; }
    size_t GetLentCount() const { return m_LentCount; }
    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrameCounter() const { return m_FrameCounter; }

private:
    // One per texture the pool holds, lent or free, from its creation to its destruction; slots of
    // destroyed textures are reused. A free entry sits on its descriptor's list, oldest release
    // first (the order lending searches); release numbers give the order across descriptors. One
    // entry a cache line: a lend or release reads it from one line.
    struct alignas(64) TempBufferEntry
    {
        PPtr<RenderTexture> texture; // instance id 0: an unused slot
        int32_t releaseFrame;
        uint64_t releaseNumber;
        // The texture as last found, good while the id map has removed nothing since.
        RenderTexture* found;
        uint64_t foundAtRemovals;
        int32_t freeList; // its descriptor's list
        int32_t next;     // the next free entry of that list, or the next unused slot
        bool lent;
    };

    // The free entries of one descriptor; it lives while the pool holds a texture of it. One list a
    // cache line: a probe finds hash, descriptor and oldest entry on one line.
    struct alignas(64) DescriptorFreeList
    {
        RenderTextureDesc desc;
        uint32_t descHash;
        int32_t textures; // lent or free; 0: an unused slot, linked through oldest
        int32_t oldest, newest;
    };

    // A free entry on its way out, with what orders it.
    struct FreeEntryRef
    {
        uint64_t releaseNumber;
        int32_t index;
    };

    void ResetTables();
    int32_t FindFreeList(const RenderTextureDesc& desc, uint32_t descHash) const;
    RenderTexture* CreateTempBuffer(const RenderTextureDesc& desc, uint32_t descHash, bool scriptTemporary);
    int32_t FindEntry(int32_t instanceID) const;
    void AddTexture(RenderTexture* texture, const RenderTextureDesc& desc, uint32_t descHash);
    // Forgets an entry already off its list (its texture is not touched); its descriptor's list
    // goes with its last texture.
    void DropEntry(int32_t index);

    dynamic_array<TempBufferEntry> m_Entries;
    int32_t m_UnusedEntry = -1;
    dynamic_array<DescriptorFreeList> m_FreeLists;
    int32_t m_UnusedFreeList = -1;
    int32_t m_FreeListCount = 0;
    // Open-addressed tables of indices (-1 empty; power-of-two sizes, at most half full): entries by
    // instance id, descriptor lists by descriptor hash.
    dynamic_array<int32_t> m_EntryByID;
    dynamic_array<int32_t> m_FreeListByHash;
    uint64_t m_ReleaseCount = 0;
    int m_FreeCount = 0;
    // Bounds of the free entries' release frames: a collection that finds none old enough (nor
    // from the future) walks nothing.
    int32_t m_OldestRelease = 0;
    int32_t m_NewestRelease = 0;
    size_t m_LentCount = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
};

// Engine start-up creates the one pool (before graphics) and shut-down frees it, without touching
// textures (Cleanup runs before); GetTempRenderTargetPool answers null outside that span. The pool
// ages its textures once a frame (TempBufferPoolFrameUpdate, from the player loop) and drops every
// free one after a scene load.
void CreateTempBufferPool();
void DestroyTempBufferPool();
TempBufferPool* GetTempRenderTargetPool();
void TempBufferPoolFrameUpdate();
