#pragma once

#include <cfloat>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Kit/KitCloth.h"

class CapsuleCollider;
class Mesh;
class SphereCollider;
class SkinnedMeshRenderer;
class Transform;

namespace Tavix
{
// How far one particle may leave its skinned position, and how far behind the skinned surface its
// separation sphere begins. The largest float: unconstrained.
struct ClothConstrainCoefficients
{
    float maxDistance = FLT_MAX;
    float collisionSphereDistance = FLT_MAX;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One "pair" of the sphere-collider list: a capsule between two spheres, or one sphere.
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The shared generator of the cloth components' random accelerations: the engine's xorshift-128,
// with the cloth's own fraction scale.
struct ClothRandom : RandomState
{
    void Seed(uint32_t seed) { RandomState::Seed(*this, seed); }
    uint32_t Next() { return Get(); }
    // The draw's low 23 bits as a fraction in [0, 1).
    float NextFraction();
};
ClothRandom& GetClothRandom();

// Turns the mesh of the SkinnedMeshRenderer on the same game object into a kit cloth: one particle per
// welded position; particles whose maxDistance is 0 or less stay on the skin. Every rendered frame the
// cloth module hands it the skinned vertices (SetUpSkinnedData) and, after the step, the cloth writes
// its particles back into them (ReadBackParticles). Main thread, apart from the destructor.
class Cloth : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Cloth, Behaviour)
    TAVIX_DECLARE_TRANSFER(Cloth)

public:
    static constexpr int kLateUpdateOrder = -1;
    static constexpr float kDefaultBlendTime = 0.1f;

    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;

    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void Deactivate(int deactivateMode) override;
    void SetEnabled(bool value) override;
    void LateUpdate() override;
    // Drops the renderer's reference while the game object still holds both.
    void WillDestroyGameObject() override;
    // The late update for a frame of dt seconds (LateUpdate passes the time manager's).
    void LateUpdateWithDelta(float dt, float inverseDt);

    // --- Parameters: each clamps (logging the range), stores and passes the value to the kit cloth ---
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    // Stored and passed on; the kit's particle collisions do not use it.
    void SetCollisionMassScale(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetSolverFrequency(float value);
    float GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSleepThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetUseTethers(bool value);
    bool GetUseTethers() const { return m_UseTethers; }
    // Stored and passed on; the kit tests collisions at the particles only.
    void SetUseVirtualParticles(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value) { m_RandomAcceleration = value; }
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetUseGravity(bool value) { m_UseGravity = value; }
    bool GetUseGravity() const { return m_UseGravity; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetUseContinuousCollision(bool value) { m_UseContinuousCollision = value; }
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    // Every parameter to the kit cloth, in the fixed order; the range checks run without one.
    void ApplyParameters();

    dynamic_array<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    void SetCoefficients(const dynamic_array<ClothConstrainCoefficients>& coefficients) { m_Coefficients = coefficients; }
    dynamic_array<PPtr<CapsuleCollider>>& GetCapsuleColliders() { return m_CapsuleColliders; }
    dynamic_array<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    const dynamic_array<int32_t>& GetUsedSphereColliders() const { return m_UsedSphereColliders; }
    const dynamic_array<PhysicsKit::ClothSphere>& GetCollisionSpheres() const { return m_CollisionSpheres; }

    // --- Life cycle ---
    void Create();
    void Cleanup();
    void ComputeNormals();
    void SetupColliders();
    void UpdateCollisionSpheres();
    void ChangeDisableCount(bool increase);

    // --- The cloth module's hand-over ---
    void SetUpSkinnedData(void* positions, void* normals, uint32_t stride);
    void ReadBackParticles();

    // The cloth scene goes (with the physics scene): the kit cloth is released and the next hand-over
    // makes it anew in the next cloth scene. The renderer keeps its reference.
    void ForgetKitCloth();

    PhysicsKit::Cloth* GetKitCloth() const { return m_ClothActor; }
    uint32_t GetParticleCount() const { return m_NumParticles; }
    uint32_t GetVertexCount() const { return m_NumVertices; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Indices; }
    const dynamic_array<uint16_t>& GetVertexToParticle() const { return m_VertexToParticle; }
    const Vector3f& GetBoundsCenter() const { return m_BoundsCenter; }
    const Vector3f& GetBoundsExtents() const { return m_BoundsExtents; }
    float GetBlendWeight() const { return m_BlendWeight; }
    int32_t GetDisableCount() const { return m_DisableCount; }
    bool GetHasFixedParticles() const { return m_HasFixedParticles; }
    bool GetParametersDirty() const { return m_ParametersDirty; }
    bool GetPutToSleep() const { return m_PutToSleep; }

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    SkinnedMeshRenderer* GetSkinnedRenderer() const;
    // The renderer's root bone, else its own transform.
    Transform* GetRootTransform(SkinnedMeshRenderer& renderer) const;
    // The kit cloth and its fabric, under the cloth mutex.
    void ReleaseKitCloth();
    void UpdateBoundsFromKit();

    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    Vector3f m_ExternalAcceleration = Vector3f::zero;
    Vector3f m_RandomAcceleration = Vector3f::zero;
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = true;
    Vector3f m_BoundsCenter = Vector3f::zero;
    Vector3f m_BoundsExtents = Vector3f::zero;
    float m_SolverFrequency = 120.0f;
    float m_SleepThreshold = 0.1f;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<PPtr<CapsuleCollider>> m_CapsuleColliders;
    dynamic_array<ClothSphereColliderPair> m_SphereColliders;
    dynamic_array<int32_t> m_UsedSphereColliders;
    dynamic_array<PhysicsKit::ClothSphere> m_CollisionSpheres;
    PhysicsKit::Cloth* m_ClothActor = nullptr;
    PhysicsKit::ClothScene* m_ClothScene = nullptr;
    int32_t m_Mesh = 0;
    uint32_t m_NumParticles = 0;
    uint32_t m_NumVertices = 0;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Indices;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;
    uint8_t* m_SkinnedPositions = nullptr;
    uint8_t* m_SkinnedNormals = nullptr;
    uint32_t m_SkinnedStride = 0;
    float m_BlendWeight = 0.0f;
    float m_BlendTarget = 1.0f;
    float m_BlendTime = kDefaultBlendTime;
    int32_t m_DisableCount = 0;
    bool m_PutToSleep = false;
    bool m_ParametersDirty = false;
    bool m_ResetParticles = true;
    bool m_HasFixedParticles = false;
    Vector3f m_PreviousRootPosition = Vector3f::zero;
    ListNode m_LateUpdateNode;
};
} // namespace Tavix
