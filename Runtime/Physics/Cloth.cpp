/*
 * Simulates a skinned mesh as cloth and writes the result back into the skinned vertices. Create
 * welds the mesh into particles, cooks a fabric from them and adds the kit cloth to the cloth
 * scene. After that, each hand-over passes SetUpSkinnedData the skinned buffers, from which it
 * sets the target pose, constraints and collision spheres. ReadBackParticles later copies the
 * simulated positions into the same buffers, so it relies on the pointers kept by the hand-over.
 * LateUpdateWithDelta feeds in acceleration and moves the blend between skinned and simulated
 * positions. The parameter setters store their values even when no kit cloth exists, and Create
 * ends by applying them all.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/ClothModule.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace Tavix
{
TAVIX_IMPLEMENT_OBJECT(Cloth, 183, .classNamespace = "Tavix")

namespace
{
constexpr TransferMetaFlags kHideInEditor = 1;
constexpr TransferMetaFlags kSolverFrequencyMetaFlags = 0x800000;
constexpr float kMinRootScale = 1.1920929e-7f;
constexpr float kNormalLengthEpsilon = 1e-5f;
// A fixed seed makes the random accelerations follow the same sequence in every run, given the
// same order of draws.
constexpr uint32_t kRandomSeed = 1;
constexpr uint32_t kRandomFractionMask = 0x7FFFFF;
constexpr float kRandomFractionScale = 1.192093e-7f;
// A third for each corner puts a virtual particle at the centre of its triangle.
constexpr float kVirtualParticleWeight = 0.33333334f;
constexpr float kBoundsInflation = 1.0f;

ClothRandom MakeSeededRandom()
{
    ClothRandom random{};
    random.Seed(kRandomSeed);
    return random;
}

ClothRandom s_Random = MakeSeededRandom();

// The stride counts bytes, so this steps through interleaved vertices: stride 24 and index 3 give
// byte 72. Widening to size_t before multiplying keeps large buffers from overflowing 32 bits. It
// serves normals as well as positions.
Vector3f& PositionAt(uint8_t* base, uint32_t stride, uint32_t index)
{
    return *reinterpret_cast<Vector3f*>(base + size_t(stride) * index);
}

// Reduces a per-axis scale to the single factor a sphere radius can take: (1, 2, 3) gives 2. The
// result is exact for uniform scales and an average for others.
float MeanOf(const Vector3f& v)
{
    return (v.x + v.y + v.z) / 3.0f;
}
} // namespace

// --- Random generator ---------------------------------------------------------------------------

float ClothRandom::NextFraction()
{
    return float(Next() & kRandomFractionMask) * kRandomFractionScale;
}

// All cloths draw from this one generator, so the values a cloth receives depend on which other
// cloths updated before it.
ClothRandom& GetClothRandom()
{
    return s_Random;
}

// --- Stored form --------------------------------------------------------------------------------

template <class TransferFunction>
void ClothConstrainCoefficients::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
}

template <class TransferFunction>
void ClothSphereColliderPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// The names and their order define the stored form, so renaming or moving an entry changes how
// existing data is read. Only authored settings are listed; particles, blend state and kit
// pointers are rebuilt at run time.
template <class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    // The two bools before this take less than a full word, so the stream is aligned before the
    // next float. The second pair of bools below needs the same.
    TransferAlign(transfer);
    transfer.Transfer(m_Damping, "m_Damping");
    TransferVector3Value(transfer, m_ExternalAcceleration, "m_ExternalAcceleration");
    TransferVector3Value(transfer, m_RandomAcceleration, "m_RandomAcceleration");
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    TransferAlign(transfer);
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency", kSolverFrequencyMetaFlags);
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", kHideInEditor);
    TransferAlign(transfer);
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

TAVIX_IMPLEMENT_TRANSFER(Cloth)
TAVIX_IMPLEMENT_JSON_TRANSFER(Cloth)

// --- Construction and life cycle ----------------------------------------------------------------

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Coefficients(MemoryLabel::DynamicArray),
      m_CapsuleColliders(MemoryLabel::DynamicArray),
      m_SphereColliders(MemoryLabel::DynamicArray),
      m_UsedSphereColliders(MemoryLabel::DynamicArray),
      m_CollisionSpheres(MemoryLabel::DynamicArray),
      m_VertexToParticle(MemoryLabel::VertexData),
      m_Indices(MemoryLabel::VertexData),
      m_ParticlePositions(MemoryLabel::VertexData),
      m_ParticleNormals(MemoryLabel::VertexData),
      m_LateUpdateNode(this)
{
}

Cloth::~Cloth()
{
    // May run on the deletion thread: the kit objects go under the cloth mutex.
    ReleaseKitCloth();
    m_NumParticles = m_NumVertices = 0;
}

// Safe to call repeatedly, as the pointer is tested and cleared under the lock. The renderer is
// left untouched, which lets the destructor use this method; Cleanup is the one that also detaches
// the renderer.
void Cloth::ReleaseKitCloth()
{
    Mutex::AutoLock lock(GetClothMutex());
    if (m_ClothActor == nullptr)
        return;
    // The fabric has to be fetched while the cloth still exists. The extra reference keeps it
    // alive through the cloth's release, and the last lines then give that reference back.
    PhysicsKit::ClothFabric* fabric = m_ClothActor->getFabric();
    if (fabric != nullptr)
        fabric->acquireReference(); // released after the cloth, as its own object
    m_ClothActor->release();
    m_ClothActor = nullptr;
    if (fabric != nullptr)
        fabric->release();
}

// Zeroing m_NumVertices is what triggers the rebuild: the next SetUpSkinnedData finds a count that
// differs from the mesh and calls Create. The skinned pointers are cleared so that
// ReadBackParticles does nothing in between.
void Cloth::ForgetKitCloth()
{
    ReleaseKitCloth();
    m_ClothScene = nullptr;
    m_NumParticles = m_NumVertices = 0;
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
    m_ResetParticles = true;
}

void Cloth::WillDestroyGameObject()
{
    if (SkinnedMeshRenderer* renderer = GetSkinnedRenderer())
    {
        // The renderer may have been given another cloth in the meantime; that registration must
        // survive, so only our own is removed.
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
    }
    Super::WillDestroyGameObject();
}

void Cloth::Reset()
{
    Super::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0.0f;
    m_ExternalAcceleration = Vector3f::zero;
    m_RandomAcceleration = Vector3f::zero;
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0.0f;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120.0f;
    m_SleepThreshold = 0.1f;
}

void Cloth::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Runs before the cloth may exist, so that loaded values outside their ranges are clamped
    // first. Create applies them again once there is a kit cloth to receive them.
    ApplyParameters();
    GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActiveInHierarchy() || !GetEnabled())
        Cleanup();
    else if (m_ClothActor != nullptr)
        m_ParametersDirty = true;
    else
        Create();
    // Loading restarts the count instead of adding to it, so loading the same object again cannot
    // pile up disables. A disabled component ends at 1, which a later SetEnabled(true) brings back
    // to 0.
    m_DisableCount = 0;
    if (!GetEnabled())
        ChangeDisableCount(true);
}

void Cloth::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
}

// Disabling keeps the kit cloth and puts it to sleep. Enabling restarts the blend at weight 0, so
// the mesh first shows the pure skinned pose and eases into the simulation over kDefaultBlendTime.
// The early return matters because every real change must move the disable count exactly once.
void Cloth::SetEnabled(bool value)
{
    if (value == GetEnabled())
        return;
    Super::SetEnabled(value);
    ChangeDisableCount(!value);
    if (value)
    {
        m_BlendWeight = 0.0f;
        m_BlendTarget = 1.0f;
        m_BlendTime = kDefaultBlendTime;
        m_ResetParticles = true;
        // Returns at once when the cloth survived the disable; it builds one when OnAfterLoad had
        // cleaned up a disabled component.
        Create();
    }
}

void Cloth::ChangeDisableCount(bool increase)
{
    m_DisableCount += increase ? 1 : -1;
    if (m_ClothActor == nullptr)
        return;
    // m_PutToSleep records that the sleep came from here. A cloth that had already fallen asleep
    // by itself leaves the flag false, and so is not woken when the component is enabled again.
    if (m_DisableCount != 0 && !m_ClothActor->isSleeping())
    {
        m_PutToSleep = true;
        m_ClothActor->putToSleep();
    }
    else if (m_PutToSleep)
    {
        m_PutToSleep = false;
        m_ClothActor->wakeUp();
    }
}

void Cloth::RegisterWithUpdateManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, kLateUpdateOrder);
    // While unregistered the cloth may have fallen far behind the skin, so the next hand-over
    // places the particles back on the skinned vertices.
    m_ResetParticles = true;
}

void Cloth::UnregisterFromUpdateManager()
{
    // Without a behaviour manager there is no list owner to ask, so the node unlinks itself.
    if (GetBehaviourManagerPtr() != nullptr)
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    else
        m_LateUpdateNode.Detach();
}

SkinnedMeshRenderer* Cloth::GetSkinnedRenderer() const
{
    GameObject* owner = GetGameObjectPtr();
    return owner != nullptr ? owner->GetComponent<SkinnedMeshRenderer>() : nullptr;
}

Transform* Cloth::GetRootTransform(SkinnedMeshRenderer& renderer) const
{
    return renderer.GetRootBoneTransform();
}

// --- Parameters ---------------------------------------------------------------------------------

namespace
{
// Logs and clamps a value below low or above high (the messages of the range).
float ClampLogged(float value, float low, const char* lowMessage, bool lowInclusive, float high, const char* highMessage)
{
    // A null highMessage means there is no upper bound, and high is then ignored. With the range 0
    // to 1, an input of 1.5 returns 1 and -0.2 returns 0.
    if (lowInclusive ? value < low : value <= low)
    {
        ErrorString(lowMessage);
        return low;
    }
    if (highMessage != nullptr && value > high)
    {
        ErrorString(highMessage);
        return high;
    }
    // NaN fails both comparisons above and would otherwise pass through to the solver, so it is
    // caught separately and replaced by the lower bound.
    if (std::isnan(value))
    {
        ErrorString(lowMessage);
        return low;
    }
    return value;
}

constexpr const char* kAtLeastZero = "value must be greater than or equal to 0";
constexpr const char* kAboveZero = "value must be greater than 0";
constexpr const char* kAtMostOne = "value must be smaller than or equal to 1";
constexpr const char* kAtLeastOne = "value must be greater than or equal to 1";
} // namespace

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampLogged(value, 0.0f, kAtLeastZero, true, 1.0f, kAtMostOne);
    if (m_ClothActor == nullptr)
        return;
    // The current config is read first and only the stiffness replaced, so the phase keeps its
    // other settings.
    PhysicsKit::ClothStretchConfig config = m_ClothActor->getStretchConfig(PhysicsKit::kClothPhaseBending);
    config.stiffness = m_BendingStiffness;
    m_ClothActor->setStretchConfig(PhysicsKit::kClothPhaseBending, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    m_StretchingStiffness = ClampLogged(value, 0.0f, kAboveZero, false, 1.0f, kAtMostOne);
    if (m_ClothActor == nullptr)
        return;
    // Stretching is resisted along two phases of the fabric, and both get the same stiffness.
    // Bending has its own phase and setter.
    for (PhysicsKit::ClothPhaseType type : {PhysicsKit::kClothPhaseVertical, PhysicsKit::kClothPhaseHorizontal})
    {
        PhysicsKit::ClothStretchConfig config = m_ClothActor->getStretchConfig(type);
        config.stiffness = m_StretchingStiffness;
        m_ClothActor->setStretchConfig(type, config);
    }
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampLogged(value, 0.0f, kAtLeastZero, true, 1.0f, kAtMostOne);
    if (m_ClothActor != nullptr)
        m_ClothActor->setDampingCoefficient(Vector3f(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampLogged(value, 0.0f, kAtLeastZero, true, 1.0f, kAtMostOne);
    if (m_ClothActor != nullptr)
        m_ClothActor->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampLogged(value, 0.0f, kAtLeastZero, true, 0.0f, nullptr);
    if (m_ClothActor != nullptr)
        m_ClothActor->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetSolverFrequency(float value)
{
    m_SolverFrequency = ClampLogged(value, 1.0f, kAtLeastOne, true, 0.0f, nullptr);
    if (m_ClothActor != nullptr)
        m_ClothActor->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampLogged(value, 0.0f, kAtLeastZero, true, 0.0f, nullptr);
    if (m_ClothActor != nullptr)
        m_ClothActor->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_ClothActor == nullptr)
        return;
    PhysicsKit::ClothTetherConfig config;
    // Tethers need fixed particles to hang from. A cloth with none gets stiffness 0 even when
    // tethers are switched on, while m_UseTethers still keeps the requested value. Create
    // therefore has to settle m_HasFixedParticles before it applies the parameters.
    config.stiffness = value && m_HasFixedParticles ? 1.0f : 0.0f;
    config.stretchLimit = 1.0f;
    m_ClothActor->setTetherConfig(config);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_ClothActor == nullptr)
        return;
    const Vector3f weights(kVirtualParticleWeight, kVirtualParticleWeight, kVirtualParticleWeight);
    if (!value)
    {
        m_ClothActor->setVirtualParticles(0, nullptr, 1, &weights);
        return;
    }
    const uint32_t triangles = uint32_t(m_Indices.size() / 3);
    dynamic_array<uint32_t> entries(MemoryLabel::TempAlloc);
    // Four entries describe one virtual particle: the three corner particles, then 0 for the
    // single weight triple passed along. Triangle 2 reads indices 6 to 8 and fills entries 8 to
    // 11.
    entries.resize_uninitialized(size_t(triangles) * 4);
    for (uint32_t t = 0; t < triangles; ++t)
    {
        entries[t * 4 + 0] = m_Indices[t * 3 + 0];
        entries[t * 4 + 1] = m_Indices[t * 3 + 1];
        entries[t * 4 + 2] = m_Indices[t * 3 + 2];
        entries[t * 4 + 3] = 0;
    }
    m_ClothActor->setVirtualParticles(triangles, entries.data(), 1, &weights);
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    // Setting the same value every frame must not mark the parameters dirty, as that would wake
    // the cloth each time and keep it from resting. The value itself reaches the kit in
    // LateUpdateWithDelta.
    if (value == m_ExternalAcceleration)
        return;
    m_ExternalAcceleration = value;
    m_ParametersDirty = true;
}

// Passing each stored value through its own setter reuses the clamping there. Repeating the call
// is harmless, since a value already in range comes back unchanged.
void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    // The kit flag switches gravity off, hence the negation.
    if (m_ClothActor != nullptr)
        m_ClothActor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
    SetDamping(m_Damping);
    if (m_ClothActor != nullptr)
        m_ClothActor->setInertiaScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    if (m_ClothActor != nullptr)
        m_ClothActor->setClothFlag(PhysicsKit::kClothSweptContact, m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// --- Creation -----------------------------------------------------------------------------------

void Cloth::Cleanup()
{
    ReleaseKitCloth();
    if (SkinnedMeshRenderer* renderer = GetSkinnedRenderer())
    {
        // Create calls this before registering, and the renderer may by then belong to another
        // cloth, whose link must not be cut.
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
    }
    m_NumParticles = 0;
    m_NumVertices = 0;
}

// Builds everything from the shared mesh, and does nothing if a kit cloth already exists. A
// failure before the particle counts are stored leaves them at 0, so a later hand-over of a
// non-empty mesh tries again. ApplyParameters comes last because the setters need m_ClothActor.
void Cloth::Create()
{
    if (m_ClothActor != nullptr)
        return;
    Cleanup();
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (renderer == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
        return;
    }
    // Registered ahead of the checks below, so the link to the renderer remains when one of them
    // returns early.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetSharedMesh();
    if (mesh == nullptr)
        return;
    Transform* root = GetRootTransform(*renderer);
    if (root == nullptr)
        return;
    if (Magnitude(root->GetLossyScale()) < kMinRootScale)
    {
        WarningStringObject("Cannot initialise Cloth: scale is zero!", GetInstanceID());
        return;
    }
    // Starting from the current position keeps the first late update from seeing a jump of the
    // root as velocity.
    m_PreviousRootPosition = root->GetPosition();
    // Coefficients belong to particles of one particular mesh, so they are dropped when the mesh
    // is replaced. On a first creation after loading no earlier mesh resolves, and the loaded
    // coefficients are kept.
    Mesh* previous = dynamic_cast<Mesh*>(InstanceIDToObject(m_Mesh));
    if (previous != nullptr && (previous != mesh || (m_NumVertices != 0 && m_NumVertices != mesh->GetVertexCount())))
        m_Coefficients.clear_dealloc();
    m_Mesh = mesh->GetInstanceID();

    if (!ExtractCollisionMeshData(*mesh, m_ParticlePositions, m_Indices, m_VertexToParticle))
    {
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
        return;
    }
    const uint32_t particleCount = uint32_t(m_ParticlePositions.size());
    const uint32_t vertexCount = uint32_t(m_VertexToParticle.size());
    // Welding can merge two corners of a triangle, leaving it without area. Such a triangle is
    // overwritten by the last one and the array shrinks by three; i stays put because the moved
    // triangle is still untested. With nine indices and a bad triangle at 3, indices 6 to 8 move
    // to 3 to 5 and the size becomes 6. Triangle order is not preserved.
    for (size_t i = 0; i + 2 < m_Indices.size();)
    {
        const uint16_t a = m_Indices[i], b = m_Indices[i + 1], c = m_Indices[i + 2];
        if (a == b || b == c || a == c)
        {
            const size_t last = m_Indices.size() - 3;
            m_Indices[i] = m_Indices[last];
            m_Indices[i + 1] = m_Indices[last + 1];
            m_Indices[i + 2] = m_Indices[last + 2];
            m_Indices.resize_uninitialized(last);
            continue;
        }
        i += 3;
    }
    ComputeNormals();

    ICloth* module = GetICloth();
    m_ClothScene = module != nullptr ? module->GetClothScene() : nullptr;
    if (m_ClothScene == nullptr)
        return;
    const Vector3f gravity = m_ClothScene->getGravity();
    const Quaternionf q = root->GetRotation();

    // Coefficients are indexed by particle, not by mesh vertex. Particles beyond the stored list
    // get the default FLT_MAX, which leaves them free.
    m_Coefficients.resize_initialized(particleCount, ClothConstrainCoefficients(), true);
    m_HasFixedParticles = false;
    const Matrix4x4f rotationAndScale = root->GetLocalToWorldMatrix();
    // MultiplyVector3 applies rotation and scale but no translation, so the particles stay
    // relative to the root. The root's position reaches the kit through the poses set in
    // SetUpSkinnedData.
    for (Vector3f& p : m_ParticlePositions)
        p = rotationAndScale.MultiplyVector3(p);
    dynamic_array<PhysicsKit::ClothParticle> particles(MemoryLabel::TempAlloc);
    particles.resize_uninitialized(particleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < particleCount; ++i)
    {
        // An inverse weight of 0 pins a particle. Distances of 0, 0.5 and FLT_MAX give weights 0,
        // 1 and 1, and make both anyFree and m_HasFixedParticles true.
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        particles[i] = PhysicsKit::ClothParticle{m_ParticlePositions[i], free ? 1.0f : 0.0f};
        anyFree |= free;
        m_HasFixedParticles |= !free;
    }
    // Stored before the all-fixed exit on purpose: the counts then match the mesh, so
    // SetUpSkinnedData does not call Create again, and log the message again, at every hand-over.
    m_NumParticles = particleCount;
    m_NumVertices = vertexCount;
    if (!anyFree)
    {
        LogMessage("All cloth particles are fixed so the Cloth component is not initialized", 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog,
                   GetInstanceID(), 0, 0);
        return;
    }

    PhysicsKit::ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = particleCount;
    desc.pointStride = sizeof(PhysicsKit::ClothParticle);
    // Positions and inverse weights sit interleaved in one array, so the weights are the same data
    // read from a byte offset with the same stride.
    desc.invMasses = reinterpret_cast<const uint8_t*>(particles.data()) + offsetof(PhysicsKit::ClothParticle, invWeight);
    desc.invMassStride = sizeof(PhysicsKit::ClothParticle);
    desc.triangles = m_Indices.data();
    desc.triangleCount = uint32_t(m_Indices.size() / 3);
    desc.triangleStride = 3 * sizeof(uint16_t);
    desc.flags = PhysicsKit::kClothMesh16BitIndices;
    PhysicsKit::Physics* physics = GetKitPhysics();
    PhysicsKit::ClothFabric* fabric =
        physics != nullptr ? PhysicsKit::CookClothFabric(*physics, desc, RotateVectorByQuat(Conjugate(q), gravity), true) : nullptr;
    // A null physics also ends up here as a null fabric, before the pointer is dereferenced below.
    if (fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create the cloth fabric", GetInstanceID());
        return;
    }
    m_ClothActor = PhysicsKit::CreateCloth(*physics, PhysicsKit::Pose(), *fabric, particles.data(), 0);
    fabric->release(); // the cloth holds its own reference
    if (m_ClothActor == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create the cloth", GetInstanceID());
        return;
    }
    SetupColliders();
    m_ClothActor->userData = this;
    m_ClothScene->addActor(*m_ClothActor);
    // Pointers from an earlier hand-over may refer to buffers of another mesh. Clearing them makes
    // ReadBackParticles wait for the next hand-over.
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
    m_SkinnedStride = 0;
    UpdateBoundsFromKit();
    ApplyParameters();
}

// Sums the face normals at each particle and then normalises. The cross product is twice the
// triangle's area in length, so larger faces count for more: legs of 1 and 1 add length 1, legs of
// 2 and 2 add length 4.
void Cloth::ComputeNormals()
{
    m_ParticleNormals.resize_initialized(m_ParticlePositions.size(), Vector3f::zero);
    // The method runs again at every read-back with an unchanged size, so the old normals must be
    // cleared before summing.
    std::fill(m_ParticleNormals.begin(), m_ParticleNormals.end(), Vector3f::zero);
    const size_t count = m_ParticlePositions.size();
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
    {
        const uint16_t i0 = m_Indices[t], i1 = m_Indices[t + 1], i2 = m_Indices[t + 2];
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        const Vector3f& p0 = m_ParticlePositions[i0];
        const Vector3f n = Cross(m_ParticlePositions[i1] - p0, m_ParticlePositions[i2] - p0);
        m_ParticleNormals[i0] += n;
        m_ParticleNormals[i1] += n;
        m_ParticleNormals[i2] += n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        // A particle without usable triangles, or whose faces cancel out, gets a zero normal
        // instead of a division by almost nothing.
        const float length = Magnitude(n);
        n = length > kNormalLengthEpsilon ? n / length : Vector3f::zero;
    }
}

void Cloth::UpdateBoundsFromKit()
{
    if (m_ClothActor == nullptr)
        return;
    Vector3f min, max;
    m_ClothActor->getWorldBounds(kBoundsInflation, min, max);
    // Corners (-1, 0, -1) and (1, 2, 1) give centre (0, 1, 0) and half-sizes (1, 1, 1).
    m_BoundsCenter = (min + max) * 0.5f;
    m_BoundsExtents = (max - min) * 0.5f;
}

// --- Colliders ----------------------------------------------------------------------------------

void Cloth::SetupColliders()
{
    if (m_ClothActor == nullptr)
        return;
    m_UsedSphereColliders.clear();
    m_UsedSphereColliders.reserve(m_CapsuleColliders.size() * 2 + m_SphereColliders.size());
    struct CapsuleIndices
    {
        uint32_t first, second;
    };
    dynamic_array<CapsuleIndices> capsules(MemoryLabel::TempAlloc);
    // The sphere's index in the used list, appended on first sight; -1 when it does not resolve.
    const auto indexOf = [this](const PPtr<SphereCollider>& sphere) -> int32_t {
        if (static_cast<SphereCollider*>(sphere) == nullptr)
            return -1;
        const int32_t id = sphere.GetInstanceID();
        const int32_t* found = std::find(m_UsedSphereColliders.begin(), m_UsedSphereColliders.end(), id);
        if (found != m_UsedSphereColliders.end())
            return int32_t(found - m_UsedSphereColliders.begin());
        m_UsedSphereColliders.push_back(id);
        return int32_t(m_UsedSphereColliders.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const int32_t first = indexOf(pair.first);
        const int32_t second = indexOf(pair.second);
        // A pair with one unresolved side, or the same sphere on both sides, adds no capsule;
        // whatever sphere did resolve still collides on its own.
        if (first >= 0 && second >= 0 && pair.first.GetInstanceID() != pair.second.GetInstanceID())
            capsules.push_back(CapsuleIndices{uint32_t(first), uint32_t(second)});
    }
    uint32_t base = uint32_t(m_UsedSphereColliders.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
    {
        // Unresolved capsule colliders must be skipped here exactly as in UpdateCollisionSpheres,
        // or every later index pair would be off by two.
        if (static_cast<CapsuleCollider*>(capsule) == nullptr)
            continue;
        capsules.push_back(CapsuleIndices{base, base + 1});
        base += 2;
    }
    UpdateCollisionSpheres();
    // The old capsules index the old sphere list, so they go before the list is replaced.
    m_ClothActor->removeCollisionCapsules();
    m_ClothActor->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
    for (const CapsuleIndices& capsule : capsules)
        m_ClothActor->addCollisionCapsule(capsule.first, capsule.second);
}

void Cloth::UpdateCollisionSpheres()
{
    m_CollisionSpheres.clear();
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    Transform* root = renderer != nullptr ? GetRootTransform(*renderer) : nullptr;
    // Colliders are brought into the root's frame without its scale, so lengths stay in world
    // units and the scaled radii can be used unchanged.
    const Matrix4x4f w = root != nullptr ? root->GetWorldToLocalMatrixWithoutScale() : Matrix4x4f::identity;
    for (int32_t id : m_UsedSphereColliders)
    {
        SphereCollider* sphere = dynamic_cast<SphereCollider*>(InstanceIDToObject(id));
        if (sphere == nullptr)
            continue;
        m_CollisionSpheres.push_back(PhysicsKit::ClothSphere{w.MultiplyPoint3(sphere->GetWorldCenter()), sphere->GetScaledRadius()});
    }
    for (const PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = reference;
        if (capsule == nullptr)
            continue;
        const PhysicsKit::Pose pose = capsule->GetWorldPose();
        const Vector3f centre = w.MultiplyPoint3(pose.p);
        // The capsule runs along its local x axis. With dimensions (0.5, 2), centre (0, 1, 0) and
        // no rotation, the end spheres sit at (1, 1, 0) and (-1, 1, 0) with radius 0.5.
        const Vector3f axis = w.MultiplyVector3(RotateVectorByQuat(pose.q, Vector3f(1.0f, 0.0f, 0.0f)));
        const Vector2f dimensions = capsule->GetScaledDimensions();
        const Vector3f half = axis * (dimensions.y * 0.5f);
        m_CollisionSpheres.push_back(PhysicsKit::ClothSphere{centre + half, dimensions.x});
        m_CollisionSpheres.push_back(PhysicsKit::ClothSphere{centre - half, dimensions.x});
    }
}

// --- Hand-over and read-back --------------------------------------------------------------------

void Cloth::SetUpSkinnedData(void* positions, void* normals, uint32_t stride)
{
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (renderer == nullptr || positions == nullptr)
        return;
    Mesh* mesh = renderer->GetSharedMesh();
    if (mesh == nullptr)
        return;
    if (mesh->GetInstanceID() != m_Mesh || mesh->GetVertexCount() != m_NumVertices)
    {
        // A new mesh: the old particles would read past the new buffer, so the cloth is made anew.
        if (m_ClothActor != nullptr)
            Cleanup();
        Create();
    }
    // Create can leave no kit cloth, for instance when every particle is fixed; the skinned
    // vertices then stay as they are.
    if (m_ClothActor == nullptr || mesh->GetVertexCount() != m_NumVertices || m_VertexToParticle.size() != m_NumVertices)
        return;
    Transform* root = GetRootTransform(*renderer);
    if (root == nullptr)
        return;
    uint8_t* base = static_cast<uint8_t*>(positions);
    const PhysicsKit::Pose pose(root->GetPosition(), root->GetRotation());
    m_ClothActor->setTargetPose(pose);

    // Outside play the particles are put back on the skin at every hand-over, so the cloth follows
    // the skinned pose.
    if (m_ResetParticles || !GetGlobalPlayStateFlag())
    {
        m_ResetParticles = false;
        if (PhysicsKit::ClothParticleData* data = m_ClothActor->lockParticleData())
        {
            dynamic_array<PhysicsKit::ClothParticle> copy(MemoryLabel::TempAlloc);
            // The particles are copied so that the lock is released before setParticles is called.
            // Only positions change in the copy, which keeps the inverse weights and with them the
            // pinned particles.
            copy.assign(data->particles, data->particles + m_NumParticles);
            data->unlock();
            for (uint32_t i = 0; i < m_NumVertices; ++i)
                copy[m_VertexToParticle[i]].pos = PositionAt(base, stride, i);
            m_ClothActor->setParticles(copy.data(), copy.data());
            // The target pose alone would have the cloth travel to the new place; setting the
            // global pose and clearing interpolation makes it jump there along with the particles.
            m_ClothActor->setGlobalPose(pose);
            m_ClothActor->clearInterpolation();
        }
    }

    const float s = MeanOf(root->GetLossyScale());
    dynamic_array<PhysicsKit::ClothSphere> constraints(MemoryLabel::TempAlloc);
    constraints.resize_initialized(m_NumParticles, PhysicsKit::ClothSphere{});
    bool anyConstrained = false;
    for (uint32_t i = 0; i < m_NumVertices; ++i)
    {
        const uint16_t k = m_VertexToParticle[i];
        const float distance = m_Coefficients[k].maxDistance;
        constraints[k].pos = PositionAt(base, stride, i);
        // Limits are authored in mesh units and scaled to the root: 0.5 under a mean scale of 2
        // gives radius 1. FLT_MAX is passed on unscaled, since multiplying it could overflow to
        // infinity.
        constraints[k].radius = distance < FLT_MAX ? distance * s : distance;
        anyConstrained |= distance < FLT_MAX;
    }
    // During a blend the constraints are sent even when no particle is limited, because
    // ReadBackParticles takes the skinned positions from them. Once the weight is 1 and nothing is
    // limited, they are removed.
    if (anyConstrained || m_BlendWeight != 1.0f)
        m_ClothActor->setMotionConstraints(constraints.data());
    else if (m_ClothActor->getNbMotionConstraints() != 0)
        m_ClothActor->setMotionConstraints(nullptr);

    bool anySeparated = false;
    if (normals != nullptr)
    {
        uint8_t* normalBase = static_cast<uint8_t*>(normals);
        const float g = Magnitude(mesh->GetLocalAABB().m_Extent);
        for (uint32_t i = 0; i < m_NumVertices; ++i)
        {
            const uint16_t k = m_VertexToParticle[i];
            // The mesh's half-size caps the limit, which keeps it finite for unlimited particles.
            // With a half-size of 1, maxDistance 0.2 and collisionSphereDistance 0.1, limit is 0.4
            // and d is 0.5. The default collisionSphereDistance leaves d at FLT_MAX, which does
            // not count as separated.
            const float limit = std::min(g, 2.0f * m_Coefficients[k].maxDistance);
            const float d = m_Coefficients[k].collisionSphereDistance + limit;
            constraints[k].pos -= PositionAt(normalBase, stride, i) * d;
            constraints[k].radius = d < FLT_MAX ? s * limit : limit;
            anySeparated |= d < FLT_MAX;
        }
    }
    if (anySeparated)
        m_ClothActor->setSeparationConstraints(constraints.data());
    else if (m_ClothActor->getNbSeparationConstraints() != 0)
        m_ClothActor->setSeparationConstraints(nullptr);

    m_SkinnedPositions = base;
    m_SkinnedNormals = static_cast<uint8_t*>(normals);
    m_SkinnedStride = stride;
    const size_t spheresBefore = m_CollisionSpheres.size();
    UpdateCollisionSpheres();
    if (m_CollisionSpheres.size() != spheresBefore)
        SetupColliders(); // a listed collider stopped (or started) resolving: capsules follow the new list
    else if (!m_CollisionSpheres.empty())
        m_ClothActor->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
}

void Cloth::ReadBackParticles()
{
    if (m_SkinnedPositions == nullptr || m_ClothActor == nullptr || !GetEnabled())
        return;
    PhysicsKit::ClothParticleData* data = m_ClothActor->lockParticleData();
    if (data == nullptr)
        return;
    dynamic_array<PhysicsKit::ClothSphere> constraints(MemoryLabel::TempAlloc);
    // The motion constraint centres are the skinned positions of this frame, so they serve as the
    // other end of the blend. At weight 0.25 a vertex is a quarter simulated and three quarters
    // skinned.
    const bool blend = m_BlendWeight != 1.0f && m_ClothActor->getNbMotionConstraints() != 0;
    if (blend)
    {
        constraints.resize_uninitialized(m_ClothActor->getNbMotionConstraints());
        m_ClothActor->getMotionConstraints(constraints.data());
    }
    // Vertices welded together read the same particle and so receive identical positions, which
    // keeps seams closed.
    const uint32_t vertices = std::min<uint32_t>(m_NumVertices, uint32_t(m_VertexToParticle.size()));
    for (uint32_t i = 0; i < vertices; ++i)
    {
        const uint16_t k = m_VertexToParticle[i];
        Vector3f p = data->particles[k].pos;
        if (blend && k < constraints.size())
            p = p * m_BlendWeight + constraints[k].pos * (1.0f - m_BlendWeight);
        m_ParticlePositions[k] = p;
        PositionAt(m_SkinnedPositions, m_SkinnedStride, i) = p;
    }
    if (m_SkinnedNormals != nullptr)
    {
        // Needs the loop above to be finished, as it works on m_ParticlePositions; the normals
        // therefore match the blended shape, not the raw simulation.
        ComputeNormals();
        for (uint32_t i = 0; i < vertices; ++i)
            PositionAt(m_SkinnedNormals, m_SkinnedStride, i) = m_ParticleNormals[m_VertexToParticle[i]];
    }
    data->unlock();
    UpdateBoundsFromKit();
}

// --- Late update --------------------------------------------------------------------------------

void Cloth::LateUpdate()
{
    TimeManager* time = GetTimeManager();
    // Without a time manager both values are 0, so the blend stands still and the root's motion
    // adds no acceleration.
    LateUpdateWithDelta(time != nullptr ? time->GetDeltaTime() : 0.0f, time != nullptr ? time->GetInvDeltaTime() : 0.0f);
}

void Cloth::LateUpdateWithDelta(float dt, float inverseDt)
{
    if (m_ClothActor != nullptr)
    {
        Vector3f a = m_ExternalAcceleration;
        ClothRandom& random = GetClothRandom();
        // Maps a fraction to a signed factor: 0 gives +1, 0.25 gives +0.5 and 0.5 gives 0. The
        // three draws happen even when the random acceleration is zero, so the shared sequence
        // advances equally for every simulated cloth.
        a.x += m_RandomAcceleration.x * (1.0f - 2.0f * random.NextFraction());
        a.y += m_RandomAcceleration.y * (1.0f - 2.0f * random.NextFraction());
        a.z += m_RandomAcceleration.z * (1.0f - 2.0f * random.NextFraction());
        SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
        Transform* root = renderer != nullptr ? GetRootTransform(*renderer) : nullptr;
        const Vector3f p = root != nullptr ? root->GetPosition() : m_PreviousRootPosition;
        if (m_HasFixedParticles)
        {
            // The difference is taken backwards, so the push opposes the root's motion, and it
            // grows with the square of the speed. A root moving at +2 along x gives v = -2, then
            // -4, and -2 after the default scale of 0.5.
            const Vector3f v = (m_PreviousRootPosition - p) * inverseDt;
            if (IsFinite(v))
                a += v * Magnitude(v) * m_WorldVelocityScale;
        }
        // Updated even without fixed particles, so that the next velocity covers one frame only.
        m_PreviousRootPosition = p;
        if (IsFinite(a))
            m_ClothActor->setExternalAcceleration(a);
    }
    if (m_BlendWeight != m_BlendTarget)
    {
        // A blend time of 0 jumps straight to the target and avoids the division. Otherwise 0.02 s
        // with a blend time of 0.1 moves the weight by 0.2. Clamping to the target makes the
        // weight land on it exactly, which the comparisons with 1.0f elsewhere depend on.
        if (m_BlendTime == 0.0f)
            m_BlendWeight = m_BlendTarget;
        else if (m_BlendWeight < m_BlendTarget)
            m_BlendWeight = std::min(m_BlendTarget, m_BlendWeight + dt / m_BlendTime);
        else
            m_BlendWeight = std::max(m_BlendTarget, m_BlendWeight - dt / m_BlendTime);
    }
    // A cloth put to sleep by a disable must not be woken by a parameter change. The flag is
    // cleared regardless, because enabling wakes such a cloth through ChangeDisableCount.
    if (m_ClothActor != nullptr && m_ParametersDirty && !m_PutToSleep)
        m_ClothActor->wakeUp();
    m_ParametersDirty = false;
}
} // namespace Tavix
