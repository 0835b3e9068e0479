#pragma once

#include <cstring>
#include <map>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/VertexChannels.h"

// A draw's vertex layout: eight channel records, 32 bytes. Layouts order bytewise; equal bytes are
// the same layout, so absent channels must be all zero.
struct VertexChannelLayout
{
    ChannelInfo channels[kVertexChannelCount];

    friend bool operator<(const VertexChannelLayout& a, const VertexChannelLayout& b)
    {
        return std::memcmp(a.channels, b.channels, sizeof(a.channels)) < 0;
    }
    friend bool operator==(const VertexChannelLayout& a, const VertexChannelLayout& b)
    {
        return std::memcmp(a.channels, b.channels, sizeof(a.channels)) == 0;
    }
};
static_assert(sizeof(VertexChannelLayout) == 32, "a layout is eight 4-byte channel records");

class VertexDeclaration;

// Makes one device declaration per layout and hands it out for every later draw with that layout.
// Lookups may come from any thread: a settled map is read without a lock, new declarations go into
// a pending map under the mutex (created under it too, so one layout never yields two), and the
// owner merges pending into settled at a quiet point (frame end), when no lookup runs. Devices that
// never merge pay the locked search on every lookup. The cache owns its declarations; derived caches
// call Clear in their destructors.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout);

    // Moves the pending entries into the settled map (a layout already settled keeps its entry).
    // Owner only, with no lookup running.
    void MergePendingDeclarations();
    // Merges, then destroys every declaration in layout order and empties the cache. Owner only.
    void Clear();

    size_t GetSettledCount() const { return m_Settled.size(); }
    size_t GetPendingCount();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    using Map = std::map<VertexChannelLayout, VertexDeclaration*, std::less<VertexChannelLayout>,
                         LabelAllocator<std::pair<const VertexChannelLayout, VertexDeclaration*>>>;

    Map m_Settled;
    Map m_Pending;
    Mutex m_Mutex;
};
