#pragma once

#include <cstdint>

#include "Runtime/Foundation/Threads/Mutex.h"

class Object;

// The object-creation lock: one recursive mutex for the process. It guards the instance-id map and
// the runtime-id counter and is held during every registration and every destruction through
// DestroyAndFreeObject. Subsystems that look up or register objects while other threads may create
// them take it too.
Mutex& GetObjectCreationMutex();
void LockObjectCreation();
void UnlockObjectCreation();

// Destroys and frees one object (null does nothing): a persistent object is first made
// unpersistent in the persistence layer ("destroyed"); then, under the object-creation lock, the
// destroy event fires, the object leaves the id map, CleanupBeforeDestroy runs, its id becomes 0 and
// its script wrapper is detached; finally it is destructed and freed under its own label.
void DestroyAndFreeObject(Object* object);
// Makes the id unpersistent (forget, not destroyed), then destroys and frees the object registered
// under it, if any. Used at shutdown.
void DestroyObjectByInstanceID(int32_t instanceID);
// DestroyAndFreeObject without the persistence call and without the lock, for shutdown code that
// already serialises access.
void DestroyWithoutLocking(Object* object);
// Destructs and frees an object that was created unregistered (creation mode 1) and never
// registered: no events, no id map.
void DeleteUnregisteredObject(Object* object);
