/*
 * Builds the controller manager in kit memory with placement new and takes it down again,
 * destructor first and free second.
 */
#include "Runtime/Physics/Kit/KitControllers.h"

#include "Runtime/Physics/Kit/KitPhysics.h"

namespace PhysicsKit
{
ControllerManager* CreateControllerManager(Scene& scene)
{
    void* memory = KitAllocate(sizeof(ControllerManager), "ControllerManager");
    return memory != nullptr ? new (memory) ControllerManager(scene) : nullptr;
}

void ControllerManager::release()
{
    this->~ControllerManager();
    KitFree(this);
}
} // namespace PhysicsKit
