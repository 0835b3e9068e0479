/*
 * Registers the plane with the script runtime, builds it from a normal and a point, and intersects
 * it with a ray.
 */
#include "Scripts/EngineApi/Plane.h"

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::Plane, kImage, "TavixEngine", "Plane", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Normal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Distance, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(GetNormal, "get_normal", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetDistance, "get_distance", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Raycast, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Plane::Plane(Vector3 inNormal, Vector3 inPoint) : m_Normal(inNormal.GetNormalized()), m_Distance(-Vector3::Dot(m_Normal, inPoint))
{
}

bool Plane::Raycast(Ray ray, float& enter) const
{
    // Putting origin + t * direction into the plane equation gives t = b / a. With normal (0,1,0),
    // distance 0, origin (0,5,0) and direction (0,-1,0), a is -1, b is -5 and enter is 5.
    const float a = Vector3::Dot(ray.m_Direction, m_Normal);
    const float b = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    // A plane behind the origin still writes its negative enter, with false returned.
    enter = b / a;
    return enter > 0.0f;
}
