// Keeping a copy's world pose when it is attached under another parent: the source's world position,
// rotation and rotation-scale matrix are turned into a local pose below the new parent.
#include <cmath>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// A scale component this small counts as 1 when inverted, so a flattened parent keeps values finite.
constexpr float kMinInvertibleScale = 1e-9f;

float InvertScale(float s)
{
    return std::fabs(s) < kMinInvertibleScale ? 1.0f : 1.0f / s;
}

Transform* FindTransformOf(Object* object)
{
    if (Transform* transform = DynamicObjectCast<Transform>(object))
        return transform;
    if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
        return gameObject->FindTransform();
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
    {
        if (GameObject* owner = component->GetGameObjectPtr())
            return owner->FindTransform();
    }
    return nullptr;
}

// M = S⁻¹ · R(q)⁻¹ · M for one level of the parent chain.
void RemoveLevel(Matrix3x3f& m, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Inverse(rotation), inverseRotation);
    m = inverseRotation * m;
    const float inverse[3] = {InvertScale(scale.x), InvertScale(scale.y), InvertScale(scale.z)};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) *= inverse[row];
    }
}
} // namespace

void CopyWorldPose(Object* from, Object* to)
{
    Transform* source = FindTransformOf(from);
    Transform* target = FindTransformOf(to);
    if (source == nullptr || target == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    source->GetPositionAndRotation(position, rotation);
    // The 3x3 part of the local-to-world matrix: root-down product of each level's R · S.
    const Matrix3x3f worldMatrix(source->GetLocalToWorldMatrix());
    const TransformAccess access = target->GetTransformAccess();
    if (access.hierarchy != nullptr)
        SetWorldPose(*access.hierarchy, access.index, position, rotation, worldMatrix);
}

// 1. Into the parent's space, walking from the root down to the parent:
//    p = S⁻¹ · R⁻¹ · (p − p_level), q = q_level⁻¹ · q.
// 2. Store position and normalised rotation; record position (and rotation) changes for the subtree.
// 3. Local scale: the diagonal of R_local⁻¹ · (chain)⁻¹ · W; record scale changes when it differs.
bool SetWorldPose(TransformHierarchy& hierarchy, int32_t index, const Vector3f& worldPosition,
                  const Quaternionf& worldRotation, const Matrix3x3f& worldMatrix)
{
    dynamic_array<int32_t> chain(MemoryLabel::TempAlloc);
    for (int32_t i = hierarchy.parentIndices[index]; i != -1; i = hierarchy.parentIndices[i])
        chain.push_back(i);

    Vector3f position = worldPosition;
    Quaternionf rotation = worldRotation;
    Matrix3x3f scaleMatrix = worldMatrix;
    for (size_t k = chain.size(); k-- > 0;)
    {
        const TransformTRS& level = hierarchy.localTRS[chain[k]];
        const Quaternionf inverse = Inverse(level.rotation);
        const Vector3f local = RotateVectorByQuat(inverse, position - level.position);
        position = Vector3f(local.x * InvertScale(level.scale.x), local.y * InvertScale(level.scale.y),
                            local.z * InvertScale(level.scale.z));
        rotation = inverse * rotation;
        RemoveLevel(scaleMatrix, level.rotation, level.scale);
    }
    rotation = NormalizeTransformRotation(rotation);

    TransformTRS& entry = hierarchy.localTRS[index];
    const bool positionChanged = !(entry.position == position);
    const bool rotationChanged = !(entry.rotation == rotation);
    entry.position = position;
    entry.rotation = rotation;
    if (positionChanged || rotationChanged)
    {
        const uint32_t interest = hierarchy.positionInterest | (rotationChanged ? hierarchy.rotationInterest : 0u);
        TransformHierarchy::RecordChanges(hierarchy, index, interest);
    }

    RemoveLevel(scaleMatrix, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    const Vector3f scale(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
    const bool scaleChanged = !(entry.scale == scale);
    if (scaleChanged)
    {
        entry.scale = scale;
        hierarchy.transformTypes[index] = ComputeScaleType(scale);
        TransformHierarchy::RecordChanges(hierarchy, index,
                                          hierarchy.positionInterest | hierarchy.rotationInterest | hierarchy.scaleInterest);
    }
    return positionChanged || rotationChanged || scaleChanged;
}
