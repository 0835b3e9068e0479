#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"

// What a temporary render target was made for. The values are the pool owner's to interpret;
// entries are interchangeable exactly when all of them are equal.
struct TempRenderTargetDescriptor
{
    static constexpr int kValueCount = 7;
    static constexpr int kFlagCount = 2;

    int32_t values[kValueCount] = {};
    uint8_t flags[kFlagCount] = {};
};

// One pooled render target: the texture (by reference, so a destroyed texture is noticed) and the
// descriptor it was made for.
struct TempRenderTargetEntry
{
    PPtr<RenderTexture> texture;
    TempRenderTargetDescriptor descriptor;
};

// False when the entry's texture no longer exists; otherwise whether every value and flag of the
// entry's descriptor equals the requested one's. Main thread (resolves the reference).
bool TempRenderTargetMatches(const TempRenderTargetEntry& entry, const TempRenderTargetDescriptor& descriptor);

// The render targets the render loops borrow for one pass and give back. Owns the pooled textures.
// Main thread.
class TempRenderTargetPool
{
public:
    TempRenderTargetPool();
    // Releases every pooled target.
    ~TempRenderTargetPool();
    TempRenderTargetPool(const TempRenderTargetPool&) = delete;
    TempRenderTargetPool& operator=(const TempRenderTargetPool&) = delete;

    // The pool takes ownership of the entry's texture.
    void AddEntry(const TempRenderTargetEntry& entry);
    // Destroys every pooled texture that still exists and empties the pool.
    void ReleaseAll();

    size_t GetEntryCount() const { return m_Entries.size(); }
    const std::list<TempRenderTargetEntry, LabelAllocator<TempRenderTargetEntry>>& GetEntries() const { return m_Entries; }

private:
    std::list<TempRenderTargetEntry, LabelAllocator<TempRenderTargetEntry>> m_Entries;
};

// Engine start-up creates the one pool and shut-down destroys it (releasing every target); both
// accessors answer null outside that span.
void CreateTempRenderTargetPool();
void DestroyTempRenderTargetPool();
TempRenderTargetPool* GetTempRenderTargetPool();
