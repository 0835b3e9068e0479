#pragma once

class Object;

// The immediate destroy a delayed destroy carries out, until the engine's checked destroy exists:
// refuses assets, a transform on its own and an object already being destroyed (each logged as an
// error); a component leaves its game object's list first; a game object takes its components and its
// children's subtrees with it and leaves its parent's children. Null is ignored. Main thread.
void DestroyObjectForDelayedCall(Object* object);
