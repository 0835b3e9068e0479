#pragma once

class Object;

// The immediate destroy a delayed destroy carries out: the engine's checked destroy, assets refused.
// Null is ignored. Main thread.
void DestroyObjectForDelayedCall(Object* object);
