#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

class Object;
class Transform;
struct TransformHierarchy;

// The (source instance id, copy instance id) pairs of one clone operation, under TempAlloc. Pairs
// are added while the copies are created; Sort must run before Find.
class TempRemapTable
{
public:
    using Pair = std::pair<int32_t, int32_t>;
    static constexpr size_t kInitialCapacity = 64;

    TempRemapTable();

    void Reserve(size_t count) { m_Pairs.reserve(count); }
    void Add(int32_t sourceID, int32_t copyID) { m_Pairs.emplace_back(sourceID, copyID); }
    void Sort();
    // The copy paired with sourceID; false when there is none.
    bool Find(int32_t sourceID, int32_t& copyID) const;

    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }
    const Pair& operator[](size_t index) const { return m_Pairs[index]; }
    std::vector<Pair, LabelAllocator<Pair>>::const_iterator begin() const { return m_Pairs.begin(); }
    std::vector<Pair, LabelAllocator<Pair>>::const_iterator end() const { return m_Pairs.end(); }

private:
    std::vector<Pair, LabelAllocator<Pair>> m_Pairs;
};

// Run-time copies of objects. Cloning a GameObject, or a component on one, copies the whole hierarchy
// under that GameObject's Transform with every component; any other object is copied alone. The
// copies get fresh run-time ids; references inside the copies to objects of the copied set point at
// the copies, references to anything else are kept. Main thread only. Each returns the copy of
// source (null for a null source).

// Named "<name>(Clone)", after-load step run.
Object* CloneSingle(Object* source);
// The same, attached under parent; with worldPositionStays the copy keeps the source's world pose.
// The parent's game object receives "OnTransformChildrenChanged".
Object* CloneSingleWithParent(Object* source, Transform* parent, bool worldPositionStays);
// Named and placed at the world position and rotation; the caller runs AwakeClones on table.
Object* CloneSingleWithPositionRotation(Object* source, Transform* parent, const Vector3f& position,
                                        const Quaternionf& rotation, TempRemapTable& table);
Object* InstantiateSingle(Object* source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateSingleWithParent(Object* source, Transform* parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// The shared core: creates the copies (filling table), copies their data and redirects their
// references. No naming, no after-load step.
Object* CloneObjectGraph(Object* source, Transform* parent, TempRemapTable& table);
// Hide flags 0 and the after-load step (mode 4) for every copy of the table, ordered by class.
void AwakeClones(TempRemapTable& table);

// Gives to the world position, rotation and scale of from (objects that are neither components nor
// game objects are ignored).
void CopyWorldPose(Object* from, Object* to);
// Stores the local pose that puts the entry at the world pose (worldMatrix: the world rotation-scale
// matrix) and records the changes. Answers whether anything changed.
bool SetWorldPose(TransformHierarchy& hierarchy, int32_t index, const Vector3f& worldPosition,
                  const Quaternionf& worldRotation, const Matrix3x3f& worldMatrix);
