/*
 * Supplies a renderer that tests can steer and culling volumes shaped like a cube. Bounds set on
 * the renderer reach its renderer data at the next UpdateTransformInfo, while flags are written
 * there directly. Counters and optional callbacks report visibility changes and destruction to the
 * test.
 */
#pragma once

#include <functional>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Math/Plane.h"

// A transient renderer whose bounds, layer and type the test sets, counting what the scene asks of it.
class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(int type = 9, const AABB& bounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), int layer = 0)
        : BaseRenderer(type), m_Bounds(bounds), m_Layer(layer)
    {
    }
    ~TestRenderer() override
    {
        // The counter lives outside the renderer, so it can still be read after the object is
        // gone, and it has to outlive it.
        if (destroyed != nullptr)
            ++*destroyed;
    }

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override
    {
        ++transformUpdates;
        m_RendererData.m_WorldAABB = m_Bounds;
        // Exact for the identity world matrix the tests use; the light touch tests read both.
        m_RendererData.m_LocalAABB = m_Bounds;
        m_RendererData.m_WorldMatrix = worldMatrix;
    }
    void BecameVisible() override
    {
        // The base class runs first, so the callback sees a renderer whose state has already
        // changed.
        BaseRenderer::BecameVisible();
        ++becameVisible;
        if (onBecameVisible)
            onBecameVisible();
    }
    void BecameInvisible() override
    {
        BaseRenderer::BecameInvisible();
        ++becameInvisible;
        if (onBecameInvisible)
            onBecameInvisible();
    }

    // The next bounds query refreshes from these.
    void MoveTo(const AABB& bounds)
    {
        // Nothing is recomputed here; the dirty flag is what makes the new box take effect.
        m_Bounds = bounds;
        m_BoundsDirty = true;
    }
    void SetLayer(int layer) { m_Layer = layer; }
    void SetFlags(uint16_t flags) { m_RendererData.m_Flags = flags; }

    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    int transformUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    int* destroyed = nullptr;
    std::function<void()> onBecameVisible;
    std::function<void()> onBecameInvisible;

private:
    AABB m_Bounds;
    int m_Layer;
};

inline AABB BoxAt(float x, float y, float z, float extent = 1.0f)
{
    return AABB(Vector3f(x, y, z), Vector3f(extent, extent, extent));
}

// The six inward planes of the cube [-size, size]^3.
inline void CubePlanes(float size, Plane planes[6])
{
    // A point is inside where normal · p + size is not negative: with size 5, x = -5 gives 0 on
    // the first plane.
    planes[0] = Plane(Vector3f(1, 0, 0), size);
    planes[1] = Plane(Vector3f(-1, 0, 0), size);
    planes[2] = Plane(Vector3f(0, 1, 0), size);
    planes[3] = Plane(Vector3f(0, -1, 0), size);
    planes[4] = Plane(Vector3f(0, 0, 1), size);
    planes[5] = Plane(Vector3f(0, 0, -1), size);
}

inline void SetupCubeCulling(SceneCullingParameters& parameters, float size, uint32_t mask = 0xFFFFFFFFu)
{
    Plane planes[6];
    CubePlanes(size, planes);
    SetupCullingParametersWithPlanes(parameters, nullptr, 0, mask, planes, 6);
}
