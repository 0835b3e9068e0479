/*
 * Checks scene queries against small collider layouts with known answers: closest-hit, yes/no and
 * all-hits rays, box overlaps and swept particles. Queries go through m_Manager or the KitRaycast
 * behind GetIRaycast(); the particle ones take the second path. Boxes have an edge of 1 unless
 * SetSize changes it, so a face lies 0.5 from the centre, and the expected points and distances
 * follow from that. No test here calls Simulate, so a changed collider or body has to show in the
 * next query by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

using PhysicsQueryTest = PhysicsTest;

namespace
{
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Starts 10 before the origin with a unit direction, so a face at z is met at distance z + 10.
const Ray kAlongZ{Vector3f(0, 0, -10), Vector3f(0, 0, 1)};

// Keeps colliders in the order of the callbacks and is not cleared between queries, so reusing one
// adds to its earlier results. The pointers are not owned.
struct Recorder : OverlapCallback
{
    void OnOverlap(Collider* collider, const PhysicsKit::OverlapHit&) override { colliders.push_back(collider); }
    std::vector<Collider*> colliders;
};
} // namespace

// The pick: a ray through a box returns its collider, point and normal; faceID -1 on primitives.
TEST_F(PhysicsQueryTest, ClosestHitOnABox)
{
    // The near face is at 2 - 0.5 = 1.5, which is 11.5 from the ray's start; the box behind begins
    // at 5.5 and must lose to it. With a limit of 5 the ray ends at z = -5 and meets nothing.
    BoxCollider* box = Make<BoxCollider>("Tile", Vector3f(0, 0, 2));
    Make<BoxCollider>("Behind", Vector3f(0, 0, 6));
    RaycastHit hit{};
    ASSERT_TRUE(m_Manager->Raycast(kAlongZ, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 11.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, -1);
    EXPECT_TRUE(m_Manager->RaycastTest(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, 100.0f));
    EXPECT_FALSE(m_Manager->Raycast(kAlongZ, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 5.0f));

    // The same ray through the published interface must lead to the same box, this time by way of
    // its game object.
    KitRaycast* raycast = static_cast<KitRaycast*>(GetIRaycast());
    RaycastHit viaModule{};
    ASSERT_TRUE(raycast->Raycast(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, viaModule, 100.0f));
    EXPECT_EQ(raycast->GetHitGameObject(viaModule), box->GetGameObjectPtr());
}

// A NaN distance or ray answers no hit and leaves the record alone.
TEST_F(PhysicsQueryTest, BadRaysAnswerNoHit)
{
    // The box stands in the path of kAlongZ, so a miss on that ray can come only from the NaN
    // distance. The 42 set below is a marker that a refused query must not overwrite.
    Make<BoxCollider>("Tile", Vector3f(0, 0, 2));
    RaycastHit hit{};
    hit.distance = 42.0f;
    EXPECT_FALSE(m_Manager->Raycast(kAlongZ, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, NAN));
    EXPECT_FALSE(m_Manager->Raycast(Ray{Vector3f(NAN, 0, 0), Vector3f(0, 0, 1)}, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 10.0f));
    EXPECT_FALSE(m_Manager->RaycastTest(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, NAN));
    EXPECT_TRUE(m_Manager->RaycastAll(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, NAN).empty());
    EXPECT_EQ(hit.distance, 42.0f);
}

TEST_F(PhysicsQueryTest, RayStartingInsideHitsTheNextCollider)
{
    // The ray starts at the centre of this box. A collider that contains the start point is not
    // reported, so the first hit is the next box, with its face at z = 2.5.
    Make<BoxCollider>("Around", Vector3f(0, 0, 0));
    BoxCollider* next = Make<BoxCollider>("Next", Vector3f(0, 0, 3));
    RaycastHit hit{};
    ASSERT_TRUE(m_Manager->Raycast(Ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, 100.0f));
    EXPECT_EQ(hit.collider, next);
}

TEST_F(PhysicsQueryTest, TriggerInteractionAndLayerMask)
{
    // The trigger is the nearer of the two, with its face at z = -0.5 against 3.5 for the solid
    // box. The collider returned therefore tells whether triggers counted.
    BoxCollider* trigger = Make<BoxCollider>("Trigger", Vector3f(0, 0, 0));
    trigger->SetIsTrigger(true);
    BoxCollider* solid = Make<BoxCollider>("Solid", Vector3f(0, 0, 4));
    solid->GetGameObjectPtr()->SetLayer(2);
    struct Case
    {
        bool global;
        QueryTriggerInteraction interaction;
        uint32_t mask;
        Collider* expected;
    };
    // UseGlobal follows the manager's switch, while Ignore and Collide overrule it: the second row
    // ignores with the switch on, the fourth collides with it off. The last row also masks out
    // layer 2, where the solid box is, which leaves nothing to hit.
    const Case cases[] = {
        {true, QueryTriggerInteraction::UseGlobal, kAllLayers, trigger},
        {true, QueryTriggerInteraction::Ignore, kAllLayers, solid},
        {false, QueryTriggerInteraction::UseGlobal, kAllLayers, solid},
        {false, QueryTriggerInteraction::Collide, kAllLayers, trigger},
        {true, QueryTriggerInteraction::Ignore, ~(1u << 2), nullptr},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetQueriesHitTriggers(c.global);
        RaycastHit hit{};
        const bool found = m_Manager->Raycast(kAlongZ, hit, c.mask, c.interaction, 100.0f);
        EXPECT_EQ(found ? hit.collider : nullptr, c.expected) << c.global << " " << static_cast<int>(c.interaction);
    }
}

// All hits: every collider along the ray, in the kit's order, beyond the 128-entry pool.
TEST_F(PhysicsQueryTest, AllHitsHoldEveryCollider)
{
    // 300 is more than twice the pool size, so a result cut off at one or two pools would show in
    // the count. The centres run from z = 0 to 598, all ahead of the ray's start.
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i)
        Make<BoxCollider>("Box", Vector3f(0, 0, 2.0f * static_cast<float>(i)));
    const dynamic_array<RaycastHit>& hits = m_Manager->RaycastAll(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY);
    EXPECT_EQ(hits.size(), static_cast<size_t>(kCount));
    for (const RaycastHit& hit : hits)
        EXPECT_NE(hit.collider, nullptr);

    // This form adds to the array it is given: one entry beforehand and 300 hits make 301. A
    // caller that reuses an array must clear it first.
    dynamic_array<RaycastHit> appended(MemoryLabel::TempAlloc);
    appended.push_back(RaycastHit{});
    static_cast<KitRaycast*>(GetIRaycast())->RaycastAll(kAlongZ, kAllLayers, QueryTriggerInteraction::UseGlobal, appended, INFINITY);
    EXPECT_EQ(appended.size(), static_cast<size_t>(kCount) + 1);
}

// The box overlap hands every overlapping collider to the callback, triggers included.
TEST_F(PhysicsQueryTest, OverlapBoxReachesTheCallback)
{
    // The query box below spans x from 0 to 1. This box reaches x = 0.5 and overlaps it; the
    // sphere is centred 0.2 beyond the face at 1 and reaches back in; the last box is far outside.
    BoxCollider* near = Make<BoxCollider>("Near", Vector3f(0, 0, 0));
    SphereCollider* trigger = Make<SphereCollider>("Trigger", Vector3f(1.2f, 0, 0));
    trigger->SetIsTrigger(true);
    Make<BoxCollider>("Far", Vector3f(10, 0, 0));
    Recorder recorder;
    // Ignore is passed, yet the trigger must still be reported, so a caller that does not want
    // triggers has to sort them out in OnOverlap.
    m_Manager->OverlapBox(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Quaternionf::identity, kAllLayers, QueryTriggerInteraction::Ignore, recorder);
    ASSERT_EQ(recorder.colliders.size(), 2u);
    EXPECT_NE(std::find(recorder.colliders.begin(), recorder.colliders.end(), near), recorder.colliders.end());
    EXPECT_NE(std::find(recorder.colliders.begin(), recorder.colliders.end(), trigger), recorder.colliders.end());
}

TEST_F(PhysicsQueryTest, ParticlePacketsAgainstTheScene)
{
    BoxCollider* box = Make<BoxCollider>("Wall", Vector3f(0, 0, 0));
    dynamic_array<ParticleQueryPacket> packets(1, MemoryLabel::TempAlloc);
    // A packet holds four particles side by side: a row is one quantity, a lane one particle, and
    // a position takes three consecutive rows, one per axis.
    ParticleQueryPacket& packet = packets[0];
    for (int lane = 0; lane < 4; ++lane)
    {
        packet.SetInt(ParticleQueryPacket::kIndexRow, lane, lane);
        const float y = lane == 0 ? 0.0f : 10.0f; // lane 0 crosses the wall, the others pass far above
        const float start[3] = {-3.0f, y, 0.0f};
        const float end[3] = {3.0f, y, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            packet.rows[ParticleQueryPacket::kStartRow + axis].lanes[lane] = start[axis];
            packet.rows[ParticleQueryPacket::kEndRow + axis].lanes[lane] = end[axis];
        }
        packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane] = 0.25f;
        // 7 is a marker. TestParticlesAgainstColliders writes 1 for a hit and 0 for a miss, so a
        // lane that still holds 7 was not written.
        packet.SetInt(ParticleQueryPacket::kResultRow, lane, 7);
    }
    KitRaycast* raycast = static_cast<KitRaycast*>(GetIRaycast());
    dynamic_array<ParticleSceneHit> hits(MemoryLabel::TempAlloc);
    raycast->SweepParticlesAgainstScene(packets, 4, hits, kAllLayers, true, 8, QueryTriggerInteraction::UseGlobal, false);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].particleIndex, 0);
    EXPECT_EQ(hits[0].colliderInstanceID, box->GetInstanceID());
    // The wall has no Rigidbody, so its own collider ID appears where a body's would.
    EXPECT_EQ(hits[0].bodyOrColliderInstanceID, box->GetInstanceID());
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-3f);
    // The sphere comes from x = -3 and touches the face at -0.5, so with radius 0.25 its centre is
    // at -0.5 - 0.25 = -0.75.
    EXPECT_NEAR(hits[0].sphereCenter.x, -0.75f, 1e-3f);

    Collider* colliders[] = {box};
    // Answers go into the packet's result row and not into a hit array; both checked lanes must
    // lose their marker.
    raycast->TestParticlesAgainstColliders(packets, colliders, 1);
    EXPECT_EQ(packet.GetInt(ParticleQueryPacket::kResultRow, 0), 1);
    EXPECT_EQ(packet.GetInt(ParticleQueryPacket::kResultRow, 1), 0);

    // A packet far from every candidate keeps its results.
    for (int lane = 0; lane < 4; ++lane)
    {
        packet.rows[ParticleQueryPacket::kStartRow + 1].lanes[lane] = 50.0f;
        packet.rows[ParticleQueryPacket::kEndRow + 1].lanes[lane] = 50.0f;
    }
    // The call above left 1 here, so the marker is put back. The results of a packet with no
    // candidate nearby are left as they were, not zeroed, so callers must set them beforehand.
    packet.SetInt(ParticleQueryPacket::kResultRow, 0, 7);
    raycast->TestParticlesAgainstColliders(packets, colliders, 1);
    EXPECT_EQ(packet.GetInt(ParticleQueryPacket::kResultRow, 0), 7);
}

// Many boxes spread over the packets' area: each falling lane meets the box under it and no other, and
// a lane that falls between boxes meets none.
TEST_F(PhysicsQueryTest, ParticlePacketsEachFindTheBoxUnderThem)
{
    constexpr int kSide = 8;
    constexpr float kSpacing = 3.0f;
    std::vector<BoxCollider*> boxes;
    // Lanes are placed below by the same formula, so lane n falls on boxes[n]: for 10 both give x
    // = (10 % 8) * 3 = 6 and z = (10 / 8) * 3 = 3.
    for (int i = 0; i < kSide * kSide; ++i)
        boxes.push_back(Make<BoxCollider>("Box", Vector3f(static_cast<float>(i % kSide) * kSpacing, 0, static_cast<float>(i / kSide) * kSpacing)));
    // One lane over every box, then one lane between boxes.
    const int lanes = kSide * kSide + 1;
    // Rounds up to whole packets: 65 particles need (65 + 3) / 4 = 17 packets, which hold 68 lanes
    // and leave three spare.
    dynamic_array<ParticleQueryPacket> packets(static_cast<size_t>((lanes + 3) / 4), MemoryLabel::TempAlloc);
    for (int n = 0; n < static_cast<int>(packets.size()) * 4; ++n)
    {
        ParticleQueryPacket& packet = packets[static_cast<size_t>(n / 4)];
        const int lane = n % 4;
        // True for particle 64 and the three spare lanes. Their position, 1.5 in x and z, is
        // midway between boxes whose edges are at 0.5 and 2.5, clear of both for a radius of 0.1.
        const bool between = n >= kSide * kSide;
        const float x = between ? 1.5f : static_cast<float>(n % kSide) * kSpacing;
        const float z = between ? 1.5f : static_cast<float>(n / kSide) * kSpacing;
        // Spare lanes carry 65, just past the last particle index of 64, so they cannot be taken
        // for a real particle.
        packet.SetInt(ParticleQueryPacket::kIndexRow, lane, n < lanes ? n : lanes);
        const float start[3] = {x, 2.0f, z};
        const float end[3] = {x, 0.0f, z};
        for (int axis = 0; axis < 3; ++axis)
        {
            packet.rows[ParticleQueryPacket::kStartRow + axis].lanes[lane] = start[axis];
            packet.rows[ParticleQueryPacket::kEndRow + axis].lanes[lane] = end[axis];
        }
        packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane] = 0.1f;
    }
    KitRaycast* raycast = static_cast<KitRaycast*>(GetIRaycast());
    dynamic_array<ParticleSceneHit> hits(MemoryLabel::TempAlloc);
    // The count passed is in particles, not packets, which leaves the spare lanes out.
    raycast->SweepParticlesAgainstScene(packets, lanes, hits, kAllLayers, true, 256, QueryTriggerInteraction::UseGlobal, false);
    ASSERT_EQ(hits.size(), static_cast<size_t>(kSide * kSide));
    for (size_t k = 0; k < hits.size(); ++k)
    {
        // Hits are expected in particle order, which lets k index hits and boxes alike; the size
        // asserted above keeps boxes[k] in range.
        EXPECT_EQ(hits[k].particleIndex, static_cast<int>(k));
        EXPECT_EQ(hits[k].colliderInstanceID, boxes[k]->GetInstanceID());
        EXPECT_NEAR(hits[k].normal.y, 1.0f, 1e-3f);
    }
}

// The bundled level's layout: the main camera at (0, 1, -10), a board with a flat box under a tile at
// (1, 0, 0); a ray from the camera towards the tile picks the tile's collider.
TEST_F(PhysicsQueryTest, TheGamesPickFindsTheTile)
{
    // The board's box is 0.1 thick and centred at y = -0.55, so its top lies at -0.5, level with
    // the underside of the tile.
    BoxCollider* board = Make<BoxCollider>("Board");
    board->SetSize(Vector3f(4, 0.1f, 4));
    board->SetCenter(Vector3f(0, -0.55f, 0));
    BoxCollider* tile = Make<BoxCollider>("Tile");
    // The parent is set before the local position, so that (1, 0, 0) is measured from the board.
    tile->GetGameObjectPtr()->FindTransform()->SetParent(board->GetGameObjectPtr()->FindTransform());
    tile->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(1, 0, 0));
    const Vector3f camera(0, 1, -10);
    // The ray reaches z = -0.5 after 9.5 / 10 = 0.95 of the way to its target, at x = 0.95 and y =
    // 0.05. That is within the tile's front face and above the board's top, so the tile is hit
    // first.
    const Ray ray{camera, Normalize(Vector3f(1, 0, 0) - camera)};
    RaycastHit hit{};
    ASSERT_TRUE(m_Manager->Raycast(ray, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY));
    EXPECT_EQ(hit.collider, tile);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
}

// The game's drag handlers switch a piece's collision detection off: its shapes stay in the scene but every
// query looks through them, and switching detection back on makes them hit at the next query.
TEST_F(PhysicsQueryTest, BodiesThatDetectNoCollisionsAreInvisibleToQueries)
{
    // Spans x from -5 to 5 and so stands behind both pieces, with its front at z = 5.5.
    BoxCollider* behind = Make<BoxCollider>("Behind", Vector3f(0, 0, 6));
    behind->SetSize(Vector3f(10, 1, 1));
    struct Case
    {
        const char* name;
        bool kinematic;
        float x;
    };
    // The first piece stays in the scene during the second round, but at x = -2 it is clear of the
    // ray and the overlap box at x = 2.
    const Case cases[] = {{"kinematic", true, -2.0f}, {"dynamic", false, 2.0f}};
    for (const Case& c : cases)
    {
        const Vector3f centre(c.x, 0, 2);
        const Ray ray{Vector3f(c.x, 0, -10), Vector3f(0, 0, 1)};
        BoxCollider* piece = Make<BoxCollider>(c.name, centre);
        Rigidbody* body = Add<Rigidbody>(piece->GetGameObjectPtr());
        body->SetUseGravity(false);
        body->SetIsKinematic(c.kinematic);
        body->SetDetectCollisions(false);

        RaycastHit hit{};
        ASSERT_TRUE(m_Manager->Raycast(ray, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY)) << c.name;
        EXPECT_EQ(hit.collider, behind) << c.name;
        // A length of 13 ends at z = 3, past the piece's front at 1.5 and short of the box behind,
        // so the answer depends on the piece alone.
        EXPECT_FALSE(m_Manager->RaycastTest(ray, kAllLayers, QueryTriggerInteraction::UseGlobal, 13.0f)) << c.name;
        const dynamic_array<RaycastHit>& all = m_Manager->RaycastAll(ray, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY);
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].collider, behind) << c.name;
        Recorder overlapped;
        // Half extents of 0.4 keep the query inside the piece, so no other collider can answer for
        // it.
        m_Manager->OverlapBox(centre, Vector3f(0.4f, 0.4f, 0.4f), Quaternionf::identity, kAllLayers, QueryTriggerInteraction::UseGlobal,
                              overlapped);
        EXPECT_TRUE(overlapped.colliders.empty()) << c.name;

        body->SetDetectCollisions(true);
        ASSERT_TRUE(m_Manager->Raycast(ray, hit, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY)) << c.name;
        EXPECT_EQ(hit.collider, piece) << c.name;
        EXPECT_TRUE(m_Manager->RaycastTest(ray, kAllLayers, QueryTriggerInteraction::UseGlobal, 13.0f)) << c.name;
        EXPECT_EQ(m_Manager->RaycastAll(ray, kAllLayers, QueryTriggerInteraction::UseGlobal, INFINITY).size(), 2u) << c.name;
        m_Manager->OverlapBox(centre, Vector3f(0.4f, 0.4f, 0.4f), Quaternionf::identity, kAllLayers, QueryTriggerInteraction::UseGlobal,
                              overlapped);
        // The recorder was still empty after the earlier overlap, so this count comes from the
        // second query alone.
        EXPECT_EQ(overlapped.colliders.size(), 1u) << c.name;
    }
}
