/*
 * Maps a position and direction to a collision plane remembered earlier for the same grid cell and
 * dominant axis. Store and Find both go through ComputeKey, so equal inputs and an equal cell size
 * are needed to reach the same entry. The hash table reserves two key values for its own
 * bookkeeping; planes whose key equals one of them live in two side slots, which Store, Find and
 * Size each take into account.
 */
#include "Runtime/Foundation/Particles/CollisionPlaneCache.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Hash/MurmurHash.h"

namespace
{
// Cells are this much taller along y than along x and z.
constexpr float kCellHeightFactor = 4.0f;
// Arbitrary: no cell is expected to hash to it, and it differs from the deleted key.
constexpr uint64_t kEmptyKey = ~0ull;

// Far-away positions saturate into the outermost cells instead of overflowing the conversion.
int32_t CellIndex(float coordinate, float size)
{
    // Floor, not truncation, keeps -0.5 in cell -1 instead of sharing cell 0 with 0.5.
    const float cell = std::floor(coordinate / size);
    // The bound is 2^31 because a float cannot hold INT32_MAX exactly; -2^31 itself still
    // converts, hence the strict test below.
    if (cell >= 2147483648.0f)
        return INT32_MAX;
    if (cell < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(cell);
}

// The cell's 12 bytes as they lie in memory: x and y make the first word, z the tail.
uint64_t HashCell(int32_t x, int32_t y, int32_t z, int directionClass)
{
    const uint64_t first8 = static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
    // The class is 0 to 5, so the XOR touches only the low three bits and one cell's six
    // directions get distinct keys.
    return MurmurHash64A12(first8, static_cast<uint32_t>(z), kCollisionCacheMurmurSeed) ^ static_cast<uint64_t>(directionClass);
}

uint64_t DeletedKey()
{
    // A real key too: position (0.5, 0.5, 0.5) with cell size 1 and direction +x gives cell (0, 0,
    // 0), class 0.
    return HashCell(0, 0, 0, 0);
}
}

CollisionPlaneCache::CollisionPlaneCache()
    : m_Table(0, KeyHash(), KeyEqual(), DenseHashAllocator<std::pair<const uint64_t, Plane>>(MemoryLabel::STL))
{
    m_Table.set_empty_key(kEmptyKey);
    m_Table.set_deleted_key(DeletedKey());
}

int CollisionPlaneCache::DirectionClass(const Vector3f& direction)
{
    const float ax = std::fabs(direction.x);
    const float ay = std::fabs(direction.y);
    const float az = std::fabs(direction.z);
    // Ties go to x, then y; a zero vector ends up in class 1.
    if (ax >= ay && ax >= az)
        return direction.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return direction.y > 0.0f ? 2 : 3;
    return direction.z > 0.0f ? 4 : 5;
}

bool CollisionPlaneCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float cellSize, uint64_t& key)
{
    // The negated comparison also rejects NaN. On failure the key is left unset.
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize))
    {
        ErrorString("CollisionPlaneCache: the cell size must be positive and finite");
        return false;
    }
    if (!IsFinite(position))
    {
        ErrorString("CollisionPlaneCache: the position is not finite");
        return false;
    }
    // With cell size 2, a coordinate of 9 is cell 4 along x but cell 1 along y.
    key = HashCell(CellIndex(position.x, cellSize), CellIndex(position.y, kCellHeightFactor * cellSize), CellIndex(position.z, cellSize),
                   DirectionClass(direction));
    return true;
}

CollisionPlaneCache::ReservedSlot* CollisionPlaneCache::FindReservedSlot(uint64_t key)
{
    if (key == kEmptyKey)
        return &m_EmptyKeySlot;
    if (key == m_Table.deleted_key())
        return &m_DeletedKeySlot;
    return nullptr;
}

const CollisionPlaneCache::ReservedSlot* CollisionPlaneCache::FindReservedSlot(uint64_t key) const
{
    // The cast is harmless because the other overload only picks an address.
    return const_cast<CollisionPlaneCache*>(this)->FindReservedSlot(key);
}

bool CollisionPlaneCache::Store(const Vector3f& position, const Vector3f& direction, const Vector3f& planePoint,
                                const Vector3f& planeNormal, int a, int b, float cellSize)
{
    uint64_t key;
    if (!ComputeKey(position, direction, cellSize, key))
        return false;

    const Plane plane = {planePoint, planeNormal, a, b};
    // Reserved keys must never reach the table's insert.
    if (ReservedSlot* slot = FindReservedSlot(key))
    {
        slot->used = true;
        slot->plane = plane;
        return true;
    }

    // insert grows the table (rehashing every entry) before it adds; an existing key is overwritten.
    std::pair<Table::iterator, bool> inserted = m_Table.insert(std::make_pair(key, plane));
    // insert leaves an existing entry as it was, so the newer plane is assigned here.
    if (!inserted.second)
        inserted.first->second = plane;
    return true;
}

bool CollisionPlaneCache::Find(const Vector3f& position, const Vector3f& direction, Vector3f& planePoint,
                               Vector3f& planeNormal, int& a, int& b, float cellSize) const
{
    uint64_t key;
    if (!ComputeKey(position, direction, cellSize, key))
        return false;

    const Plane* plane = nullptr;
    if (const ReservedSlot* slot = FindReservedSlot(key))
    {
        if (slot->used)
            plane = &slot->plane;
    }
    else
    {
        Table::const_iterator it = m_Table.find(key);
        if (it != m_Table.end())
            plane = &it->second;
    }
    // On a miss the output arguments keep their old values.
    if (plane == nullptr)
        return false;

    planePoint = plane->planePoint;
    planeNormal = plane->planeNormal;
    a = plane->a;
    b = plane->b;
    return true;
}

size_t CollisionPlaneCache::Size() const
{
    return m_Table.size() + (m_EmptyKeySlot.used ? 1 : 0) + (m_DeletedKeySlot.used ? 1 : 0);
}
