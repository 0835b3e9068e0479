#pragma once

#include <cstdint>
#include <list>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;

// The creation descriptor of a pooled render texture; pooled textures are interchangeable exactly when
// all nine fields are equal.
struct RenderTextureDesc
{
    int32_t depthFormat = 0;
    int32_t colorFormat = 0; // the device's id for the default formats
    int32_t dimension = 2;
    bool sRGB = false;
    int32_t vrUsage = 0;
    int32_t antiAliasing = 1;
    bool depthResolveTarget = false;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const RenderTextureDesc& other) const = default;
    // Equal descriptors hash equal; free entries are matched on the hash before the nine fields.
    uint32_t Hash() const;
};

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
    struct TempBufferEntry
    {
        int32_t releaseFrame;
        PPtr<RenderTexture> texture;
        RenderTextureDesc desc;
        uint32_t descHash;
    };

    struct LentEntry
    {
        int32_t instanceID; // 0: an empty slot (no object has instance id 0)
        RenderTextureDesc desc;
        uint32_t descHash;
    };
    using FreeList = std::list<TempBufferEntry, LabelAllocator<TempBufferEntry>>;

    // Adds the entry unless its id is lent already.
    void AddLent(int32_t instanceID, const RenderTextureDesc& desc, uint32_t descHash);
    // Adds an entry whose id is known not to be lent (it came off the free list).
    void InsertLent(int32_t instanceID, const RenderTextureDesc& desc, uint32_t descHash);
    LentEntry* FindLent(int32_t instanceID);
    void RemoveLent(LentEntry& entry);
    size_t LentSlot(int32_t instanceID) const;

    // Released first at the head. Nodes move between the free list and the spare nodes, so a steady
    // frame allocates nothing.
    FreeList m_Free;
    FreeList m_SpareNodes;
    int m_FreeCount = 0;
    // Bounds of the free entries' release frames: a collection that finds none old enough (nor
    // from the future) walks nothing.
    int32_t m_OldestRelease = 0;
    int32_t m_NewestRelease = 0;
    // One entry per lent texture in an open-addressed table keyed by instance id (a power-of-two
    // size, at most half full); Cleanup destroys them in instance-id order.
    dynamic_array<LentEntry> m_Lent;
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
