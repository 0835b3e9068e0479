#pragma once

// The script runtime of the UI benchmarks: the engine image, the UI framework's and the benchmark's own.
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/ScriptImage.h"

namespace UiBench
{
// The first call in a process names the images; a later one (another UI benchmark's) finds them loaded.
inline void StartUiBenchRuntime(const char* benchImage)
{
    BehaviourBench::StartBenchScriptRuntime();
    if (GetVortanManager() == nullptr)
    {
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll", TavixEngine::UI::kImage, benchImage};
        manager->OnAfterLoad(0);
    }
}

// A script component of the class on the object.
inline TavixEngine::Component* AddScript(::GameObject* object, VortanClass* klass)
{
    return static_cast<TavixEngine::Component*>(AddComponentWithType(object, ScriptingClassGetSystemType(klass)));
}

// An active object with a rect transform, under the parent when one is given.
inline ::GameObject* NewUiObject(::GameObject* parent)
{
    ::GameObject* object = CreateGameObjectWithTransform("Element");
    AddComponentByName(object, "RectTransform", nullptr);
    if (parent != nullptr)
        object->FindTransform()->SetParent(parent->FindTransform());
    object->Activate();
    return object;
}
} // namespace UiBench
