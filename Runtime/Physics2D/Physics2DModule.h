#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"

class IPhysics2D;
class b2PhysicsWorld;
class b2RigidBody;
struct ModuleCallbacks;

// The 2D physics module: the one world of the program with its static ground body, and the manager
// that steps it. Main thread.
//
// Started by the class initialisation of Physics2DSettings (the world exists from then on) and
// stopped by its cleanup; the manager (Physics2DManager) comes and goes with the engine's module
// callbacks. The player loop reaches it through slot 39 (one fixed step) and slot 43 (poses after the
// fixed steps), both only while the player plays.
struct Physics2DContext
{
    IPhysics2D* manager = nullptr;
    b2PhysicsWorld* world = nullptr;
    // Static, at the origin: carries colliders without a rigid body and anchors the axis joints.
    b2RigidBody* groundBody = nullptr;
    // Installed into every world the context makes.
    CollisionListener2D listener;
    ContactFilter2D filter;
};

// Null outside module start and stop.
Physics2DContext* GetPhysics2DContext();

// Builds the context and the world (gravity (0, -9.81) until the settings push theirs) and installs
// the player-loop hooks. Nothing when already started.
void Physics2DModuleStart();
// Destroys the world and the context and clears the hooks.
void Physics2DModuleStop();

void CreatePhysics2DWorld(Physics2DContext& context, Vector2f gravity);
void DestroyPhysics2DWorld(Physics2DContext& context);
// Replaces the world with a fresh one (the settings' gravity) when nothing but the bare ground body
// lives in it; otherwise nothing.
void ResetPhysics2DWorldIfEmpty(Physics2DContext& context);

// The context's manager (null without module or engine initialisation), its ground body.
IPhysics2D* GetPhysics2DManager();
b2RigidBody* GetPhysics2DGroundBody();
b2PhysicsWorld* GetPhysics2DWorldInstance();

// Player-loop slots 39 and 43: Simulate and InterpolatePoses on the manager, while playing.
void Physics2DSimulateHook();
void Physics2DPostFixedHook();

// The module's engine callbacks: initialisation makes the Physics2DManager and publishes it
// (SetIPhysics2D); cleanup destroys it.
void RegisterModule_Physics2D(ModuleCallbacks& callbacks);
void InitializePhysics2DManager();
void CleanupPhysics2DManager();
