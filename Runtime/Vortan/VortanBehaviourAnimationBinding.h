#pragma once

// The animation binding of a script behaviour's enabled state, registered with the class.
void RegisterVortanBehaviourAnimationBinding();
void UnregisterVortanBehaviourAnimationBinding();
