// Arbitrary data read as a stored Rigidbody, then the consistency check, the kit body's creation with a
// box collider on it above a static ground, and ten fixed steps. The first byte picks the reader (bit
// 2: the stream reader, else the converting reader over the class's own tree; bit 3 marks that tree
// version 1, whose "m_FreezeRotation" stands in for the constraints). Nothing the solver holds may
// become non-finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/StreamReader.h"

namespace
{
constexpr int kSteps = 10;
TypeTree* g_Trees[2] = {};
GameObject* g_Owner = nullptr;
BoxCollider* g_Box = nullptr;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

GameObject* MakeOwner(const Vector3f& position)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->AttachComponent(NewObject<Transform>());
    gameObject->SetActive(true);
    gameObject->FindTransform()->SetPosition(position);
    return gameObject;
}

void CheckBody(const Rigidbody& body)
{
    Check(body.GetMass() >= Rigidbody::kMinMass && body.GetMass() <= Rigidbody::kMaxMass);
    const PhysicsKit::RigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
        return;
    Check(actor->getGlobalPose().IsValid());
    Check(actor->getCMassLocalPose().IsValid());
    Check(IsFinite(actor->getLinearVelocity()) && IsFinite(actor->getAngularVelocity()));
    Check(IsFinite(actor->getMassSpaceInertiaTensor()) && std::isfinite(actor->getMass()));
    Check(std::isfinite(actor->getLinearDamping()) && std::isfinite(actor->getAngularDamping()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (GetPhysicsManager() == nullptr)
        SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
    Rigidbody* body = NewObject<Rigidbody>();
    for (int version = 0; version < 2; ++version)
    {
        g_Trees[version] = new TypeTree(MemoryLabel::Test);
        GenerateTypeTree(*body, *g_Trees[version], 0);
    }
    g_Trees[1]->GetMutableNode(g_Trees[1]->Root()).m_Version = 1;
    DestroyAndFreeObject(body);
    GameObject* ground = MakeOwner(Vector3f(0, -1, 0));
    BoxCollider* groundBox = NewObject<BoxCollider>();
    ground->AttachComponent(groundBox);
    groundBox->SetSize(Vector3f(20, 1, 20));
    g_Owner = MakeOwner(Vector3f(0, 0.2f, 0));
    g_Box = NewObject<BoxCollider>();
    g_Owner->AttachComponent(g_Box);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    Rigidbody* body = NewObject<Rigidbody>();
    if ((data[0] & 4) != 0)
        FuzzReadStream<StreamReader>(*body, bytes);
    else
        FuzzReadConverting(*body, *g_Trees[(data[0] >> 3) & 1], bytes, false);
    // The stored owner link names whatever the bytes say; the harness attaches the body itself.
    body->SetGameObjectInternal(nullptr);
    body->CheckConsistency();

    g_Owner->FindTransform()->SetPositionAndRotation(Vector3f(0, 0.2f, 0), Quaternionf::identity);
    g_Owner->AttachComponent(body);
    g_Box->ForceRecreate();
    CheckBody(*body);
    PhysicsManager* manager = GetPhysicsManager();
    for (int i = 0; i < kSteps; ++i)
    {
        manager->Simulate();
        CheckBody(*body);
    }
    manager->PostFixedUpdate();
    g_Owner->RemoveComponentAtIndex(g_Owner->GetComponentIndex(body));
    DestroyAndFreeObject(body);
    g_Box->ForceRecreate();
    return 0;
}
