/*
 * Owns the one Physics2DContext and ties its world and manager to the player loop. The two parts
 * have separate lifetimes: start and stop handle the context with its world, while the engine
 * callbacks handle the manager. Each side picks up or clears the shared manager pointer, so they
 * may come and go in either order. The loop hooks reach the manager through the context and do
 * nothing until both exist.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{

Physics2DContext* g_Physics2DContext = nullptr;

void* PassThrough(void* argument)
{
    return argument;
}
} // namespace

Physics2DContext* GetPhysics2DContext()
{
    return g_Physics2DContext;
}

void Physics2DModuleStart()
{
    if (g_Physics2DContext != nullptr)
        return;
    Physics2DContext* context = TAVIX_NEW(Physics2DContext, MemoryLabel::Physics);
    g_Physics2DContext = context;
    // Null when the engine's initialisation has not run yet; InitializePhysics2DManager then fills
    // it in.
    context->manager = GetIPhysics2D();
    CreatePhysics2DWorld(*context, Physics2DSettings::kDefaultGravity);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.entries[kLoopPhysics2DSimulate] = &Physics2DSimulateHook;
    loop.entries[kLoopPhysics2DPostFixed] = &Physics2DPostFixedHook;
}

void Physics2DModuleStop()
{
    Physics2DContext* context = g_Physics2DContext;
    if (context == nullptr)
        return;
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // Only the module's own hooks are cleared: a slot that holds another function by now is left
    // alone.
    if (loop.entries[kLoopPhysics2DSimulate] == &Physics2DSimulateHook)
        loop.entries[kLoopPhysics2DSimulate] = nullptr;
    if (loop.entries[kLoopPhysics2DPostFixed] == &Physics2DPostFixedHook)
        loop.entries[kLoopPhysics2DPostFixed] = nullptr;
    DestroyPhysics2DWorld(*context);
    context->manager = nullptr;
    TAVIX_DELETE(context, MemoryLabel::Physics);
    // The global goes last, so the getters still find the context while the world is being torn
    // down.
    g_Physics2DContext = nullptr;
}

void CreatePhysics2DWorld(Physics2DContext& context, Vector2f gravity)
{
    context.world = TAVIX_NEW(b2PhysicsWorld, MemoryLabel::Physics2D, b2Vector(gravity.x, gravity.y));
    // The world receives the addresses of the context's own members, so the context must outlive
    // the world. Physics2DModuleStop keeps to that by destroying the world first.
    context.world->InstallContactListener(&context.listener);
    context.world->InstallContactFilter(&context.filter);
    b2RigidBodyDef ground;
    ground.kind = kStaticBody;
    ground.awake = false;
    context.groundBody = context.world->AddBody(ground);
}

void DestroyPhysics2DWorld(Physics2DContext& context)
{
    if (context.world == nullptr)
        return;
    // The ground body has to go while its world still exists.
    if (context.groundBody != nullptr)
        context.world->RemoveBody(context.groundBody);
    context.groundBody = nullptr;
    TAVIX_DELETE(context.world, MemoryLabel::Physics2D);
    context.world = nullptr;
}

void ResetPhysics2DWorldIfEmpty(Physics2DContext& context)
{
    // The ground body counts as one: a count of 1 is an empty world, 2 means another body lives in
    // it.
    if (context.world == nullptr || context.world->GetBodyCount() > 1)
        return;
    b2RigidBody* ground = context.groundBody;
    // Colliders without a rigid body and joints anchored to the ground do not raise the body
    // count, yet a replaced world would take their library objects with it.
    if (ground != nullptr && (ground->GetColliderCount() != 0 || ground->HasJointLinks()))
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    DestroyPhysics2DWorld(context);
    // The ground body changes together with the world, so pointers from the getters must not be
    // kept across this call.
    CreatePhysics2DWorld(context, settings != nullptr ? settings->m_Gravity : Physics2DSettings::kDefaultGravity);
}

IPhysics2D* GetPhysics2DManager()
{
    return g_Physics2DContext != nullptr ? g_Physics2DContext->manager : nullptr;
}

b2RigidBody* GetPhysics2DGroundBody()
{
    return g_Physics2DContext != nullptr ? g_Physics2DContext->groundBody : nullptr;
}

b2PhysicsWorld* GetPhysics2DWorldInstance()
{
    return g_Physics2DContext != nullptr ? g_Physics2DContext->world : nullptr;
}

void Physics2DSimulateHook()
{
    if (!GetPlayStateAtFrameStart())
        return;
    if (IPhysics2D* manager = GetPhysics2DManager())
        manager->Simulate();
}

void Physics2DPostFixedHook()
{
    if (!GetPlayStateAtFrameStart())
        return;
    if (IPhysics2D* manager = GetPhysics2DManager())
        manager->InterpolatePoses();
}

void InitializePhysics2DManager()
{
    // A second call keeps the manager already published.
    if (GetIPhysics2D() != nullptr)
        return;
    Physics2DManager* manager = TAVIX_NEW(Physics2DManager, MemoryLabel::Physics2D);
    SetIPhysics2D(manager);
    // The settings' class initialisation may have started the module before the engine's.
    if (g_Physics2DContext != nullptr)
        g_Physics2DContext->manager = manager;
}

void CleanupPhysics2DManager()
{
    IPhysics2D* manager = GetIPhysics2D();
    if (manager == nullptr)
        return;
    // Both published pointers are cleared before the manager is destroyed, so nothing reaches it
    // during its destructor.
    if (g_Physics2DContext != nullptr && g_Physics2DContext->manager == manager)
        g_Physics2DContext->manager = nullptr;
    SetIPhysics2D(nullptr);
    // The cast relies on the published interface being the Physics2DManager made by
    // InitializePhysics2DManager.
    TAVIX_DELETE(static_cast<Physics2DManager*>(manager), MemoryLabel::Physics2D);
}

void RegisterModule_Physics2D(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializePhysics2DManager, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupPhysics2DManager, nullptr, nullptr);
}
