#include "Runtime/Player/PrimitiveGameObjects.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/GameObjectUtility.h"

// The mesh filter takes the shape's mesh from the built-in resources (the content builder writes the six meshes
// there); the capsule and cylinder colliders get height 2 through the physics module; the cube, plane and quad
// colliders are reset after the mesh so they fit it; the renderer gets one material slot holding the default
// material ("Standard", or the error shader's material when the project has no such shader).
namespace
{
enum class ColliderSetUp
{
    None,
    CapsuleHeight,
    ResetToMesh,
};

struct PrimitiveDesc
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
    ColliderSetUp setUp;
};

// The capsule collider of the capsule and cylinder meshes.
constexpr float kPrimitiveCapsuleHeight = 2.0f;

constexpr PrimitiveDesc kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", ColliderSetUp::None},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", ColliderSetUp::CapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", ColliderSetUp::CapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", ColliderSetUp::ResetToMesh},
    {"Plane", "MeshCollider", "New-Plane.fbx", ColliderSetUp::ResetToMesh},
    {"Quad", "MeshCollider", "Quad.fbx", ColliderSetUp::ResetToMesh},
};

bool IsPrimitiveType(int32_t type)
{
    return type >= kPrimitiveSphere && type <= kPrimitiveQuad;
}
} // namespace

const char* GetPrimitiveName(int32_t type)
{
    return IsPrimitiveType(type) ? kPrimitives[type].name : nullptr;
}

const char* GetPrimitiveMeshResourceName(int32_t type)
{
    return IsPrimitiveType(type) ? kPrimitives[type].meshName : nullptr;
}

GameObject* CreatePrimitive(int32_t type)
{
    if (!IsPrimitiveType(type))
        return nullptr;
    return CreatePrimitiveGameObject(kPrimitives[type].name, static_cast<PrimitiveType>(type));
}

GameObject* CreatePrimitiveGameObject(const char* name, PrimitiveType type)
{
    if (!IsPrimitiveType(type))
        return nullptr;
    const PrimitiveDesc& desc = kPrimitives[type];
    GameObject* gameObject = CreateGameObject(name, {"MeshFilter", desc.colliderClass, "MeshRenderer"});

    // The filter's mesh is what a mesh collider's reset takes.
    if (const BuiltinResourceManager* resources = GetBuiltinResourceManager())
    {
        Mesh* mesh = resources->GetResource<Mesh>(desc.meshName);
        if (MeshFilter* filter = gameObject->GetComponent<MeshFilter>())
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
    }

    if (desc.setUp == ColliderSetUp::CapsuleHeight)
    {
        PhysicsModule* physics = static_cast<PhysicsModule*>(GetIPhysics());
        if (physics != nullptr)
            physics->SetCapsuleHeight(gameObject->GetComponent<Collider>(), kPrimitiveCapsuleHeight);
    }
    else if (desc.setUp == ColliderSetUp::ResetToMesh)
    {
        if (Collider* collider = gameObject->GetComponent<Collider>())
        {
            collider->Reset();
            collider->ApplyCreationDefaults();
            collider->OnAfterLoad(kAfterLoadFromCopy);
        }
    }
    if (Renderer* renderer = gameObject->GetComponent<Renderer>())
    {
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(Material::GetDefaultMaterial()), 0);
    }
    return gameObject;
}
