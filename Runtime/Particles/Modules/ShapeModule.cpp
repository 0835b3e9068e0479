// The emitter shape's reach, for the bounds of a system that is estimated from its settings.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
// Flat shapes get this much thickness.
constexpr float kFlatShapeThickness = 0.1f;

bool IsConeBase(int type)
{
    return type == kParticleShapeConeBase || type == kParticleShapeConeBaseRim;
}

bool IsCone(int type)
{
    return IsConeBase(type) || type == kParticleShapeConeVolume || type == kParticleShapeConeSurface;
}

bool IsBox(int type)
{
    return type == kParticleShapeBoxVolume || type == kParticleShapeBoxSurface || type == kParticleShapeBoxEdges;
}

bool IsHemisphere(int type)
{
    return type == kParticleShapeHemisphereVolume || type == kParticleShapeHemisphereSurface;
}
} // namespace

void ShapeModule::ExpandBounds(Vector3f& min, Vector3f& max, const Vector3f& shapeScale, float d0, float d1) const
{
    const float r = radius;
    const float a = angle * kDegreesToRadians;
    const float sinA = std::sin(a);
    // The shape's own box.
    Vector3f shapeMin(-r, -r, -r), shapeMax(r, r, r);
    if (IsHemisphere(type))
        shapeMin.z = 0.0f;
    else if (IsConeBase(type))
        shapeMin.z = shapeMax.z = 0.0f;
    else if (type == kParticleShapeConeVolume || type == kParticleShapeConeSurface)
    {
        const float wide = r + length * sinA;
        shapeMin = Vector3f(-wide, -wide, 0.0f);
        shapeMax = Vector3f(wide, wide, length * std::cos(a));
    }
    else if (type == kParticleShapeDisc || type == kParticleShapeDiscRim)
    {
        shapeMin.z = -kFlatShapeThickness;
        shapeMax.z = kFlatShapeThickness;
    }
    else if (type == kParticleShapeLine)
    {
        shapeMin = Vector3f(-r, -kFlatShapeThickness, -kFlatShapeThickness);
        shapeMax = Vector3f(r, kFlatShapeThickness, kFlatShapeThickness);
    }
    else if (IsBox(type))
    {
        shapeMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
        shapeMin = -shapeMax;
    }
    else if (type == kParticleShapeMeshAsset || type == kParticleShapeMeshRenderer || type == kParticleShapeSkinnedMeshRenderer)
    {
        shapeMin = meshBoundsCenter - meshBoundsExtent;
        shapeMax = meshBoundsCenter + meshBoundsExtent;
    }
    shapeMin = Scale(shapeMin, shapeScale);
    shapeMax = Scale(shapeMax, shapeScale);

    // The box of start directions: x in [xLo, xHi], y in [xLo, yHi], z in [zLo, zHi].
    float xLo = -1.0f, xHi = 1.0f, yHi = 1.0f, zLo = -1.0f, zHi = 1.0f;
    const bool coneDirections = randomDirectionAmount > 0.0f ? IsConeBase(type) : IsCone(type);
    if (coneDirections)
    {
        xHi = yHi = sinA;
        xLo = -sinA;
        zLo = 0.0f;
    }
    else if (randomDirectionAmount > 0.0f)
    {
        d0 = std::fabs(d0);
        d1 = std::fabs(d1);
    }
    else if (IsHemisphere(type))
        zLo = 0.0f;
    else if (IsBox(type))
        xHi = yHi = xLo = zLo = 0.0f;
    else if (type == kParticleShapeLine)
        xLo = xHi = zLo = zHi = 0.0f;

    const float lo[3] = {xLo, xLo, zLo};
    const float hi[3] = {xHi, yHi, zHi};
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min({shapeMin[axis] + lo[axis] * d1, shapeMin[axis], lo[axis] * d0, hi[axis] * d0});
        max[axis] = std::max({shapeMax[axis] + hi[axis] * d1, shapeMax[axis], lo[axis] * d0, hi[axis] * d0});
    }
}
