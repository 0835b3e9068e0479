#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Object;
struct TypeRecord;

// Object creation, destruction and queries on behalf of scripts: Destroy / DestroyImmediate,
// ScriptableObject creation, FindObjectsOfType and the native type behind a script class. Failures are
// logged and answer null; nothing here raises. Main thread.

// Destroy(object, delay): refused outside play mode. A delay of 0 or less disables the behaviour, or
// every behaviour of the game object and of its direct children, at once; the destruction is queued.
void DestroyObjectDelayedFromScript(int32_t instanceID, float delay);
void DestroyObjectImmediateFromScript(Object* object, bool allowDestroyingAssets);

ScriptingObject* CreateScriptableObjectFromType(ScriptingSystemType* type, bool runAwake);
ScriptingObject* CreateScriptableObjectByName(const core::string& className);
// The native side of a scriptable object made with the language's constructor (with a warning).
void CreateScriptableObjectForManaged(ScriptingObject* object);

// The native type holding instances of the class: VortanBehaviour for script classes, the type of the
// same name for engine-API classes; null when none.
const TypeRecord* NativeTypeForScriptClass(ScriptingClass* klass);

// mode 1: live scene objects only (FindObjectsOfType); mode 0: assets and inactive objects too.
ScriptingArray* FindAllObjectsOfType(ScriptingSystemType* type, int mode);
