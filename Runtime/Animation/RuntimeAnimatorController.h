#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class VortanBehaviour;
struct ClipBindingSet;
struct StateMachineBehaviourVectorDescription;
namespace gaitmor
{
struct ControllerConstant;
}

// The base of animator controllers. Its users are the animators that run it; its dependencies link
// it as a user of every clip it plays, so that a clip's change reaches it.
class RuntimeAnimatorController : public NamedObject
{
    TAVIX_DECLARE_OBJECT(RuntimeAnimatorController, NamedObject)

public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this), m_Dependencies(this) {}

    // Tells every user the controller changed, then lets go of the clips and of the users.
    void CleanupBeforeDestroy() override;

    virtual const gaitmor::ControllerConstant* GetControllerConstant() const = 0;
    // Null until the controller's clips are bound.
    virtual const ClipBindingSet* GetClipBindingSet() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const = 0;
    // The text of an id, or the empty string.
    virtual core::string StringFromID(uint32_t id) const = 0;
    virtual const dynamic_array<PPtr<VortanBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // Whether the controller stands in for another; no controller here does.
    virtual bool IsStandInController() const { return false; }
    // Links the controller as a user of every clip of its list that resolves (a clip listed twice
    // twice); the former links go first.
    virtual void UpdateClipDependencies();
    virtual dynamic_array<PPtr<AnimationClip>> GetAnimationClipsCopy() const = 0;

    void NotifyUsers(const EngineMessage& message);
    ObjectUserList& GetObjectUsers() { return m_Users; }
    ObjectUserList& GetDependencies() { return m_Dependencies; }

private:
    ObjectUserList m_Users;
    ObjectUserList m_Dependencies;
};
