#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Avatar.h"

TAVIX_IMPLEMENT_OBJECT(Animator, 95, .initialize = &Animator::InitializeClass, .cleanup = &Animator::CleanupClass)

void Animator::InitializeClass()
{
    BuildHumanNameLists();
}

void Animator::CleanupClass()
{
    FreeHumanNameLists();
}
