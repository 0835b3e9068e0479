#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

// A network view observing a rigid body packs its pose and velocities through the physics interface
// and applies received ones to the body; the physics layer refuses non-finite values.
namespace
{
constexpr float kTolerance = 1e-4f;
// The state message's header before the packed state: timestamp marker, time, message id, compact ID.
constexpr size_t kHeaderBytes = 1 + 8 + 1 + 2;

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance && std::fabs(a.z - b.z) < kTolerance;
}

class RigidbodyNetworkStateTest : public PhysicsTest
{
protected:
    NetworkView* MakeSynchronisedBody(const char* name, const Vector3f& position, Rigidbody*& body)
    {
        GameObject* gameObject = MakeObject(name, position);
        body = Add<Rigidbody>(gameObject);
        Add<BoxCollider>(gameObject);
        body->SetUseGravity(false);
        NetworkView* view = Add<NetworkView>(gameObject);
        view->SetObserved(body);
        return view;
    }
    // The packed state of view with its header skipped, ready for another view's Unpack.
    static BitStream Packed(NetworkView& view, std::vector<uint8_t>* record, const std::vector<uint8_t>* base, bool& changed)
    {
        BitStream stream;
        changed = view.Pack(stream, record, base, InitialStateMessage);
        stream.IgnoreBytes(kHeaderBytes);
        return stream;
    }
};

TEST_F(RigidbodyNetworkStateTest, ABodysStateTravelsAndAStillBodySendsNothing)
{
    Rigidbody* source = nullptr;
    Rigidbody* target = nullptr;
    NetworkView* sourceView = MakeSynchronisedBody("Source", Vector3f(1, 2, 3), source);
    NetworkView* targetView = MakeSynchronisedBody("Target", Vector3f::zero, target);
    source->SetVelocity(Vector3f(4, 0, 0));
    source->SetAngularVelocity(Vector3f(0, 1, 0));

    std::vector<uint8_t> record;
    bool changed = false;
    BitStream stream = Packed(*sourceView, &record, nullptr, changed);
    EXPECT_TRUE(changed);
    targetView->Unpack(stream, NetworkMessageInfo(), InitialStateMessage);
    EXPECT_TRUE(Near(target->GetVelocity(), Vector3f(4, 0, 0)));
    EXPECT_TRUE(Near(target->GetAngularVelocity(), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(Vector3f(target->GetActor()->getGlobalPose().p), Vector3f(1, 2, 3)));

    // Against the state just sent nothing has moved.
    std::vector<uint8_t> next;
    Packed(*sourceView, &next, &record, changed);
    EXPECT_FALSE(changed);
    source->SetVelocity(Vector3f(5, 0, 0));
    Packed(*sourceView, &next, &record, changed);
    EXPECT_TRUE(changed);
}

TEST_F(RigidbodyNetworkStateTest, NonFiniteStateIsRefusedByThePhysicsLayer)
{
    Rigidbody* target = nullptr;
    NetworkView* view = MakeSynchronisedBody("Target", Vector3f(1, 1, 1), target);
    view->SetStateSynchronization(StateSyncUnreliable);
    target->SetVelocity(Vector3f(2, 0, 0));
    BitStream stream;
    const float nan = std::nanf("");
    for (float value : {nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, INFINITY, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
        stream.Write(value);
    LogCapture log;
    view->Unpack(stream, NetworkMessageInfo(), StateUpdateMessage);
    EXPECT_GE(log.Count(), 2u) << "the position and the velocity are refused";
    EXPECT_TRUE(Near(target->GetVelocity(), Vector3f(2, 0, 0)));
    EXPECT_TRUE(Near(Vector3f(target->GetActor()->getGlobalPose().p), Vector3f(1, 1, 1)));

    // A state cut short changes nothing either.
    BitStream shortStream;
    shortStream.Write(5.0f);
    view->Unpack(shortStream, NetworkMessageInfo(), StateUpdateMessage);
    EXPECT_TRUE(Near(target->GetVelocity(), Vector3f(2, 0, 0)));
}
} // namespace
