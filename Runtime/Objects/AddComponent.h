#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class GameObject;
struct VortanClass;
class VortanScript;
namespace Tavix
{
class Component;
}

// Adding components at run time with every rule of ComponentRequirements: requirements are created
// first, in order, then the requested component. Errors are an optional out-string: when error is
// null the same decisions are taken and no text is built; texts are appended. Script assets and classes
// are reached through ScriptComponentAdding. Main thread.

// One class considered while serving a request: a native class, or VortanBehaviour with its script class.
struct PlannedComponent
{
    int32_t classID;
    VortanClass* scriptClass;
};
using ComponentPlan = dynamic_array<PlannedComponent>;

// The validating entry: plans, then creates the creation list in order. The result is the component
// made for the requested class; components created before a failing creation stay.
Tavix::Component* AddComponent(GameObject* gameObject, int classID, VortanClass* scriptClass, core::string* error);
// As AddComponent; with a null error the refusal is logged as an error instead (engine callers).
Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                        core::string* error);
// Checks the request and appends what must be created to creationList (requirements first); planned
// holds every class considered. False with the first refusal's text.
bool PlanComponentAddition(GameObject* gameObject, int classID, VortanClass* scriptClass, ComponentPlan& creationList,
                           ComponentPlan& planned, core::string* error);
// By class name, with or without the "TavixEngine." prefix; a script class name adds a script.
Tavix::Component* AddComponentByName(GameObject* gameObject, const char* name, core::string* error);
// Each name in order; each failure is logged as an error and the following names are still added.
void AddComponentsByName(GameObject* gameObject, const char* const* names, int count);
// No rules: finds the script of scriptClass and creates the component.
Tavix::Component* AddComponentWithScriptClass(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                              core::string* error);
// Creates, attaches, resets (the transform made unique, a script given its class), tells the game
// object "OnDidAddComponent" and wakes it with 4. Null when creation fails or the script's constructor
// destroyed the new behaviour.
Tavix::Component* AddComponentInternal(GameObject* gameObject, int classID, VortanClass* scriptClass,
                                       VortanScript* script, core::string* error);
// Create, attach, reset and wake; no checks and no message (a game object without transform, canvases).
Tavix::Component* AddComponentUnchecked(GameObject* gameObject, int classID);
// A new registered component (label BaseObject), reset; null with "Failure to create component ..." otherwise.
Tavix::Component* CreateComponentOfClass(int classID, core::string* error);
// The first component of the class or a derived one; for VortanBehaviour the first script whose class
// is the script's class or derives from it.
Tavix::Component* FindComponentByClassIDOrScript(GameObject* gameObject, int classID, VortanScript* script);

