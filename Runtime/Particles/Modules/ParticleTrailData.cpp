/*
 * Keeps the trail rings consistent while particle slots are added, emptied and copied. A
 * particle's points lie in one block of m_Points, and its start and count say which of them are
 * live, wrapped by the ring mask. Resize moves the live points into a larger block and then
 * empties the added slots.
 */
#include "Runtime/Particles/Modules/ParticleTrailData.h"

#include <algorithm>
#include <bit>
#include <utility>

ParticleTrailData::ParticleTrailData()
    : m_Head(MemoryLabel::Particles), m_Start(MemoryLabel::Particles), m_Count(MemoryLabel::Particles), m_Points(MemoryLabel::Particles)
{
}

void ParticleTrailData::EmptyRing(size_t particle)
{
    // One step before position 0: in a ring of 4 the head is 3, and the first append moves it to
    // (3 + 1) & 3 = 0, where the start already is.
    m_Head[particle] = static_cast<uint64_t>(m_RingSize - 1);
    m_Start[particle] = 0;
    m_Count[particle] = 0;
}

void ParticleTrailData::EmptyRings(int from, int to)
{
    const size_t end = std::min(static_cast<size_t>(std::max(to, 0)), m_Count.size());
    for (size_t p = static_cast<size_t>(std::max(from, 0)); p < end; ++p)
        EmptyRing(p);
}

void ParticleTrailData::Resize(int particleCapacity, int ringSize)
{
    if (ringSize == kKeepRingSize)
        ringSize = std::max(m_RingSize, kMinimumRingSize);
    // Shrinking would drop points of living particles: neither count goes down.
    ringSize = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max({ringSize, m_RingSize, 1}))));
    const size_t oldCapacity = m_Count.size();
    const size_t capacity = std::max(static_cast<size_t>(std::max(particleCapacity, 0)), oldCapacity);
    if (capacity == oldCapacity && ringSize == m_RingSize)
        return;
    const size_t newRing = static_cast<size_t>(ringSize);
    const size_t oldRing = static_cast<size_t>(m_RingSize);
    dynamic_array<Point> points(capacity * newRing, MemoryLabel::Particles);
    for (size_t p = 0; p < oldCapacity; ++p)
    {
        // Oldest first into the new ring from position 0.
        const uint64_t count = m_Count[p];
        // Unwraps the old ring: with size 4, start 3 and count 2, old positions 3 and 0 become 0
        // and 1.
        for (uint64_t i = 0; i < count; ++i)
            points[p * newRing + static_cast<size_t>(i)] = m_Points[p * oldRing + static_cast<size_t>((m_Start[p] + i) & m_RingMask)];
        m_Start[p] = 0;
        m_Head[p] = count > 0 ? count - 1 : static_cast<uint64_t>(ringSize - 1);
    }
    m_Points = std::move(points);
    m_RingSize = ringSize;
    m_RingMask = static_cast<uint64_t>(ringSize - 1);
    m_Head.resize_uninitialized(capacity);
    m_Start.resize_uninitialized(capacity);
    m_Count.resize_uninitialized(capacity);
    // The added slots hold unset values until here, and the new ring size must already be stored,
    // since an empty head depends on it.
    EmptyRings(static_cast<int>(oldCapacity), static_cast<int>(capacity));
}

void ParticleTrailData::CopyParticle(int dst, int src)
{
    const size_t d = static_cast<size_t>(dst);
    const size_t s = static_cast<size_t>(src);
    if (d == s || d >= m_Count.size() || s >= m_Count.size())
        return;
    m_Head[d] = m_Head[s];
    m_Start[d] = m_Start[s];
    m_Count[d] = m_Count[s];
    for (uint64_t i = 0; i < m_Count[s]; ++i)
    {
        // Ring positions are kept, as the start and head were copied unchanged; only live points
        // are copied.
        const size_t k = static_cast<size_t>((m_Start[s] + i) & m_RingMask);
        m_Points[d * static_cast<size_t>(m_RingSize) + k] = m_Points[s * static_cast<size_t>(m_RingSize) + k];
    }
}
