#pragma once

#include "Runtime/Animation/AnimationLinkList.h"

class Animation;

// The legacy Animation components due for updates: the normal list runs once per frame (after the
// delayed calls that follow the script update), the fixed list inside each fixed step (after the
// scripts' fixed update, before physics). A component is in at most one list.
struct AnimationManager
{
    AnimationLinkList<Animation> normalList;
    AnimationLinkList<Animation> fixedList;
};

// Null outside the module's life (the Animation class's start-up to its shutdown).
AnimationManager* GetAnimationManager();

// One pass over the list of the current step (fixed inside a fixed step): each component is moved to
// the end of the manager's list and updated with the time manager's current time. Components leaving
// during the pass are skipped; ones joining are first updated in the next pass.
void UpdateAnimationManager(AnimationManager& manager);

// Module start: the manager, the two player-loop hooks and the network state provider. Stop frees the
// manager and the provider; the hooks stay.
void StartLegacyAnimationModule();
void StopLegacyAnimationModule();

// The time manager's current time (0 without one) and whether a fixed step is running.
double GetAnimationCurrentTime();
bool IsAnimationInsideFixedStep();
