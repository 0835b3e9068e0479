/*
 * Checks that box, sphere and capsule colliders keep their physics-kit shape in step with the
 * component, its transform and its game object. A typical test makes a collider through the
 * fixture, changes it by a setter or the transform, then reads geometry, flags, filter data or
 * pose back from the kit shape at once. The simulation is not stepped here, so a change has to
 * reach the kit during the call that makes it. Serialization tests use loose objects from
 * NewObject instead, which the test itself must destroy. A collider has no shape while it is
 * disabled or its game object is inactive, so shape pointers have to be fetched again after such a
 * change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

using ColliderTest = PhysicsTest;
using PhysicsKit::Geometry;

namespace
{
// Falls back to a default Geometry when there is no shape, so a lost shape ends in a failed
// comparison and not in a null dereference.
Geometry ShapeGeometry(const Collider& collider)
{
    return collider.GetShape() != nullptr ? collider.GetShape()->getGeometry() : Geometry();
}

void SetScale(Collider& collider, const Vector3f& scale)
{
    collider.GetGameObjectPtr()->FindTransform()->SetLocalScaleNotify(scale);
}
} // namespace

// Expected half extents are |size × scale| / 2 per axis: (2, 4, 6) under (1, 0.5, 2) gives (1, 1,
// 6). A negative size counts by its magnitude, while zero, NaN and infinity all end at the same
// tiny positive extent, so the kit never receives a degenerate box.
TEST_F(ColliderTest, BoxHalfExtentsFollowSizeAndScale)
{
    struct Case
    {
        Vector3f size;
        Vector3f scale;
        Vector3f half;
    };
    const Case cases[] = {
        {Vector3f(2, 4, 6), Vector3f(1, 0.5f, 2), Vector3f(1, 1, 6)},
        {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f)},
        {Vector3f(0, 1, 1), Vector3f(1, 1, 1), Vector3f(1.1920929e-7f, 0.5f, 0.5f)},
        {Vector3f(NAN, INFINITY, 1), Vector3f(1, 1, 1), Vector3f(1.1920929e-7f, 1.1920929e-7f, 0.5f)},
    };
    BoxCollider* box = Make<BoxCollider>("Box");
    // One box serves all the cases, so each pass sets both scale and size before reading anything;
    // otherwise values of the previous case would leak in.
    for (const Case& c : cases)
    {
        SetScale(*box, c.scale);
        box->SetSize(c.size);
        EXPECT_EQ(ShapeGeometry(*box).halfExtents, c.half);
        EXPECT_EQ(box->GetGlobalExtents(), c.half);
    }
}

TEST_F(ColliderTest, SphereAndCapsuleSizes)
{
    SphereCollider* sphere = Make<SphereCollider>("Sphere");
    // A sphere cannot be stretched, so the axis with the largest magnitude decides: 0.5 × |-3| =
    // 1.5.
    SetScale(*sphere, Vector3f(1, -3, 2));
    EXPECT_FLOAT_EQ(ShapeGeometry(*sphere).radius, 1.5f);

    CapsuleCollider* capsule = Make<CapsuleCollider>("Capsule");
    EXPECT_FLOAT_EQ(ShapeGeometry(*capsule).radius, 0.5f);
    // The default capsule has no straight part between its caps; the half height is then held just
    // above zero.
    EXPECT_FLOAT_EQ(ShapeGeometry(*capsule).halfHeight, 5e-6f);
    // This is a turn of -90 degrees about Z, which lays the X axis along -Y; the sign does not
    // matter for a symmetric capsule.
    EXPECT_EQ(capsule->GetAxisRotation(), Quaternionf(0, 0, -0.70710677f, 0.70710677f));

    // With direction 0 the height follows the X scale and the radius the larger of Y and Z: 4 × 2
    // = 8 and 0.5 × 3 = 1.5. Taking both caps off leaves a straight part of 8 - 2 × 1.5 = 5, so
    // the kit's half height is 2.5.
    ReadJsonInto(*capsule, R"({"m_Height": 4, "m_Direction": 0})");
    SetScale(*capsule, Vector3f(2, 3, 1));
    capsule->OnAfterLoad(0);
    const Vector2f dimensions = capsule->GetScaledDimensions();
    EXPECT_FLOAT_EQ(dimensions.x, 1.5f);
    EXPECT_FLOAT_EQ(dimensions.y, 5.0f);
    EXPECT_FLOAT_EQ(ShapeGeometry(*capsule).halfHeight, 2.5f);
    EXPECT_FLOAT_EQ(ShapeGeometry(*capsule).radius, 1.5f);
}

// Reading a version-1 box: "m_Extents" holds half sizes.
TEST_F(ColliderTest, BoxVersionOneExtentsBecomeTheSize)
{
    const TypeTree tree = MakeStoredTree({
        {0, "BoxCollider", "Base", -1, 0, false, 1},
        {1, "Vector3f", "m_Extents", 12},
        {2, "float", "x", 4},
        {2, "float", "y", 4},
        {2, "float", "z", 4},
    });
    StoredBytes stored;
    // Three floats in tree order fill the 12 bytes declared for m_Extents; half sizes (1, 2, 3)
    // must come out doubled as (2, 4, 6).
    stored.Add<float>(1).Add<float>(2).Add<float>(3);
    BoxCollider* read = NewObject<BoxCollider>();
    EXPECT_TRUE(ReadConvertedInto(*read, tree, stored.Bytes()));
    EXPECT_EQ(read->GetSize(), Vector3f(2, 4, 6));
    DestroyAndFreeObject(read);
}

// Loose colliders (no owner: the owner link is the component's, not ours).
TEST_F(ColliderTest, StoredFormsRoundTripThroughEveryBackend)
{
    BoxCollider* box = NewObject<BoxCollider>();
    box->SetSize(Vector3f(1, 2, 3));
    box->SetCenter(Vector3f(0, 1, 0));
    box->SetIsTrigger(true);
    box->SetMaterial(PPtr<PhysicMaterial>(1234));
    ExpectRoundTripsThroughEveryBackend(*box);
    const TypeTree tree = TypeTreeOf(*box);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    // Masking first lets other flag bits vary; for 0x101 both bits have to be set.
    EXPECT_EQ(tree.Root().FindChild("m_Size").GetNode().m_MetaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().FindChild("m_Enabled").GetNode().m_MetaFlags & 0x101u, 0x101u);
    EXPECT_FALSE(tree.Root().FindChild("m_Material").IsNull());

    SphereCollider* sphere = NewObject<SphereCollider>();
    sphere->SetRadius(2.0f);
    ExpectRoundTripsThroughEveryBackend(*sphere);
    CapsuleCollider* capsule = NewObject<CapsuleCollider>();
    capsule->SetHeight(3.0f);
    ExpectRoundTripsThroughEveryBackend(*capsule);
    DestroyAndFreeObject(box);
    DestroyAndFreeObject(sphere);
    DestroyAndFreeObject(capsule);
}

// Word0 layer and report bits, words 1 and 3 the collider's address, word2 the actor kind; a layer change
// rewrites the layer byte of both records only.
TEST_F(ColliderTest, FilterDataCarryLayerAndCollider)
{
    BoxCollider* box = Make<BoxCollider>("Box");
    GameObject* gameObject = box->GetGameObjectPtr();
    // Set once the shape exists, so the layer read below comes from the update and not from shape
    // creation.
    gameObject->SetLayer(5);
    const PhysicsKit::FilterData simulation = box->GetShape()->getSimulationFilterData();
    const PhysicsKit::FilterData query = box->GetShape()->getQueryFilterData();
    EXPECT_EQ(simulation.word0 & 0xFFu, 5u);
    // Compares the whole word, so the report bits have to agree as well as the layer byte.
    EXPECT_EQ(query.word0, simulation.word0);
    EXPECT_EQ(simulation.word2, 1u);
    EXPECT_EQ(query.word2, 0u);
    EXPECT_EQ(Collider::FromFilterData(query), box);
    EXPECT_EQ(Collider::FromFilterData(simulation), box);
    EXPECT_EQ(box->GetShape()->userData, box);
    // Without a body the actor carries no back pointer; the collider is reachable through the
    // shape or its filter data.
    EXPECT_EQ(box->GetShape()->getActor()->userData, nullptr);
}

TEST_F(ColliderTest, TriggerFlagsAndEnabling)
{
    BoxCollider* box = Make<BoxCollider>("Box");
    EXPECT_EQ(box->GetShape()->getFlags(), PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization);
    box->SetIsTrigger(true);
    // Trigger replaces the simulation flag and is not added to it; scene queries and visualization
    // stay on.
    EXPECT_EQ(box->GetShape()->getFlags(), PhysicsKit::kShapeTrigger | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization);
    box->SetIsTrigger(false);
    EXPECT_EQ(box->GetShape()->getFlags() & PhysicsKit::kShapeTrigger, 0);

    // Counted while the box is enabled, so the drop by one shows that disabling removes the static
    // actor along with the shape.
    const uint32_t actors = GetKitScene()->getNbActors(PhysicsKit::kActorRigidStatic);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(GetKitScene()->getNbActors(PhysicsKit::kActorRigidStatic), actors - 1);
    box->SetEnabled(true);
    PhysicsKit::Shape* shape = box->GetShape();
    ASSERT_NE(shape, nullptr);
    // Enabling an enabled collider must change nothing: the same shape pointer stays valid.
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), shape);

    box->GetGameObjectPtr()->SetActive(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    box->GetGameObjectPtr()->SetActive(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(ColliderTest, PosesAndBoundsFollowTheTransform)
{
    BoxCollider* box = Make<BoxCollider>("Box", Vector3f(1, 2, 3));
    // The center offset goes into the actor's pose: (1, 2, 3) + (0, 1, 0) = (1, 3, 3), and after
    // the move (5, 0, 0) + (0, 1, 0) = (5, 1, 0).
    box->SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(box->GetShape()->getActor()->getGlobalPose().p, Vector3f(1, 3, 3));
    box->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(box->GetShape()->getActor()->getGlobalPose().p, Vector3f(5, 1, 0));
    const AABB bounds = box->GetBounds();
    EXPECT_EQ(bounds.m_Center, Vector3f(5, 1, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));

    CapsuleCollider* capsule = Make<CapsuleCollider>("Capsule");
    capsule->SetHeight(4.0f);
    const AABB capsuleBounds = capsule->GetBounds();
    // The height includes the caps, so 4 gives an extent of 2 along Y, with the radius of 0.5
    // across.
    EXPECT_NEAR(capsuleBounds.m_Extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(capsuleBounds.m_Extent.x, 0.5f, 1e-5f);
}

// A static collider whose world pose is not finite keeps its old pose and reports it.
TEST_F(ColliderTest, NonFiniteStaticPoseIsRefused)
{
    BoxCollider* box = Make<BoxCollider>("Lost", Vector3f(1, 0, 0));
    // Capturing starts before the bad center is set, since the error is logged during that call.
    LogCapture log;
    box->SetCenter(Vector3f(INFINITY, 0, 0));
    EXPECT_EQ(box->GetShape()->getActor()->getGlobalPose().p, Vector3f(1, 0, 0));
    EXPECT_EQ(log.CountContaining("Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                                  "Collider. Scene hierarchy path \"Lost\"",
                                  kLogTypeError),
              1u);
}

TEST_F(ColliderTest, CreationDefaultsWithoutRendererBounds)
{
    BoxCollider* box = Make<BoxCollider>("Box");
    // Moved away from the default first, so the reset to one is visible; the capsule's height of 7
    // serves the same end.
    box->SetSize(Vector3f(3, 3, 3));
    box->ApplyCreationDefaults();
    EXPECT_EQ(box->GetSize(), Vector3f::one);
    EXPECT_FALSE(box->IsStaticBatchingWarningPending());
    CapsuleCollider* capsule = Make<CapsuleCollider>("Capsule");
    capsule->SetHeight(7.0f);
    capsule->ApplyCreationDefaults();
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
}

TEST_F(ColliderTest, DescribeAndListColliders)
{
    PhysicsModule module;
    CapsuleCollider* capsule = Make<CapsuleCollider>("Capsule");
    ReadJsonInto(*capsule, R"({"m_Height": 4, "m_Direction": 2})");
    ColliderShapeDescription description;
    ASSERT_TRUE(module.DescribeColliderShape(capsule, description));
    EXPECT_EQ(description.kind, ColliderShapeDescription::kCapsule);
    // The described rotation takes Y onto the capsule's own axis, which is Z for direction 2.
    const Vector3f axis = RotateVectorByQuat(description.rotation, Vector3f(0, 1, 0));
    EXPECT_NEAR(axis.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(description.size.y, 4.0f);
    EXPECT_FALSE(module.DescribeColliderShape(nullptr, description));

    GameObject* root = capsule->GetGameObjectPtr();
    BoxCollider* first = Make<BoxCollider>("First");
    BoxCollider* disabled = Make<BoxCollider>("Disabled");
    BoxCollider* last = Make<BoxCollider>("Last");
    for (BoxCollider* child : {first, disabled, last})
        child->GetGameObjectPtr()->FindTransform()->SetParent(root->FindTransform());
    // Disabled only after parenting, so it is still a child in the hierarchy but must be missing
    // from the list: the root's capsule, first and last make three.
    disabled->SetEnabled(false);
    dynamic_array<Collider*> colliders(MemoryLabel::TempAlloc);
    module.GetColliders(*root, false, false, colliders);
    ASSERT_EQ(colliders.size(), 3u);
    EXPECT_EQ(colliders[2], last); // the last took the removed one's place
    EXPECT_EQ(colliders[1], first);
    // Deactivating the root also makes its children inactive, so nothing is listed even with the
    // last flag set to true.
    root->SetActive(false);
    // Emptied so that the check below sees only what the second call adds.
    colliders.clear();
    module.GetColliders(*root, false, true, colliders);
    EXPECT_TRUE(colliders.empty());
    root->SetActive(true);
}
