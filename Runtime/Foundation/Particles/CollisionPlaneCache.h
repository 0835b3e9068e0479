#pragma once

#include <cstdint>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Containers/DenseHashAllocator.h"

// The collision planes that earlier particle queries found, kept per cell of space (cellSize wide
// along x and z, four times that along y) and per dominant direction of motion. Not locked: one
// particle system's collision pass fills and reads its cache from one thread at a time.
class CollisionPlaneCache
{
public:
    CollisionPlaneCache();

    // Keeps the plane under the key of (position, direction), replacing what was stored there.
    // Returns false, with an error logged, for a cell size that is not positive and finite or a
    // position that is not finite.
    bool Store(const Vector3f& position, const Vector3f& direction, const Vector3f& planePoint,
               const Vector3f& planeNormal, int a, int b, float cellSize);
    // Copies out the plane stored for (position, direction); returns false and leaves the outputs
    // untouched when there is none (or the input is invalid, as for Store).
    bool Find(const Vector3f& position, const Vector3f& direction, Vector3f& planePoint,
              Vector3f& planeNormal, int& a, int& b, float cellSize) const;

    size_t Size() const;

    struct Plane
    {
        Vector3f planePoint;
        Vector3f planeNormal;
        int32_t a;
        int32_t b;
    };

    // 0/1: x dominates, positive or not; 2/3: y; 4/5: z. Ties go to x, then y.
    static int DirectionClass(const Vector3f& direction);

private:
    // MurmurHash64A of the cell XOR the direction class; false (logged) for invalid input.
    static bool ComputeKey(const Vector3f& position, const Vector3f& direction, float cellSize, uint64_t& key);

    // The table hashes a key by its upper 32 bits.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
    };
    struct KeyEqual
    {
        bool operator()(uint64_t lhs, uint64_t rhs) const { return lhs == rhs; }
    };
    using Table = google::dense_hash_map<uint64_t, Plane, KeyHash, KeyEqual,
                                         DenseHashAllocator<std::pair<const uint64_t, Plane>>>;

    // The table cannot hold its empty and deleted keys; a real cell can hash to them (the deleted
    // key is the cell at the origin moving along +x), so those two keys live beside the table.
    struct ReservedSlot
    {
        bool used = false;
        Plane plane;
    };
    ReservedSlot* FindReservedSlot(uint64_t key);
    const ReservedSlot* FindReservedSlot(uint64_t key) const;

    Table m_Table;
    ReservedSlot m_EmptyKeySlot;
    ReservedSlot m_DeletedKeySlot;
};
