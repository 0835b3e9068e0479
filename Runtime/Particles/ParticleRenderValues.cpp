/*
 * Builds a draw's own colours, sizes and sheet frames from the particle storage. Allocate carves
 * one block into empty arrays; EvaluateParticleRenderValues fills them from the storage and lets
 * the enabled modules change the copies in place. An array that needs more than its slice moves to
 * storage of its own, so calling Allocate first saves allocations but is not required. Free
 * detaches the arrays before it gives the block back.
 */
#include "Runtime/Particles/ParticleRenderValues.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// Whole groups of four, the padding slots copied as the storage holds them.
template <class T>
void CopyChannel(const dynamic_array<T>& from, dynamic_array<T>& to, int count, int padded)
{
    to.resize_uninitialized(static_cast<size_t>(padded));
    std::copy(from.begin(), from.begin() + count, to.begin());
    // With 5 particles and 8 slots, slots 5 to 7 repeat particle 4, so code working in groups of
    // four reads real values there. With no particles, nothing is read from the storage.
    const T last = count > 0 ? from[static_cast<size_t>(count - 1)] : T();
    std::fill(to.begin() + count, to.end(), last);
}

constexpr size_t kScratchAlignment = 16;

size_t AlignedBytes(size_t bytes)
{
    // Adding 15 and clearing the low four bits works because the alignment is a power of two: 20
    // becomes 32, and 32 stays 32.
    return (bytes + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
}

// `array` empty over `count` elements of the block at `cursor`, which moves past them.
template <class T>
void WrapEmpty(dynamic_array<T>& array, uint8_t*& cursor, size_t count, MemoryLabel label)
{
    // Wrapping at full length and then clearing leaves size 0 with room for `count` elements, so a
    // later resize up to that stays inside the block.
    array = dynamic_array<T>(reinterpret_cast<T*>(cursor), count, label);
    array.clear();
    cursor += AlignedBytes(count * sizeof(T));
}
} // namespace

void ParticleRenderScratch::Allocate(int count, bool withSheetFrames, bool withPerAxisSizes, bool withSortOrder)
{
    Free();
    const size_t n = static_cast<size_t>(RoundUpToParticleGroup(std::max(count, 0)));
    if (n == 0)
        return;
    const size_t floats = AlignedBytes(n * sizeof(float));
    // This sum must cover each WrapEmpty below under the same conditions, or the last arrays would
    // run past the block. For 5 particles n is 8, and colours and size x alone take 32 + 32 bytes.
    const size_t bytes = AlignedBytes(n * sizeof(ColorRGBA32)) + floats * (1 + (withPerAxisSizes ? 2 : 0) + (withSheetFrames ? 1 : 0)) +
                         (withSortOrder ? AlignedBytes(n * sizeof(ParticleSortEntry)) : 0);
    m_Block = MemAlloc(bytes, static_cast<int>(kScratchAlignment), m_Label, kAllocateOptionNone, "", __LINE__);
    if (m_Block == nullptr)
        return;
    uint8_t* cursor = static_cast<uint8_t*>(m_Block);
    WrapEmpty(colors, cursor, n, m_Label);
    WrapEmpty(sizeX, cursor, n, m_Label);
    if (withPerAxisSizes)
    {
        WrapEmpty(sizeY, cursor, n, m_Label);
        WrapEmpty(sizeZ, cursor, n, m_Label);
    }
    if (withSheetFrames)
        WrapEmpty(sheetFrames, cursor, n, m_Label);
    if (withSortOrder)
        WrapEmpty(sortOrder, cursor, n, m_Label);
}

void ParticleRenderScratch::Free()
{
    if (m_Block == nullptr)
        return;
    // Arrays still inside the block let go of it first; one that outgrew it owns its own storage.
    const auto release = [this](auto& array) {
        if (!array.owns_data())
            array = std::remove_reference_t<decltype(array)>(m_Label);
    };
    release(colors);
    release(sizeX);
    release(sizeY);
    release(sizeZ);
    release(sheetFrames);
    release(sortOrder);
    MemFree(m_Block, m_Label);
    m_Block = nullptr;
}

void EvaluateParticleRenderValues(const ParticleRenderModules& modules, const ParticleStorage& storage, ParticleRenderScratch& scratch)
{
    const int count = storage.Count();
    const int padded = RoundUpToParticleGroup(count);
    CopyChannel(storage.color, scratch.colors, count, padded);
    CopyChannel(storage.sizeX, scratch.sizeX, count, padded);
    if (storage.size3D)
    {
        CopyChannel(storage.sizeY, scratch.sizeY, count, padded);
        CopyChannel(storage.sizeZ, scratch.sizeZ, count, padded);
    }
    if (modules.color != nullptr && modules.color->enabled)
        modules.color->ApplyToColors(storage, scratch.colors.data());
    // Works on the colours the previous module left, so swapping the two could change the result.
    if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
        modules.colorBySpeed->ApplyToColors(storage, scratch.colors.data());
    // Null y and z entries show the size modules that only x exists.
    float* const sizes[3] = {scratch.sizeX.data(), storage.size3D ? scratch.sizeY.data() : nullptr, storage.size3D ? scratch.sizeZ.data() : nullptr};
    if (modules.size != nullptr && modules.size->enabled)
        modules.size->ApplyToSizes(storage, sizes);
    if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->ApplyToSizes(storage, sizes);
    if (scratch.wantsSheetFrames && modules.uv != nullptr && modules.uv->enabled)
    {
        scratch.sheetFrames.resize_initialized(static_cast<size_t>(padded), 0.0f, true);
        modules.uv->ComputeFrames(storage, scratch.sheetFrames.data());
    }
}
