#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"

TAVIX_IMPLEMENT_OBJECT(Animator, 95, .initialize = &Animator::InitializeClass, .cleanup = &Animator::CleanupClass)

void Animator::InitializeClass()
{
    BuildHumanNameLists();
    gaitmor::RegisterStateMachineMessageSlots();
}

void Animator::CleanupClass()
{
    FreeHumanNameLists();
}
