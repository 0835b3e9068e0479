#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Renderers/Renderer.h"

// Values of the renderer's render mode: the geometry each particle becomes.
enum ParticleGeometryMode : uint16_t
{
    kParticleGeometryCameraFacing = 0,
    kParticleGeometryVelocityStretched = 1,
    kParticleGeometryFlatHorizontal = 2,
    kParticleGeometryUprightVertical = 3,
    kParticleGeometryMeshInstances = 4,
    kParticleGeometryNone = 5,
};

// Draws a particle system's particles. Holds, so far, the settings its system's bounds read and the
// world bounds its system hands it after each update, and tells its system when it is seen; the
// stored form, the mesh cache and the drawing arrive with its subsystem.
class ParticleSystemRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)

public:
    static constexpr float kDefaultLengthScale = 2.0f;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeParticleSystem) {}

    // The particles' world bounds; the scene node follows at its next update. Main thread.
    void SetParticleWorldBounds(const AABB& bounds);
    const AABB& GetParticleWorldBounds() const { return m_ParticleWorldBounds; }
    void UpdateTransformInfo() override;
    // The renderer's own visibility, then the system's culling.
    void BecameVisible() override;
    void BecameInvisible() override;
    // The render loop's preparation of the visible particle renderers of a camera pass: the update
    // jobs are waited for (without the fence) before anything reads particles; the geometry jobs
    // that draw them are scheduled here once drawing arrives.
    static void PrepareRenderersCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = static_cast<uint16_t>(mode); }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    // Offset of each particle from its position, in particle sizes.
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Pivot = pivot; }
    // The largest half size of the meshes mesh particles draw; 0 without meshes.
    float GetMaxMeshExtent() const { return m_MaxMeshExtent; }
    void SetMaxMeshExtent(float extent) { m_MaxMeshExtent = extent; }

private:
    AABB m_ParticleWorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    uint16_t m_RenderMode = kParticleGeometryCameraFacing;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = kDefaultLengthScale;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    float m_MaxMeshExtent = 0.0f;
};
