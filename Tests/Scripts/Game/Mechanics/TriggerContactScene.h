#pragma once

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

// Trigger volumes and the pieces that walk through them, on the engine's physics: every frame starts
// with a physics step whose reports send the trigger messages, then runs the frame as the level does.
namespace TapToMoveTests
{
class TriggerContactScene : public TapToMoveScene
{
public:
    // A static unit trigger box at position.
    TavixEngine::GameObject* TriggerBox(const char* name, std::initializer_list<const char*> components, Vector3f position)
    {
        std::vector<const char*> all = {"BoxCollider"};
        all.insert(all.end(), components.begin(), components.end());
        TavixEngine::GameObject* object = Object(name, {}, position);
        for (const char* component : all)
            AddComponentByName(Native(object), component, nullptr);
        NativeComponent<BoxCollider>(object)->SetIsTrigger(true);
        return object;
    }
    // A body without gravity with a small box, moved by its transform (static-kinematic pairs report
    // nothing); tag may be null.
    TavixEngine::GameObject* Walker(const char* name, const char* tag, Vector3f position)
    {
        TavixEngine::GameObject* walker = Object(name, {"BoxCollider", "Rigidbody"}, position);
        Rigidbody* body = NativeComponent<Rigidbody>(walker);
        body->SetUseGravity(false);
        walker->get_transform()->set_localScale(TavixEngine::Vector3(kWalkerSize, kWalkerSize, kWalkerSize));
        if (tag != nullptr)
            walker->set_tag(System::String::New(tag));
        return walker;
    }
    void Step()
    {
        m_Physics->Simulate();
        Frame();
    }
    void StepFor(double seconds) { Steps(static_cast<int>(seconds / kFrameTime) + 1); }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    // Puts the walker at the world position and lets one frame report what changed.
    void MoveTo(TavixEngine::GameObject* walker, Vector3f position)
    {
        walker->get_transform()->set_position(TavixEngine::Vector3(position.x, position.y, position.z));
        Step();
    }

    static GameObject* Native(TavixEngine::GameObject* object) { return static_cast<GameObject*>(ScriptingObjectToNative(object)); }
    template <class T>
    static T* NativeComponent(TavixEngine::GameObject* object)
    {
        return Native(object)->GetComponent<T>();
    }

    static constexpr float kWalkerSize = 0.5f;
};
} // namespace TapToMoveTests
