#include "Runtime/Objects/Transform.h"

TAVIX_IMPLEMENT_OBJECT(Transform, 4)

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Tavix::Component(label, mode),
      m_LocalRotation(Quaternionf::identity),
      m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one),
      m_Children(label)
{
    m_SceneRootLink.owner = this;
}

void Transform::CleanupBeforeDestroy()
{
    if (m_Father == nullptr)
        RemoveRootFromScene(*this);
    Super::CleanupBeforeDestroy();
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

TavixScene* Transform::GetScene() const
{
    if (m_SceneRootLink.IsLinked())
        return m_Scene;
    const Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_Scene;
}

void Transform::SetLocalPoseSerialized(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale)
{
    m_LocalRotation = rotation;
    m_LocalPosition = position;
    m_LocalScale = scale;
}
