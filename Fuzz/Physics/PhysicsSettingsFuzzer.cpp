// Arbitrary data read as the stored PhysicsManager or a box, sphere or capsule collider, then the
// consistency check, shape creation and one ray cast. The first byte picks the class (bits 0-1: the
// manager, box, sphere, capsule) and the reader (bit 2: the stream reader, else the converting reader
// over the class's own tree; bit 3 marks that tree version 1). Nothing the solver is handed may be
// non-finite, and a collider with a shape has a valid geometry.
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
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/StreamReader.h"

namespace
{
constexpr int kClassCount = 4;
// Made once after the engine is up and kept for the process: per class its own tree and a version-1 copy.
TypeTree* g_Trees[kClassCount][2] = {};
GameObject* g_Owner = nullptr;

Object* NewOfClass(int index)
{
    switch (index)
    {
    case 0: return NewObject<PhysicsManager>();
    case 1: return NewObject<BoxCollider>();
    case 2: return NewObject<SphereCollider>();
    default: return NewObject<CapsuleCollider>();
    }
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckManager(const PhysicsManager& manager)
{
    Check(IsFinite(manager.GetGravity()));
    Check(manager.GetDefaultContactOffset() > 0.0f);
    Check(manager.GetDefaultSolverIterations() >= 1 && manager.GetDefaultSolverIterations() <= 255);
    Check(manager.GetDefaultSolverVelocityIterations() >= 1 && manager.GetDefaultSolverVelocityIterations() <= 255);
    if (const PhysicsKit::Scene* scene = GetKitScene())
    {
        Check(IsFinite(scene->getGravity()));
        Check(std::isfinite(scene->getBounceThresholdVelocity()) && scene->getBounceThresholdVelocity() > 0.0f);
    }
}

void CheckShape(const Collider& collider)
{
    const PhysicsKit::Shape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    Check(shape->getGeometry().IsValid());
    Check(shape->getActor()->getGlobalPose().IsValid());
    Check(shape->getLocalPose().IsValid());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (GetPhysicsManager() == nullptr)
        SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
    for (int i = 0; i < kClassCount; ++i)
    {
        Object* object = NewOfClass(i);
        for (int version = 0; version < 2; ++version)
        {
            g_Trees[i][version] = new TypeTree(MemoryLabel::Test);
            GenerateTypeTree(*object, *g_Trees[i][version], 0);
        }
        g_Trees[i][1]->GetMutableNode(g_Trees[i][1]->Root()).m_Version = 1;
        DestroyAndFreeObject(object);
    }
    g_Owner = NewObject<GameObject>();
    g_Owner->Reset();
    g_Owner->AttachComponent(NewObject<Transform>());
    g_Owner->SetActive(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    const int classIndex = data[0] & 3;
    Object* object = NewOfClass(classIndex);
    if ((data[0] & 4) != 0)
        FuzzReadStream<StreamReader>(*object, bytes);
    else
        FuzzReadConverting(*object, *g_Trees[classIndex][(data[0] >> 3) & 1], bytes, false);
    // The stored owner link names whatever the bytes say; the harness attaches the collider itself.
    if (classIndex != 0)
        static_cast<Collider*>(object)->SetGameObjectInternal(nullptr);
    object->CheckConsistency();

    if (classIndex == 0)
    {
        PhysicsManager* manager = static_cast<PhysicsManager*>(object);
        manager->OnAfterLoad(0);
        CheckManager(*manager);
        DestroyAndFreeObject(manager);
        // The scene takes the installed manager's settings back.
        GetPhysicsManager()->OnAfterLoad(0);
        return 0;
    }

    Collider* collider = static_cast<Collider*>(object);
    g_Owner->AttachComponent(collider);
    CheckShape(*collider);
    collider->TransformChanged(Collider::kForcePoseUpdate | 8u);
    CheckShape(*collider);
    RaycastHit hit{};
    GetPhysicsManager()->Raycast(Ray{Vector3f(0, 0, -10), Vector3f(0, 0, 1)}, hit, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, INFINITY);
    g_Owner->RemoveComponentAtIndex(g_Owner->GetComponentIndex(collider));
    DestroyAndFreeObject(collider);
    return 0;
}
