/*
 * Keeps the per-particle arrays of one system in step as particles are reserved, added, moved and
 * removed. The size and capacity of positionX stand for the whole storage, and the two channel
 * visitors apply each operation to the arrays whose flags are set. A birth goes through
 * AddParticles, the caller's writes from the returned index, and CloseGap, in that order. An
 * optional channel sets its flag and sizes itself in the same call, because later resizes and
 * copies index it from then on. Lifetime is by reference count, and the last release frees
 * everything.
 */
#include "Runtime/Particles/ParticleStorage.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

namespace
{
// Set and Get hard-code the matching shift of 5 and mask of 31, so this value cannot change alone.
constexpr int kBitsPerWord = 32;

template <class T>
void ResizeChannel(dynamic_array<T>& channel, int count)
{
    channel.resize_uninitialized(static_cast<size_t>(count), true);
}

// A channel joining the storage: room for the capacity, the count's slots set to `value`.
void FillChannel(dynamic_array<float>& channel, int count, int capacity, float value)
{
    // Emptying first makes every slot a new one, so the resize below writes `value` over old
    // contents too.
    channel.clear();
    channel.reserve(static_cast<size_t>(capacity));
    channel.resize_initialized(static_cast<size_t>(count), value, true);
}
} // namespace

ParticleBitArray::~ParticleBitArray()
{
    if (m_Words != nullptr)
        MemFree(m_Words, m_Label);
}

// Smaller counts are ignored, so existing bits below the old count survive each call. The word
// count stays at the bit count divided by 32, rounded up: 33 bits need 2 words.
void ParticleBitArray::Grow(int bitCount)
{
    if (bitCount <= m_BitCount)
        return;
    const int wordCount = (bitCount + kBitsPerWord - 1) / kBitsPerWord;
    if (wordCount > m_WordCount)
    {
        auto* words = static_cast<uint32_t*>(
            MemAlloc(static_cast<size_t>(wordCount) * sizeof(uint32_t), alignof(uint32_t), m_Label, kAllocateOptionNone, "", __LINE__));
        // On failure the old words and both counts stay as they were, so BitCount still tells
        // which bits exist.
        if (words == nullptr)
            return;
        if (m_WordCount != 0)
            std::memcpy(words, m_Words, static_cast<size_t>(m_WordCount) * sizeof(uint32_t));
        std::memset(words + m_WordCount, 0, static_cast<size_t>(wordCount - m_WordCount) * sizeof(uint32_t));
        if (m_Words != nullptr)
            MemFree(m_Words, m_Label);
        m_Words = words;
        m_WordCount = wordCount;
    }
    // Bits between the old count and the end of its word may hold values of particles killed since.
    for (int bit = m_BitCount; bit < bitCount && (bit & (kBitsPerWord - 1)) != 0; ++bit)
        Set(bit, false);
    m_BitCount = bitCount;
    // For 40 bits the tail is 8 and the mask 0xFF, which keeps bits 32 to 39 of the last word.
    const int tail = m_BitCount & (kBitsPerWord - 1);
    if (tail != 0)
        m_Words[m_WordCount - 1] &= (1u << tail) - 1u;
}

void ParticleBitArray::Free()
{
    if (m_Words != nullptr)
        MemFree(m_Words, m_Label);
    m_Words = nullptr;
    m_BitCount = 0;
    m_WordCount = 0;
}

// Unlike Grow, this reallocates for every change of count, even within the same number of words,
// and can shrink. If the allocation fails, the old bits and counts remain.
void ParticleBitArray::Resize(int bitCount)
{
    if (bitCount == m_BitCount)
        return;
    if (bitCount <= 0)
    {
        Free();
        return;
    }
    const int wordCount = (bitCount + kBitsPerWord - 1) / kBitsPerWord;
    auto* words = static_cast<uint32_t*>(
        MemAlloc(static_cast<size_t>(wordCount) * sizeof(uint32_t), alignof(uint32_t), m_Label, kAllocateOptionNone, "", __LINE__));
    if (words == nullptr)
        return;
    const int kept = std::min(wordCount, m_WordCount);
    if (kept != 0)
        std::memcpy(words, m_Words, static_cast<size_t>(kept) * sizeof(uint32_t));
    std::memset(words + kept, 0, static_cast<size_t>(wordCount - kept) * sizeof(uint32_t));
    // Growing: the old last word's bits past the old count may hold values of particles killed since.
    const int oldTail = m_BitCount & (kBitsPerWord - 1);
    // Must run before m_WordCount is replaced below, as it still names the old last word. That
    // word exists in the new block because growing never lowers the word count.
    if (bitCount > m_BitCount && oldTail != 0)
        words[m_WordCount - 1] &= (1u << oldTail) - 1u;
    if (m_Words != nullptr)
        MemFree(m_Words, m_Label);
    m_Words = words;
    m_WordCount = wordCount;
    m_BitCount = bitCount;
    // Matters when shrinking, where the copied last word still has bits past the new count. From
    // 40 bits to 35, the mask 0x7 keeps only bits 32 to 34.
    const int tail = bitCount & (kBitsPerWord - 1);
    if (tail != 0)
        m_Words[m_WordCount - 1] &= (1u << tail) - 1u;
}

// Index 37 is bit 5 of word 1. There is no range check, so the index must lie within the allocated
// words. The update reads and writes a whole word without atomics, so threads must not set bits of
// the same word at the same time.
void ParticleBitArray::Set(int index, bool value)
{
    const uint32_t mask = 1u << (index & 31);
    if (value)
        m_Words[index >> 5] |= mask;
    else
        m_Words[index >> 5] &= ~mask;
}

ParticleStorage::ParticleStorage() = default;

// Visits float arrays only, which the padding lambda in FillGroupPadding relies on. Rotation z and
// size x are always present; the other axes join with their flags.
template <class Visit>
void ParticleStorage::ForEachMotionChannel(Visit&& visit)
{
    for (dynamic_array<float>* channel : {&positionX, &positionY, &positionZ, &velocityX, &velocityY, &velocityZ,
                                          &moduleVelocityX, &moduleVelocityY, &moduleVelocityZ, &rotationZ, &sizeX,
                                          &agePercent})
        visit(*channel);
    if (rotation3D)
    {
        visit(rotationX);
        visit(rotationY);
    }
    if (size3D)
    {
        visit(sizeY);
        visit(sizeZ);
    }
}

// Visitors must be generic, as color and randomSeed have other element types. A per-particle array
// left out of here would be skipped by Reserve, Resize and CopyParticle and fall out of step with
// positionX.
template <class Visit>
void ParticleStorage::ForEachChannel(Visit&& visit)
{
    ForEachMotionChannel(visit);
    visit(inverseLifetime);
    if (hasInheritedVelocity)
    {
        visit(inheritedVelocityX);
        visit(inheritedVelocityY);
        visit(inheritedVelocityZ);
    }
    if (hasRotationAxis)
    {
        visit(rotationAxisX);
        visit(rotationAxisY);
        visit(rotationAxisZ);
    }
    // The x and y parts need both flags; with rotation3D off, only z is kept.
    if (hasAngularVelocity)
    {
        visit(angularVelocityZ);
        if (rotation3D)
        {
            visit(angularVelocityX);
            visit(angularVelocityY);
        }
    }
    for (int stream = 0; stream < emitAccumulatorCount; ++stream)
        visit(emitAccumulator[stream]);
    visit(color);
    visit(randomSeed);
}

void ParticleStorage::GrowBitArrays(int count)
{
    if (hasLightFlags)
        lightFlags.Grow(count);
    if (hasTrailBits)
        trailBits.Grow(count);
    if (usesTriggerInsideBits)
        triggerInsideBits.Grow(count);
}

void ParticleStorage::SetCollectCollisionEvents(bool on)
{
    if (on == collectCollisionEvents)
        return;
    collectCollisionEvents = on;
    if (!on)
        collisionEvents.resize_uninitialized(0);
}

// Has no early return: switching on again refits the bits to the current count, keeping those
// below it.
void ParticleStorage::SetHasTrailBits(bool on)
{
    hasTrailBits = on;
    if (on)
        trailBits.Resize(Count());
    else
        trailBits.Free();
}

void ParticleStorage::SetUsesTriggerInsideBits(bool on)
{
    if (on == usesTriggerInsideBits)
        return;
    usesTriggerInsideBits = on;
    // Switching off frees the words, so switching on again starts with every bit clear and no
    // particle inside.
    if (on)
        triggerInsideBits.Grow(Count());
    else
        triggerInsideBits.Free();
}

void ParticleStorage::ClearTriggerLists()
{
    for (dynamic_array<int32_t>* list : {&triggerInside, &triggerOutside, &triggerEnter, &triggerExit})
        list->resize_uninitialized(0);
}

// Only positionX is checked, since channels added later reserve the same capacity. Bits and trail
// rings are sized to the capacity as well, so a later Resize within it needs no growth of either.
void ParticleStorage::Reserve(int count)
{
    if (Capacity() >= count)
        return;
    ForEachChannel([count](auto& channel) { channel.reserve(static_cast<size_t>(count)); });
    GrowBitArrays(count);
    if (trailData.RingSize() > 0)
        trailData.Resize(count, ParticleTrailData::kKeepRingSize);
    for (int stream = 0; stream < 2; ++stream)
        if (m_CustomDataAllocated[stream])
            CustomData(stream).reserve(static_cast<size_t>(count));
}

void ParticleStorage::SetEmitAccumulatorCount(int streams)
{
    streams = std::clamp(streams, 0, kMaxEmitAccumulators);
    // Only streams that join are reset: going from 1 to 2 leaves the carry of stream 0 alone. A
    // stream that was dropped earlier was skipped by resizes meanwhile, so it is emptied and
    // refilled to the current count.
    for (int stream = emitAccumulatorCount; stream < streams; ++stream)
    {
        dynamic_array<float>& carry = emitAccumulator[stream];
        carry.clear();
        carry.reserve(static_cast<size_t>(Capacity()));
        carry.resize_initialized(static_cast<size_t>(Count()), 0.0f, true);
    }
    emitAccumulatorCount = streams;
}

void ParticleStorage::Resize(int count)
{
    // Has to be read before the channels change, because Count() is the size of positionX. The
    // clearing of inside bits depends on the same order: going from 10 to 7 clears bits 7, 8 and
    // 9.
    const int oldCount = Count();
    if (count == oldCount)
        return;
    // Removed particles leave their inside bits clear for whoever takes the slot next.
    if (usesTriggerInsideBits)
        for (int i = std::max(count, 0); i < std::min(Count(), triggerInsideBits.BitCount()); ++i)
            triggerInsideBits.Set(i, false);
    ForEachChannel([count](auto& channel) { ResizeChannel(channel, count); });
    GrowBitArrays(count);
    // The trail block follows the capacity; a count past it (a resize without a reserve) still
    // finds a ring for every particle.
    if (trailData.RingSize() > 0 && count > trailData.ParticleCapacity())
        trailData.Resize(Capacity(), ParticleTrailData::kKeepRingSize);
    // A slot freed by a kill still holds the ring of the particle that was moved out of it.
    if (trailData.RingSize() > 0)
        trailData.EmptyRings(oldCount, count);
    // New custom data slots start at zero, whereas the channels above are resized without setting
    // new elements.
    for (int stream = 0; stream < 2; ++stream)
        if (m_CustomDataAllocated[stream])
            CustomData(stream).resize_initialized(static_cast<size_t>(count), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), true);
}

// With 5 particles, 6 requested and a limit of 100, the new ones start at 8, the size becomes 16
// and the capacity at least 32. Until CloseGap runs, Count() includes padding slots, so it must
// follow even when nothing is granted.
int ParticleStorage::AddParticles(int maxNumParticles, int& requested, int& oldCount)
{
    int count = Count();
    // The limit was lowered while particles live: nothing more is granted and the close trims to it.
    if (count > maxNumParticles)
    {
        // With 20 particles and a limit of 10, the storage is cut to 12 here and CloseGap brings
        // it to 10.
        count = std::max(maxNumParticles, 0);
        requested = 0;
    }
    const int granted = std::clamp(requested, 0, std::max(maxNumParticles - count, 0));
    requested = granted;
    // Starting on a group boundary keeps whole-group writes of new particles off the existing
    // ones.
    const int firstIndex = RoundUpToParticleGroup(count);
    const int newSize = RoundUpToParticleGroup(firstIndex + granted);
    Reserve((newSize + kParticleCapacityStep - 1) & ~(kParticleCapacityStep - 1));
    Resize(newSize);
    oldCount = count;
    return firstIndex;
}

// Fills the gap from the end of the new particles instead of shifting them all, so their order can
// change. With firstIndex 8, oldCount 5 and 6 added, 11, 12 and 13 move to 5, 6 and 7, and the
// size becomes 11. With 2 added, 8 and 9 move to 5 and 6. Sources start at firstIndex or later and
// targets end before it, so they never overlap.
void ParticleStorage::CloseGap(int firstIndex, int oldCount, int added)
{
    if (firstIndex != oldCount)
    {
        const int gap = firstIndex - oldCount;
        const int moved = std::min(gap, added);
        const int source = firstIndex + added - moved;
        for (int i = 0; i < moved; ++i)
            CopyParticle(oldCount + i, source + i);
    }
    // Needed without a gap too, since AddParticles rounded the size up: 8 particles plus 3 were
    // sized to 12 and end at 11.
    Resize(oldCount + added);
}

// Both indices must be below Count(). The size is unchanged, so the source slot stays until the
// caller resizes.
void ParticleStorage::CopyParticle(int dst, int src)
{
    const size_t d = static_cast<size_t>(dst);
    const size_t s = static_cast<size_t>(src);
    ForEachChannel([d, s](auto& channel) { channel[d] = channel[s]; });
    if (hasLightFlags)
        lightFlags.CopyBit(dst, src);
    if (usesTriggerInsideBits)
        triggerInsideBits.CopyBit(dst, src);
    if (hasTrailData)
        trailData.CopyParticle(dst, src);
    for (int stream = 0; stream < 2; ++stream)
        if (m_CustomDataAllocated[stream])
            CustomData(stream)[d] = CustomData(stream)[s];
}

void ParticleStorage::FillGroupPadding()
{
    const int count = Count();
    if (count == 0 || count % kParticleGroupSize == 0)
        return;
    const int padded = RoundUpToParticleGroup(count);
    const size_t last = static_cast<size_t>(count - 1);
    // The padding sits past the count, inside the capacity that AddParticles reserved in steps of 32.
    auto fill = [&](dynamic_array<float>& channel) {
        // Checked per channel, because the writes below go past the channel's size and would
        // overrun a smaller block.
        if (channel.capacity() < static_cast<size_t>(padded))
            return;
        float* data = channel.data();
        for (int i = count; i < padded; ++i)
            data[i] = data[last];
    };
    ForEachMotionChannel(fill);
}

// Events of one receiver end up next to each other, but std::sort leaves their order among
// themselves unspecified.
void ParticleStorage::SortCollisionEvents()
{
    std::sort(collisionEvents.begin(), collisionEvents.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.receiverInstanceID < b.receiverInstanceID;
    });
}

// Once the flag is set, Reserve, Resize and CopyParticle carry the stream along. Later calls keep
// its contents.
void ParticleStorage::EnsureCustomData(int stream)
{
    if (m_CustomDataAllocated[stream])
        return;
    m_CustomDataAllocated[stream] = true;
    CustomData(stream).reserve(positionX.capacity());
    CustomData(stream).resize_initialized(static_cast<size_t>(Count()), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), true);
}

// The count starts at 1, so the creator holds the first reference and gives it up through
// ReleaseParticleStorage.
ParticleStorage* CreateParticleStorage()
{
    return TAVIX_NEW(ParticleStorage, MemoryLabel::Particles);
}

// Only the holder whose release brings the count to 0 goes on, so destruction happens once. After
// a false result the caller must not use the storage, as another holder may free it at any moment.
bool ReleaseParticleStorage(ParticleStorage* storage)
{
    if (storage == nullptr || storage->Release() != 0)
        return false;
    // These go first, because the pointer to them lives in the storage.
    if (ParticleRenderModules* modules = storage->orphanedRenderModules)
    {
        DestroyParticleRenderModules(*modules);
        TAVIX_DELETE(modules, MemoryLabel::Particles);
    }
    TAVIX_DELETE(storage, MemoryLabel::Particles);
    return true;
}

void ParticleStorage::AddRotationAxisChannel()
{
    hasRotationAxis = true;
    FillChannel(rotationAxisX, Count(), Capacity(), 0.0f);
    FillChannel(rotationAxisY, Count(), Capacity(), 1.0f);
    FillChannel(rotationAxisZ, Count(), Capacity(), 0.0f);
}

// Calling this again refills the channels, z included, with 0.
void ParticleStorage::AddAngularVelocityChannel()
{
    hasAngularVelocity = true;
    FillChannel(angularVelocityZ, Count(), Capacity(), 0.0f);
    if (rotation3D)
    {
        FillChannel(angularVelocityX, Count(), Capacity(), 0.0f);
        FillChannel(angularVelocityY, Count(), Capacity(), 0.0f);
    }
}

void ParticleStorage::AddRotation3DChannels()
{
    // Set before the call below, which tests it to decide on x and y. Either order of adding the
    // two features therefore ends with all three angular channels.
    rotation3D = true;
    FillChannel(rotationX, Count(), Capacity(), 0.0f);
    FillChannel(rotationY, Count(), Capacity(), 0.0f);
    // Angular velocity gains its x and y.
    if (hasAngularVelocity)
        AddAngularVelocityChannel();
}

void ParticleStorage::AddSize3DChannels()
{
    size3D = true;
    // Copying x keeps every particle's look: a size of 0.5 becomes 0.5 on all axes.
    for (dynamic_array<float>* channel : {&sizeY, &sizeZ})
    {
        channel->clear();
        channel->reserve(static_cast<size_t>(Capacity()));
        channel->assign(sizeX.begin(), sizeX.end());
    }
}

void ParticleStorage::AddInheritedVelocityChannel()
{
    hasInheritedVelocity = true;
    FillChannel(inheritedVelocityX, Count(), Capacity(), 0.0f);
    FillChannel(inheritedVelocityY, Count(), Capacity(), 0.0f);
    FillChannel(inheritedVelocityZ, Count(), Capacity(), 0.0f);
}

void ParticleStorage::AddLightFlags()
{
    hasLightFlags = true;
    // Sized to the capacity, so the bits need no growth until the capacity itself rises.
    lightFlags.Grow(Capacity());
}
