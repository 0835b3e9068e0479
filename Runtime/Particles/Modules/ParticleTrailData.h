#pragma once

// The trail module's per-particle history: one ring of a fixed number of points per particle slot,
// with the ring's newest point, oldest point and point count per particle. The particle storage
// owns one and sizes it with its capacity; the trail module writes the points. It only grows: a
// smaller particle capacity or ring size than the current one is never taken.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ParticleTrailData
{
public:
    // Points per particle when no ring size was chosen yet; rings grow by doubling from here.
    static constexpr int kMinimumRingSize = 4;
    static constexpr int kKeepRingSize = -1;

    struct Point
    {
        Vector3f position;
        float time = 0.0f;
    };

    ParticleTrailData();

    // Room for `particleCapacity` particles of `ringSize` points each (kKeepRingSize: the current
    // size, at least kMinimumRingSize; rounded up to a power of two). New slots start empty; a
    // particle's points keep their order, oldest first from position 0 of its new ring.
    void Resize(int particleCapacity, int ringSize);
    // Doubles every particle's ring (the recording found one full).
    void GrowRings() { Resize(ParticleCapacity(), 2 * m_RingSize); }
    // Every ring empty: newest at the ring's end, oldest at 0, no points.
    void ResetRings() { EmptyRings(0, ParticleCapacity()); }
    // The rings of slots [from, to) empty (particles born there start without history).
    void EmptyRings(int from, int to);
    // The ring of `src` onto `dst` (the storage moves a particle into a freed slot).
    void CopyParticle(int dst, int src);

    int RingSize() const { return m_RingSize; }
    int ParticleCapacity() const { return static_cast<int>(m_Count.size()); }
    // Non-zero while the particle's trail still holds points.
    uint64_t PointCount(int particle) const { return m_Count[static_cast<size_t>(particle)]; }
    uint64_t Head(int particle) const { return m_Head[static_cast<size_t>(particle)]; }
    uint64_t Start(int particle) const { return m_Start[static_cast<size_t>(particle)]; }
    // Point `k` of the particle's ring (ring position, not age order).
    Point& RingPoint(int particle, int k) { return m_Points[static_cast<size_t>(particle) * static_cast<size_t>(m_RingSize) + static_cast<size_t>(k)]; }
    const Point& RingPoint(int particle, int k) const
    {
        return m_Points[static_cast<size_t>(particle) * static_cast<size_t>(m_RingSize) + static_cast<size_t>(k)];
    }
    const Point& Newest(int particle) const { return RingPoint(particle, static_cast<int>(Head(particle))); }
    const Point& Oldest(int particle) const { return RingPoint(particle, static_cast<int>(Start(particle))); }
    // The rings' arrays for a pass over many particles; valid until the next resize.
    struct Rings
    {
        Point* points;
        uint64_t* head;
        uint64_t* start;
        uint64_t* count;
        uint64_t mask;
        uint64_t size;

        Point* RingOf(size_t particle) const { return points + particle * size; }
        // Drops the oldest points while their time plus `lifetime` is below `now`; the count left.
        uint64_t Expire(size_t particle, float lifetime, float now) const
        {
            const Point* ring = RingOf(particle);
            uint64_t left = count[particle];
            uint64_t oldest = start[particle];
            if (left == 0 || !(ring[oldest].time + lifetime < now))
                return left;
            do
            {
                oldest = (oldest + 1) & mask;
                --left;
            } while (left != 0 && ring[oldest].time + lifetime < now);
            start[particle] = oldest;
            count[particle] = left;
            return left;
        }
        // The point as the particle's newest, in a ring with room for it.
        void Append(size_t particle, const Point& point) const
        {
            head[particle] = (head[particle] + 1) & mask;
            RingOf(particle)[head[particle]] = point;
            ++count[particle];
        }
    };
    Rings GetRings()
    {
        return Rings{m_Points.data(), m_Head.data(), m_Start.data(), m_Count.data(), m_RingMask, static_cast<uint64_t>(m_RingSize)};
    }

    // Appends a point as the particle's newest, dropping the oldest when the ring is full.
    void PushPoint(int particle, const Point& point)
    {
        const size_t p = static_cast<size_t>(particle);
        if (m_Count[p] > m_RingMask)
            DropOldest(particle);
        GetRings().Append(p, point);
    }
    // Forgets the particle's oldest point; nothing for an empty ring.
    void DropOldest(int particle)
    {
        const size_t p = static_cast<size_t>(particle);
        if (m_Count[p] == 0)
            return;
        m_Start[p] = (m_Start[p] + 1) & m_RingMask;
        --m_Count[p];
    }

private:
    void EmptyRing(size_t particle);

    int m_RingSize = 0;
    // Ring positions wrap by this mask (ring sizes are powers of two).
    uint64_t m_RingMask = 0;
    dynamic_array<uint64_t> m_Head;
    dynamic_array<uint64_t> m_Start;
    dynamic_array<uint64_t> m_Count;
    dynamic_array<Point> m_Points;
};
