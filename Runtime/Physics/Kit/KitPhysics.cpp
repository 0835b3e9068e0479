/*
 * Creates and frees the kit's scenes, materials and actors in memory taken through the
 * foundation's allocator callback. Each creator checks its arguments first, then allocates, then
 * constructs in place, so a rejected call has no memory to give back. CreatePhysics must come
 * first and records its object in s_Physics, which GetPhysics returns and Material::release uses
 * to reach the material list. Scenes and actors are not listed here, so their callers keep the
 * pointers and release them.
 */
#include "Runtime/Physics/Kit/KitPhysics.h"

#include <algorithm>
#include <new>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
Physics* s_Physics = nullptr;
} // namespace

void* KitAllocate(size_t size, const char* typeName)
{
    Foundation* foundation = GetFoundation();
    // Without a foundation the result is null, which the creators treat the same as a failed
    // allocation.
    return foundation != nullptr ? foundation->getAllocatorCallback().allocate(size, typeName, __FILE__, __LINE__) : nullptr;
}

void KitFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    // Kit objects are freed with the foundation's allocator; the solver's hooks keep it past release.
    btAlignedFree(pointer);
}

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale, bool /*trackOutstandingAllocations*/,
                       void* /*profileZoneManager*/)
{
    // A second call answers null rather than the existing object, and this path reports no error.
    if (GetForceCreationFailure() || version != kKitVersion || s_Physics != nullptr)
        return nullptr;
    // Written as a negated test so that a NaN, for which every comparison is false, is rejected
    // too.
    if (!(scale.length > 0.0f && scale.speed > 0.0f && scale.mass > 0.0f))
    {
        KIT_REPORT_INVALID_PARAMETER("CreatePhysics: the tolerances scale must be above 0");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(Physics), "Physics");
    if (memory == nullptr)
        return nullptr;
    s_Physics = new (memory) Physics(foundation, scale);
    return s_Physics;
}

Physics* GetPhysics()
{
    return s_Physics;
}

Physics::Physics(Foundation& foundation, const TolerancesScale& scale)
    : m_Foundation(foundation), m_Scale(scale), m_Materials(MemoryLabel::Physics)
{
}

Physics::~Physics()
{
    while (!m_Materials.empty())
        m_Materials.back()->release();
}

void Physics::release()
{
    if (s_Physics == this)
        s_Physics = nullptr;
    // The object was built with placement new, so its destructor is called by hand before the
    // memory goes back.
    this->~Physics();
    KitFree(this);
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    // Scene's constructor dereferences cpuDispatcher, which isValid requires to be non-null.
    if (!desc.isValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Physics::createScene: the scene description is not valid");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(Scene), "Scene");
    return memory != nullptr ? new (memory) Scene(desc) : nullptr;
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    // Restitution need only be finite here, since its setter clamps the range: 1.5 is accepted and
    // stored as 1.
    if (!(IsFinite(staticFriction) && IsFinite(dynamicFriction) && IsFinite(restitution)) || staticFriction < 0.0f ||
        dynamicFriction < 0.0f)
    {
        KIT_REPORT_INVALID_PARAMETER("Physics::createMaterial: frictions must be finite and not negative");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(Material), "Material");
    if (memory == nullptr)
        return nullptr;
    Material* material = new (memory) Material();
    material->setStaticFriction(staticFriction);
    material->setDynamicFriction(dynamicFriction);
    material->setRestitution(restitution);
    m_Materials.push_back(material);
    return material;
}

uint32_t Physics::getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0;
    // With 5 materials, startIndex 3 and bufferSize 4, this writes 2; a startIndex past the end
    // writes none.
    for (size_t i = startIndex; i < m_Materials.size() && written < bufferSize; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

void Physics::ForgetMaterial(Material& material)
{
    for (size_t i = 0; i < m_Materials.size(); ++i)
    {
        if (m_Materials[i] == &material)
        {
            m_Materials.erase(i, i + 1);
            // createMaterial lists a material once, so the first match is the only one.
            return;
        }
    }
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Physics::createRigidStatic: invalid pose");
        return nullptr;
    }
    // The new actor belongs to no scene until Scene::addActor takes it.
    return KitNew<RigidStatic>("RigidStatic", pose);
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Physics::createRigidDynamic: invalid pose");
        return nullptr;
    }
    return KitNew<RigidDynamic>("RigidDynamic", pose);
}

void Material::setRestitution(float value)
{
    m_Restitution = std::clamp(value, 0.0f, 1.0f);
}

void Material::release()
{
    if (Physics* physics = GetPhysics())
        physics->ForgetMaterial(*this);
    this->~Material();
    KitFree(this);
}
} // namespace PhysicsKit
