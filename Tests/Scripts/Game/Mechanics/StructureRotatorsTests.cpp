/*
 * Exercises two mechanics that move structures. A PivotRotator on a marker hops between the parts
 * of a structure: a step turns the marker, searches for a neighbour in its layer and hangs it
 * under the part found, while two flags carry over which axis the next step may search. A
 * KeyRotator starts displaced from its home, is lined up with the world root's yaw when triggered
 * and then flies for a fixed time with the controller locked. The first fixture needs a frame
 * after building so that Start collects the parts, and the second needs the world and player tags
 * in place before displacing or flying.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/Game/Mechanics/KeyRotator.h"
#include "Scripts/Game/Mechanics/PivotRotator.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;
using Game::PivotRotator;

namespace
{
bool Near(Api::Vector3 a, Api::Vector3 b)
{
    return Api::Vector3::Distance(a, b) < kEpsilon;
}

std::string Show(Api::Vector3 v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// A structure of parts with the marker on the first; the marker's up direction is +z (the layer is
// then z), so the search runs in the x-y plane.
class PivotRotatorTest : public TapToMoveScene
{
public:
    // Builds structure, parts and marker as three levels, because the rotator takes its parts from
    // the children of the marker's grandparent. The list must not be empty, as the first part
    // carries the marker. A repeated call adds a new structure; older ones stay in the scene but
    // are not searched, having another root.
    void Build(const std::vector<Api::Vector3>& parts)
    {
        Api::GameObject* structure = Object("Structure");
        m_Parts.clear();
        for (const Api::Vector3& at : parts)
        {
            Api::GameObject* part = Object("Part", {}, Vector3f(at.x, at.y, at.z));
            part->get_transform()->SetParentKeepWorld(structure->get_transform());
            m_Parts.push_back(part->get_transform());
        }
        m_Marker = Object("Marker", {}, Vector3f(parts[0].x, parts[0].y, parts[0].z));
        // A quarter turn about x takes the up axis from +y to +z. It is done before the parenting,
        // which keeps the world pose.
        m_Marker->get_transform()->SetEulerDegrees(Api::Vector3(90.0f, 0.0f, 0.0f));
        m_Marker->get_transform()->SetParentKeepWorld(m_Parts[0]);
        m_Rotator = m_Marker->AddComponentOfType<PivotRotator>();
        Frame(); // Start takes the parts
    }
    // Goes through the message by name, as in play; RequireReceiver turns a missing handler into
    // an error instead of a silent pass.
    void Advance() { m_Marker->SendMessage(Text(Texts::kPivotStepMessage), nullptr, Api::SendMessageOptions::RequireReceiver); }
    Api::Vector3 Up() { return m_Marker->get_transform()->GetUpAxis(); }

    std::vector<Api::Transform*> m_Parts;
    Api::GameObject* m_Marker = nullptr;
    PivotRotator* m_Rotator = nullptr;
};
} // namespace

TEST_F(PivotRotatorTest, ANeighbourIsUnderTheDistanceAndInTheMarkersLayerToATenth)
{
    struct Case
    {
        Api::Vector3 marker;
        Api::Vector3 up;
        Api::Vector3 part;
        bool neighbour;
    };
    const Api::Vector3 z(0.0f, 0.0f, 1.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    // The distance limit of 1.06 is exclusive. Layers are compared as coordinates times ten,
    // rounded with halves going to the even number: 0.25 and 0.15 both give 2 and match, while
    // rounding halves away from zero would give 3 and 2. The up axis is rounded too, so 0.6 and
    // 0.8 both count as 1 and z is taken; by x, the part at (0, 0, 1) would have matched. With 0.4
    // on all axes no layer is found and the answer is false.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, z, {1.06f, 0.0f, 0.0f}, false},     // at the distance exactly
        {{0.0f, 0.0f, 0.0f}, z, {1.0599f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, 0.25f}, z, {0.0f, 0.5f, 0.35f}, false},    // 2.5 -> 2 and 3.5 -> 4
        {{0.0f, 0.0f, 0.25f}, z, {0.0f, 0.5f, 0.15f}, true},     // 2.5 -> 2 and 1.5 -> 2
        {{0.0f, 0.0f, 0.0f}, z, {0.0f, 0.0f, 1.0f}, false},      // the next layer along the up axis
        {{0.0f, 0.0f, 0.0f}, x, {0.0f, 0.0f, 1.0f}, true},       // up x: the layer is x
        {{0.0f, 0.0f, 0.0f}, x, {1.0f, 0.0f, 0.0f}, false},
        {{0.0f, 0.0f, 0.0f}, y, {1.0f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.8f}, {0.0f, 0.0f, 1.0f}, false}, // z wins over x
        {{0.0f, 0.0f, 0.0f}, {0.4f, 0.4f, 0.4f}, {1.0f, 0.0f, 0.0f}, false}, // no axis rounds to a layer
    };
    for (const Case& c : cases)
        EXPECT_EQ(PivotRotator::IsNeighbour(Api::Vector3::Zero(), c.marker, c.up, c.part), c.neighbour)
            << Show(c.part) << " up " << Show(c.up);
}

TEST_F(PivotRotatorTest, EachStepTakesTheFirstPartInTheSearchOrderAndFlipsTheFlags)
{
    struct Case
    {
        const char* name;
        bool checkX, checkY;
        std::vector<Api::Vector3> parts; // the pivot first
        int chosen;
        bool afterX, afterY;
    };
    // A flag says whether its axis may be searched. A hop along x clears checkX and sets checkY,
    // and a hop along y does the reverse, so hops alternate between the axes. In the second case
    // checkX is off, so (0, 0, 0) is passed over although it is near, and (-1, 1, 0) wins over
    // (-1, -1, 0) despite its later place in the list. In the fifth, (-0.6, 0.5, 0) is 0.78 away
    // and is taken for being listed first, though (-1, 0, 0) has the smaller x.
    const Case cases[] = {
        {"both flags: smaller x first", true, true, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, 3, false, true},
        {"after x: up before down", false, true, {{-1, 0, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 0, 0}}, 2, true, false},
        {"after x: down when nothing is up", false, true, {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}}, 2, true, false},
        {"after y: larger x when nothing is smaller", true, false, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, 2, false, true},
        {"in list order among equals", true, true, {{0, 0, 0}, {-0.6f, 0.5f, 0}, {-1, 0, 0}}, 1, false, true},
        {"another layer is never a neighbour", true, true, {{0, 0, 0}, {-1, 0, 1}, {0, 1, 0}}, 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(c.parts);
        ASSERT_TRUE(Near(Up(), Api::Vector3(0.0f, 0.0f, 1.0f)));
        m_Rotator->checkX = c.checkX;
        m_Rotator->checkY = c.checkY;
        // Read before the step, because the step turns the marker and the old axis is needed for
        // the comparison below.
        const Api::Vector3 right = m_Marker->get_transform()->GetRightAxis();
        Advance();
        Api::Transform* chosen = m_Parts[static_cast<size_t>(c.chosen)];
        EXPECT_TRUE(Api::Object::Equal(m_Marker->get_transform()->GetParent(), chosen));
        // The marker moves right onto the chosen part instead of keeping its world place under the
        // new parent.
        EXPECT_TRUE(Near(m_Marker->get_transform()->get_position(), chosen->get_position()));
        EXPECT_EQ(m_Rotator->checkX, c.afterX);
        EXPECT_EQ(m_Rotator->checkY, c.afterY);
        // -90 degrees about its own up axis: the new forward axis is the old left.
        EXPECT_TRUE(Near(Up(), Api::Vector3(0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(Near(m_Marker->get_transform()->GetForwardAxis(), -1.0f * right)) << Show(m_Marker->get_transform()->GetForwardAxis());
    }
}

TEST_F(PivotRotatorTest, StepsWalkTheStructureAndAStepWithoutANeighbourOnlyTurns)
{
    // The first step goes to the smaller x, (-1, 0, 0), and clears checkX; the second may then
    // search y only and goes up to (-1, 1, 0).
    Build({{0, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {5, 5, 0}});
    Advance();
    Advance();
    EXPECT_TRUE(Near(m_Marker->get_transform()->get_position(), Api::Vector3(-1.0f, 1.0f, 0.0f)));
    // From (-1, 0, 0) the near parts are that part itself, (0, 0, 0) and (-1, 1, 0); (0, 1, 0) is
    // 1.41 away. The list is refilled for a step, since carrying over the first step's three would
    // give 6.
    EXPECT_EQ(m_Rotator->nearParts->get_Count(), 3) << "the pivot itself is collected, never chosen";

    // The only other part is 3 away, well past the limit, so the search comes back empty.
    Build({{0, 0, 0}, {3, 0, 0}});
    const Api::Vector3 forward = m_Marker->get_transform()->GetForwardAxis();
    EXPECT_EQ(Raised([&] { Advance(); }), "nothing");
    EXPECT_TRUE(Api::Object::Equal(m_Marker->get_transform()->GetParent(), m_Parts[0]));
    EXPECT_TRUE(Near(m_Marker->get_transform()->get_position(), Api::Vector3::Zero()));
    EXPECT_FALSE(Near(m_Marker->get_transform()->GetForwardAxis(), forward)) << "the turn stays";
    // With no hop the flags keep their values, so the next step searches both axes again.
    EXPECT_TRUE(m_Rotator->checkX);
    EXPECT_TRUE(m_Rotator->checkY);
}

TEST_F(PivotRotatorTest, PartsAreTakenOnceAtStartAndADestroyedOneEndsTheStepBeforeItRuns)
{
    Build({{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
    EXPECT_EQ(m_Rotator->allParts->get_Count(), 3) << "the marker's grandparent's children, the pivot included";
    // The list taken at Start still holds the destroyed part, and the next collection runs into
    // it.
    Api::Object::DestroyImmediate(m_Parts[1]->get_gameObject(), false);
    // Called directly so that the exception reaches Raised. Finding the text at position 0 is a
    // starts-with test, leaving the rest of the message open.
    EXPECT_EQ(Raised([&] { m_Rotator->CollectAndStep(); }).rfind("System.NullReferenceException", 0), 0u);
    // The part at (-1, 0, 0) is intact and would have been chosen, so an unchanged parent shows
    // that the failure came before any hop.
    EXPECT_TRUE(Api::Object::Equal(m_Marker->get_transform()->GetParent(), m_Parts[0]));
}

// --- KeyRotator ---

namespace
{
// The world root (its yaw lines the flight up) and the player, a character with a body.
class KeyRotatorTest : public TapToMoveLevel
{
public:
    static constexpr double kFlight = Game::KeyRotator::kFlightSeconds;

    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        m_World = Object("World");
        m_World->set_tag(Text(Texts::kWorldTag));
        m_Player->get_transform()->SetParentKeepWorld(nullptr);
        // The body is added on the native side by class name, so the script object is resolved to
        // its native one first.
        AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(m_Player)), "Rigidbody", nullptr);
    }
    // Returns before Start has run, which lets inward be set in time. The caller must then run a
    // frame or call Displace itself.
    Game::KeyRotator* Rotator(Api::Vector3 home, bool inward)
    {
        Api::GameObject* object = Object("Key Rotator", {}, Vector3f(home.x, home.y, home.z));
        auto* rotator = object->AddComponentOfType<Game::KeyRotator>();
        rotator->inward = inward;
        return rotator;
    }
    // The key is down for a single frame, so the frames that follow run with it released.
    void PressLeft()
    {
        m_Input->SetKeyState(Game::KeyRotator::kFlyKeyCode, true);
        Frame();
        m_Input->SetKeyState(Game::KeyRotator::kFlyKeyCode, false);
    }
    static Api::Vector3 At(Game::KeyRotator* rotator) { return rotator->get_transform()->get_position(); }

    Api::GameObject* m_World = nullptr;
};
} // namespace

TEST_F(KeyRotatorTest, TheRotatorStartsDisplacedTurnsByTheWorldsYawAndFliesInTwoSeconds)
{
    struct Case
    {
        const char* name;
        Api::Vector3 home;
        bool inward;
        float yaw;
        Api::Vector3 start, turned, target;
    };
    // Outward starts at 20 times the home, (1, 0, 2) to (20, 0, 40), and inward at half of it. Fly
    // first turns an outward rotator about the origin against the yaw: at 90 degrees (x, y, z)
    // becomes (-z, y, x), here (-40, 0, 20). The inward case has the same yaw and is not turned.
    // Either way the flight ends at the home, and at the origin all the scaling gives zero.
    const Case cases[] = {
        {"outward", {1, 0, 2}, false, 90.0f, {20, 0, 40}, {-40, 0, 20}, {1, 0, 2}},
        {"outward, no yaw", {1, 2, 3}, false, 0.0f, {20, 40, 60}, {20, 40, 60}, {1, 2, 3}},
        {"inward", {2, 2, 2}, true, 90.0f, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}},
        {"outward at the origin", {0, 0, 0}, false, 90.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"inward at the origin", {0, 0, 0}, true, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_World->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, c.yaw, 0.0f));
        Game::KeyRotator* rotator = Rotator(c.home, c.inward);
        Frame(); // Start
        EXPECT_TRUE(Near(At(rotator), c.start)) << Show(At(rotator));
        rotator->Fly();
        // Read with no frame in between: the turn and the controller lock happen inside Fly,
        // before the tween moves anything.
        EXPECT_TRUE(Near(At(rotator), c.turned)) << Show(At(rotator));
        EXPECT_FALSE(m_Controller->inputEnabled);
        EXPECT_FALSE(m_Controller->ready);
        // Just short of the end the controller must still be locked, even in the origin cases
        // where the rotator has no distance to cover.
        FramesFor(kFlight - 0.1);
        EXPECT_FALSE(m_Controller->inputEnabled) << "still flying";
        FramesFor(0.1 + kSettleSeconds);
        EXPECT_LT(Api::Vector3::Distance(At(rotator), c.target), 1e-3f) << Show(At(rotator));
        EXPECT_TRUE(m_Controller->inputEnabled);
        EXPECT_TRUE(m_Controller->ready);
        // Removed at once so that it takes no part in the frames of the next case.
        Api::Object::DestroyImmediate(rotator->get_gameObject(), false);
    }
}

TEST_F(KeyRotatorTest, TheLeftArrowFliesItAndASecondInwardFlightDoublesTheDistanceAgain)
{
    Game::KeyRotator* rotator = Rotator({2, 2, 2}, true);
    Frame();
    // This key stays down for the rest of the test, so it also must not disturb the flight that
    // follows.
    m_Input->SetKeyState(Game::KeyRotator::kFlyKeyCode - 1, true); // another key does nothing
    Frame();
    EXPECT_TRUE(m_Controller->inputEnabled);
    PressLeft();
    EXPECT_FALSE(m_Controller->inputEnabled);
    FramesFor(kFlight + kSettleSeconds);
    EXPECT_LT(Api::Vector3::Distance(At(rotator), Api::Vector3(2, 2, 2)), 1e-3f);
    rotator->get_gameObject()->SendMessage(Text(Texts::kKeyFlyMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
    FramesFor(kFlight + kSettleSeconds);
    // An inward flight aims at twice the position it starts from, not at a stored home: 1 to 2 on
    // the first flight, 2 to 4 on this one.
    EXPECT_LT(Api::Vector3::Distance(At(rotator), Api::Vector3(4, 4, 4)), 1e-3f);
    EXPECT_TRUE(m_Controller->ready);
}

TEST_F(KeyRotatorTest, WithoutTheWorldRootStartFailsBeforeDisplacingAndWithoutACharacterNoFlightStarts)
{
    // Changing the tag hides the object from the lookup by tag without destroying it.
    m_World->set_tag(Text("Untagged"));
    Game::KeyRotator* rotator = Rotator({1, 1, 1}, false);
    EXPECT_EQ(Raised([&] { rotator->Displace(); }), "System.NullReferenceException: Object reference not set to an instance of an object");
    // The root is looked up before the position is written; in the other order the rotator would
    // already stand at (20, 20, 20).
    EXPECT_TRUE(Near(At(rotator), Api::Vector3(1, 1, 1)));

    m_World->set_tag(Text(Texts::kWorldTag));
    m_Player->set_tag(Text("Untagged"));
    rotator->Displace();
    EXPECT_EQ(Raised([&] { rotator->Fly(); }), "System.NullReferenceException: Object reference not set to an instance of an object");
    // The missing character is noticed before a tween is added, so no half-started flight is left
    // on the rotator.
    EXPECT_EQ(rotator->get_gameObject()->GetComponentsOfType<Support::Tweener>()->Length(), 0);
}
