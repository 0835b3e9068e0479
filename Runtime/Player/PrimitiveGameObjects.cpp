#include "Runtime/Player/PrimitiveGameObjects.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/GameObjectUtility.h"

// What the primitive code can set up today, and what waits for other subsystems:
// - the mesh filter has no mesh reference yet (its issue adds SetSharedMesh): the built-in mesh is
//   looked up, so a missing resource is reported, but not assigned;
// - colliders carry no fields yet (the physics issue adds sizes, meshes and the capsule height of 2):
//   the cube, plane and quad colliders are reset after the mesh so they will fit it once they can;
// - there is no default material yet (the materials issue adds Material::GetDefaultMaterial): the
//   renderer gets one material slot holding an empty reference.
namespace
{
struct PrimitiveDesc
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
    bool resetCollider;
};

constexpr PrimitiveDesc kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", false},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", false},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", false},
    {"Cube", "BoxCollider", "Cube.fbx", true},
    {"Plane", "MeshCollider", "New-Plane.fbx", true},
    {"Quad", "MeshCollider", "Quad.fbx", true},
};

bool IsPrimitiveType(int32_t type)
{
    return type >= kPrimitiveSphere && type <= kPrimitiveQuad;
}
} // namespace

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

    if (const BuiltinResourceManager* resources = GetBuiltinResourceManager())
        resources->GetResource<Mesh>(desc.meshName);

    if (desc.resetCollider)
    {
        if (Collider* collider = gameObject->GetComponent<Collider>())
        {
            collider->Reset();
            collider->ApplyCreationDefaults();
            collider->OnAfterLoad(0);
        }
    }
    if (Renderer* renderer = gameObject->GetComponent<Renderer>())
    {
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(), 0);
    }
    return gameObject;
}
