#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Particles/Modules/ParticleTrailData.h"

struct ParticleRenderModules;

// Kernels read whole groups of this many particles; counts are padded to it.
constexpr int kParticleGroupSize = 4;
// Capacities grow in steps of this many particles.
constexpr int kParticleCapacityStep = 32;
// Ages above this percentage of the lifetime mean the particle is dead.
constexpr float kParticleMaxAgePercent = 100.0f;
// Streams of fractional emission kept per birth sub-emitter.
constexpr int kMaxEmitAccumulators = 2;

inline int RoundUpToParticleGroup(int count)
{
    return (count + kParticleGroupSize - 1) & ~(kParticleGroupSize - 1);
}

// Four-wide kernels load channels in aligned groups of four floats.
constexpr int kParticleChannelAlignment = 16;

// Grows `channel` to exactly `count` elements of capacity in 16-byte-aligned storage under its own
// label when it holds fewer; storage it wraps without owning is copied, never freed. Nothing when out
// of memory (reported) or already large enough.
template <class T>
void ReserveAlignedChannel(dynamic_array<T>& channel, size_t count)
{
    if (channel.capacity() >= count)
        return;
    T* fresh = static_cast<T*>(MemAlloc(count * sizeof(T), kParticleChannelAlignment, channel.get_label(), kAllocateOptionNone, "", __LINE__));
    if (fresh == nullptr)
        return;
    if (!channel.empty())
        std::memcpy(static_cast<void*>(fresh), channel.data(), channel.size() * sizeof(T));
    channel.adopt_storage(fresh, channel.size(), count);
}

// One bit per particle. Growing clears every new bit and the bits of the last word past the count, so
// whole-word reads never see stale bits.
class ParticleBitArray
{
public:
    ParticleBitArray() = default;
    ParticleBitArray(const ParticleBitArray&) = delete;
    ParticleBitArray& operator=(const ParticleBitArray&) = delete;
    ~ParticleBitArray();

    void Grow(int bitCount);
    // Exactly `bitCount` bits in ceil(bitCount / 32) words: kept bits stay, new ones and the last
    // word's bits past the count are 0; 0 bits frees the words.
    void Resize(int bitCount);
    void Free();
    bool Get(int index) const { return (m_Words[index >> 5] >> (index & 31)) & 1u; }
    void Set(int index, bool value);
    void CopyBit(int dst, int src) { Set(dst, Get(src)); }
    int BitCount() const { return m_BitCount; }
    int WordCount() const { return m_WordCount; }
    const uint32_t* Words() const { return m_Words; }

private:
    MemoryLabel m_Label = MemoryLabel::Default;
    uint32_t* m_Words = nullptr;
    int m_BitCount = 0;
    int m_WordCount = 0;
};

// One collision of the current update, in world space; sorted by receiver id before it is reported.
// The receiver is the collider's rigid body (3D or 2D) when it has one, else the collider itself.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID = 0;
    int32_t receiverInstanceID = 0;
};

// The array-of-structures form of one particle, for the lights module and the trail job.
struct ParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f moduleVelocity;
    Vector3f inheritedVelocity;
    Vector3f rotationAxis;
    float rotationXY[2];
    float rotationZ;
    Vector3f angularVelocity;
    Vector3f size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[kMaxEmitAccumulators];
};

// Every live particle of one system as a structure of arrays, padded in groups of four. Written by its
// system's update job; geometry jobs read it while holding a reference, and the holder that drops the
// count to zero destroys it.
class ParticleStorage
{
public:
    ParticleStorage();
    ParticleStorage(const ParticleStorage&) = delete;
    ParticleStorage& operator=(const ParticleStorage&) = delete;
    ~ParticleStorage() = default;

    int Count() const { return static_cast<int>(positionX.size()); }
    int Capacity() const { return static_cast<int>(positionX.capacity()); }

    void Reserve(int count);
    void Resize(int count);
    // The per-particle emission carry of the first `streams` birth sub-emitters (at most two): new
    // streams start at zero for every particle; fewer keeps the storage and drops the count.
    void SetEmitAccumulatorCount(int streams);
    // Room for `requested` particles under `maxNumParticles`; `requested` comes back as the number
    // granted. Returns the index of the first new particle (the old count rounded up to four).
    int AddParticles(int maxNumParticles, int& requested, int& oldCount);
    // Moves the new particles written from `firstIndex` down onto the padding slots after `oldCount`.
    void CloseGap(int firstIndex, int oldCount, int added);
    void CopyParticle(int dst, int src);
    // Overwrites a dead particle by the last one; the caller drops its count and resizes after its pass.
    void KillParticle(int index, int count) { CopyParticle(index, count - 1); }
    // Copies the last particle into the slots up to the next multiple of four.
    void FillGroupPadding();
    void SortCollisionEvents();
    // Switches the collision event list on and off; off empties it (keeping its storage).
    void SetCollectCollisionEvents(bool on);
    // Switches the trail bits on (sized to the particle count) and off (their words freed).
    void SetHasTrailBits(bool on);
    // Switches the trigger module's inside bits on (all clear, sized to the count) and off (freed).
    void SetUsesTriggerInsideBits(bool on);
    // Empties the four trigger lists, keeping their storage.
    void ClearTriggerLists();

    // The optional channels, each sized to the count with room for the capacity: the axis (0, 1, 0),
    // angular velocity (z, and x, y with rotation3D), rotation x and y, size y and z copied from x,
    // inherited velocity (all 0), and the light bits (kept, new bits 0). Each sets its flag.
    void AddRotationAxisChannel();
    void AddAngularVelocityChannel();
    void AddRotation3DChannels();
    void AddSize3DChannels();
    void AddInheritedVelocityChannel();
    void AddLightFlags();

    // The custom vertex stream 0 (customData1) or 1 (customData2), allocated on first use with zeros.
    void EnsureCustomData(int stream);
    bool HasCustomData(int stream) const { return m_CustomDataAllocated[stream]; }
    dynamic_array<Vector4f>& CustomData(int stream) { return stream == 0 ? customData1 : customData2; }

    int Retain() { return m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    int Release() { return m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }
    int ReferenceCount() const { return m_ReferenceCount.load(std::memory_order_seq_cst); }

    dynamic_array<float> positionX, positionY, positionZ;
    dynamic_array<float> velocityX, velocityY, velocityZ;
    dynamic_array<float> moduleVelocityX, moduleVelocityY, moduleVelocityZ;
    dynamic_array<float> inheritedVelocityX, inheritedVelocityY, inheritedVelocityZ;
    dynamic_array<float> rotationAxisX, rotationAxisY, rotationAxisZ;
    dynamic_array<float> rotationX, rotationY, rotationZ;
    dynamic_array<float> angularVelocityX, angularVelocityY, angularVelocityZ;
    dynamic_array<float> sizeX, sizeY, sizeZ;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> agePercent;
    dynamic_array<float> inverseLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];
    ParticleBitArray lightFlags;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    ParticleBitArray trailBits;
    // The trigger module's particle lists of the last update, emptied after delivery, and its
    // per-particle inside bits (bits past the count are 0, so a new particle starts outside).
    dynamic_array<int32_t> triggerInside, triggerOutside, triggerEnter, triggerExit;
    ParticleBitArray triggerInsideBits;
    // The trail block: sized with the capacity once trails are wanted, not with the count.
    ParticleTrailData trailData;
    dynamic_array<Vector4f> customData1;
    dynamic_array<Vector4f> customData2;

    bool hasRotationAxis = false;
    bool hasAngularVelocity = false;
    bool rotation3D = false;
    bool size3D = false;
    bool hasInheritedVelocity = false;
    bool hasLightFlags = false;
    bool hasTrailData = false;
    bool collectCollisionEvents = false;
    bool hasTrailBits = false;
    bool usesTriggerInsideBits = false;
    int emitAccumulatorCount = 0;
    // The render-time modules of a component destroyed while a geometry job held this storage; freed
    // with the last reference.
    ParticleRenderModules* orphanedRenderModules = nullptr;

private:
    // The present bit arrays grow to `count` bits; they never shrink.
    void GrowBitArrays(int count);
    // Calls `visit` with the channels the group padding copies: position, velocities, rotation, size, age.
    template <class Visit>
    void ForEachMotionChannel(Visit&& visit);
    // Calls `visit` with every present per-particle array (not the bit arrays or custom data).
    template <class Visit>
    void ForEachChannel(Visit&& visit);

    bool m_CustomDataAllocated[2] = {false, false};
    std::atomic<int> m_ReferenceCount{1};
};

// Drops one reference; the last holder frees the storage. Returns true when it was freed.
bool ReleaseParticleStorage(ParticleStorage* storage);
ParticleStorage* CreateParticleStorage();
