// Arbitrary bytes read as the stored 2D physics settings, then CheckConsistency, the after-load step
// (gravity into the world, tuning values into the layer) and ten world steps with the settings'
// iteration counts over a few bodies. The first byte picks the reader: 0 the stream reader, 1 the
// swapping stream reader, 2 and 3 the converting reader over the settings' own type tree (3 with the
// data in the other byte order). Every body must stay finite: nothing non-finite reaches the solver.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
constexpr int kSteps = 10;
constexpr float kStep = 0.02f;

struct FuzzOwner final : b2BodyOwner
{
    b2BodyMassSettings settings;
    b2BodyMassSettings& GetMassSettings() override { return settings; }
    void RefreshBodyConstraints(bool) override {}
};

void StepWithSettings(const Physics2DSettings& settings)
{
    b2PhysicsWorld& world = *GetPhysics2DContext()->world;
    FuzzOwner owners[3];
    b2RigidBody* bodies[3];
    b2ShapeGeometry box;
    b2MakeBox(box, 0.5f, 0.5f, b2Vector(), 0.0f);
    b2ShapeGeometry circle;
    b2MakeCircle(circle, b2Vector(), 0.5f);
    b2ShapeGeometry ground;
    b2MakeBox(ground, 20.0f, 0.5f, b2Vector(0.0f, -0.5f), 0.0f);
    b2ColliderDef groundCollider;
    groundCollider.shape = &ground;
    b2Collider* groundShape = GetPhysics2DContext()->groundBody->AddCollider(groundCollider);
    for (int i = 0; i < 3; ++i)
    {
        b2RigidBodyDef definition;
        definition.kind = kDynamicBody;
        definition.position = b2Vector(static_cast<float>(i) * 0.8f, 1.0f + static_cast<float>(i));
        definition.owner = &owners[i];
        definition.continuous = i == 2;
        bodies[i] = world.AddBody(definition);
        b2ColliderDef collider;
        collider.shape = i == 1 ? &circle : &box;
        collider.density = 1.0f;
        collider.restitution = 0.5f;
        bodies[i]->AddCollider(collider);
    }
    for (int step = 0; step < kSteps; ++step)
    {
        world.StepWorld(kStep, settings.m_VelocityIterations, settings.m_PositionIterations);
        for (b2RigidBody* body : bodies)
        {
            if (!b2IsFinite(body->GetPosition()) || !b2IsFinite(body->GetAngle()) || !b2IsFinite(body->GetLinearVelocity()))
                __builtin_trap();
        }
    }
    for (b2RigidBody* body : bodies)
        world.RemoveBody(body);
    GetPhysics2DContext()->groundBody->RemoveCollider(groundShape, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    static bool s_Hooked = false;
    if (!s_Hooked)
    {
        s_Hooked = true;
        RegisterDefaultConversions();
    }
    if (size < 1 || GetPhysics2DContext() == nullptr)
        return 0;

    Physics2DSettings* settings = NewObject<Physics2DSettings>();
    settings->Reset();
    dynamic_array<uint8_t> stored(MemoryLabel::Test);
    stored.assign(data + 1, data + size);
    switch ((data[0] >> 4) & 3)
    {
    case 0: FuzzReadStream<StreamReader>(*settings, stored); break;
    case 1: FuzzReadStream<SwappingStreamReader>(*settings, stored); break;
    default:
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(*settings, tree, 0);
        FuzzReadConverting(*settings, tree, stored, ((data[0] >> 4) & 3) == 3);
        break;
    }
    }
    settings->CheckConsistency();
    settings->OnAfterLoad(0);
    for (int layer = 0; layer < 33; ++layer)
        (void)GetIgnoreLayerCollision(*settings, layer, 31 - layer);
    StepWithSettings(*settings);

    // The next input starts from the defaults.
    settings->Reset();
    SetWorldGravityFromSettings(*settings);
    DestroyAndFreeObject(settings);
    return 0;
}
