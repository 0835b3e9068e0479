#pragma once

#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Objects/TimeManager.h"

// The engine side of the 2D benchmarks: the module, its manager and a box collider of the benches' own.
namespace Physics2DBench
{
// A box collider of the bench's own: the class list holds no concrete 2D collider, and the bench cannot
// add a class once another benchmark numbered the types, so it is made as a Collider2D.
class BenchBoxCollider2D final : public Collider2D
{
public:
    BenchBoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    b2Vector halfSize{0.5f, 0.5f};

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override
    {
        const b2Vector corners[4] = {{-halfSize.x, -halfSize.y}, {halfSize.x, -halfSize.y}, {halfSize.x, halfSize.y}, {-halfSize.x, halfSize.y}};
        b2Vector placed[4];
        for (int i = 0; i < 4; ++i)
            placed[i] = PlaceOnBody(toBody, corners[i]);
        return b2MakePolygon(shape, placed, 4);
    }
};

inline long g_Messages = 0;

inline void CountCollisionMessage(Tavix::Component*, int, MessageData*)
{
    ++g_Messages;
}

// fixedStep is the step the manager takes.
inline Physics2DManager* EnsureEngine(float fixedStep)
{
    if (GetPhysics2DContext() == nullptr && GetBehaviourManagerPtr() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    MessageDispatchTable& table = GetMessageDispatchTable();
    if (!EngineMessages::OnTransformChanged.IsValid())
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    Collider2D::RegisterMessageHandlers(table);
    for (const EngineMessage* message : {&EngineMessages::OnCollisionEnter2D, &EngineMessages::OnCollisionStay2D,
                                         &EngineMessages::OnCollisionExit2D})
        table.AddMessageCallback(TypeOf<Collider2D>(), *message, &CountCollisionMessage, message->parameterType);
    table.BuildHandledBits();
    Physics2DModuleStart();
    InitializePhysics2DManager();
    if (GetTimeManager() == nullptr)
        SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
    GetTimeManager()->SetFixedTimestep(fixedStep);
    return static_cast<Physics2DManager*>(GetPhysics2DManager());
}

inline GameObject* MakeObject(Vector3f position)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    Transform* transform = NewObject<Transform>();
    gameObject->AttachComponent(transform);
    transform->SetPositionAndRotation(position, Quaternionf::identity);
    return gameObject;
}

inline BenchBoxCollider2D* MakeCollider()
{
    auto* collider = static_cast<BenchBoxCollider2D*>(ProduceObject<BenchBoxCollider2D>(MemoryLabel::BaseObject, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(collider);
    return collider;
}

} // namespace Physics2DBench
