#pragma once

#include <map>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"

// Behaviours with their script assets, as a loaded scene has them (a binding finds a behaviour by its
// script); the assets go with this record.
class ScriptAssets
{
public:
    ScriptAssets() = default;
    ScriptAssets(const ScriptAssets&) = delete;
    ScriptAssets& operator=(const ScriptAssets&) = delete;
    ~ScriptAssets()
    {
        for (auto& entry : m_Scripts)
            DestroyAndFreeObject(entry.second);
    }

    VortanBehaviour* Add(GameObject* gameObject, ScriptingClass* klass)
    {
        auto* behaviour = static_cast<VortanBehaviour*>(AddComponentWithScriptClass(gameObject, ClassID::kVortanBehaviour, klass, nullptr));
        VortanScript*& script = m_Scripts[klass];
        if (script == nullptr)
            script = CreateVortanScriptForClass(klass);
        behaviour->SetScript(script->GetInstanceID(), behaviour->GetInstance());
        return behaviour;
    }

private:
    std::map<ScriptingClass*, VortanScript*> m_Scripts;
};
