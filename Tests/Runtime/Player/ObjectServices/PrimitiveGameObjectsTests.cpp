/*
 * Tests the creation of the six primitive game objects: their names, component order, default
 * material and collider sizes, and the refusal of unknown type values. The tests destroy each
 * primitive they create. The collider test also publishes a physics module for its own duration,
 * because the capsule height is set through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/PrimitiveGameObjects.h"

namespace
{
// Lists the class names in component index order, so comparing the result checks the order as well
// as the set.
std::vector<std::string> ClassNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::GetTypeName(gameObject.GetComponentPtrAtIndex(i)));
    return names;
}

// Counts the game objects that exist at the moment, to show whether a call left one behind.
size_t LiveGameObjects()
{
    dynamic_array<Object*> objects(MemoryLabel::Test);
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, false);
    return objects.size();
}
} // namespace

TEST(PrimitiveGameObjects, EachTypeHasItsNameColliderAndComponentOrder)
{
    // Colliders do not map one to one to shapes: the cylinder shares the capsule collider, and
    // plane and quad both use a mesh collider.
    const struct
    {
        int32_t type;
        const char* name;
        const char* collider;
    } cases[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider"},   {kPrimitiveCapsule, "Capsule", "CapsuleCollider"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider"}, {kPrimitiveCube, "Cube", "BoxCollider"},
        {kPrimitivePlane, "Plane", "MeshCollider"},       {kPrimitiveQuad, "Quad", "MeshCollider"},
    };
    for (const auto& entry : cases)
    {
        // Adds the primitive's name to any failure inside the loop, which otherwise would not say
        // which case it was.
        SCOPED_TRACE(entry.name);
        GameObject* primitive = CreatePrimitive(entry.type);
        ASSERT_NE(primitive, nullptr);
        EXPECT_STREQ(primitive->GetName(), entry.name);
        EXPECT_TRUE(primitive->IsActiveInHierarchy());
        // The whole list must match: the collider sits between the mesh filter and the renderer,
        // and an extra component would fail too.
        EXPECT_EQ(ClassNames(*primitive),
                  (std::vector<std::string>{"Transform", "MeshFilter", entry.collider, "MeshRenderer"}));
        // Asking for the base class Renderer finds the MeshRenderer.
        const Renderer* renderer = primitive->GetComponent<Renderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetMaterialCount(), 1);
        // The default material (the error shader's here: the test project lists no "Standard").
        const Material* material = Material::GetDefaultMaterial();
        ASSERT_NE(material, nullptr);
        // The renderer must refer to the shared default material itself, not to a copy, which
        // would have another instance ID.
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), material->GetInstanceID());
        // The answer 1 confirms that the primitive was destroyed before the next case starts.
        EXPECT_EQ(DestroyObjectChecked(primitive, false), 1);
    }
}

// The capsule and the cylinder carry capsule colliders of height 2 (set through the physics module); the
// cube's box fits the unit cube.
TEST(PrimitiveGameObjects, CollidersFitTheirMeshes)
{
    PhysicsModule module; // published as the engine's module registration does
    // The module is a local, so the global pointer to it is cleared at the end of the test, before
    // the module goes out of scope.
    SetIPhysics(&module);
    for (int32_t type : {kPrimitiveCapsule, kPrimitiveCylinder})
    {
        GameObject* primitive = CreatePrimitive(type);
        const CapsuleCollider* capsule = primitive->GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(capsule->GetHeight(), 2.0f);
        EXPECT_EQ(capsule->GetRadius(), 0.5f);
        EXPECT_EQ(DestroyObjectChecked(primitive, false), 1);
    }
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    // A size of one on each axis around a zero center spans -0.5 to 0.5.
    EXPECT_EQ(cube->GetComponent<BoxCollider>()->GetSize(), Vector3f::one);
    EXPECT_EQ(cube->GetComponent<BoxCollider>()->GetCenter(), Vector3f::zero);
    EXPECT_EQ(DestroyObjectChecked(cube, false), 1);
    SetIPhysics(nullptr);
}

TEST(PrimitiveGameObjects, ValuesOutsideTheTypesCreateNothing)
{
    // A null result alone would not show a game object that was created and then abandoned; the
    // unchanged count does.
    const size_t before = LiveGameObjects();
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(LiveGameObjects(), before);
}
