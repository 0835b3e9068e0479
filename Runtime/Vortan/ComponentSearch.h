#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/ScriptingTypes.h"

class GameObject;

// Component queries of scripts: the wanted type is an engine-API class mapped to a native component
// type, a script class (behaviours of it or of a derived class) or an interface (behaviours and native
// components whose class implements it). Main thread.
struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    ScriptingSystemType* type = nullptr; // must not be null
    ScriptingObject* resultList = nullptr; // a managed List<T> to refill, or null for an array result
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    int32_t direction = 0; // 0: the start object and its descendants; 1: it and its ancestors
    bool useTypeAsArrayElement = false;
};

enum ComponentSearchKind
{
    kSearchNative = 0,
    kSearchScriptClass = 1,
    kSearchInterface = 2,
};

// The single wrapper, a new array, or null when the request's list was filled. A null type raises
// ArgumentException "Type cannot be null.".
ScriptingObject* GetComponentsImplementation(const ComponentSearchRequest& request);
// The single-result query with a fast path for native component types.
ScriptingObject* GetComponentByType(GameObject& gameObject, ScriptingSystemType* type);
// By class name: a native component type's name, else a script class's name.
ScriptingObject* GetComponentByName(GameObject& gameObject, const core::string& name);
// False for a null type or one without class.
bool ClassifySearchType(ScriptingSystemType* type, ComponentSearchKind* kind);
