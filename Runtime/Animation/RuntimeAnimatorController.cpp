/*
 * Links a controller to the clips it plays and passes messages on to its own users.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"

TAVIX_IMPLEMENT_OBJECT(RuntimeAnimatorController, 93, .isAbstract = true)

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // Sent first, since clearing m_Users would leave nobody to tell.
    NotifyUsers(EngineMessages::OnDidModifyAnimatorController);
    m_Dependencies.Clear();
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::UpdateClipDependencies()
{
    const dynamic_array<PPtr<AnimationClip>> clips = GetAnimationClipsCopy();
    // Old links go before new ones are added; otherwise repeated updates would pile up links.
    m_Dependencies.Clear();
    m_Dependencies.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        if (AnimationClip* clip = reference)
            clip->AddObjectUser(m_Dependencies);
    }
}

void RuntimeAnimatorController::NotifyUsers(const EngineMessage& message)
{
    m_Users.SendMessage(message, nullptr);
}
