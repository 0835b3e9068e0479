#pragma once

class Object;

// Least form, until the engine's checked destroy lands: destroys the object at once (null is
// ignored); a game object takes its components and its hierarchy with it. Assets are refused unless
// allowDestroyingAssets. Answers 0. Main thread.
int DestroyObjectChecked(Object* object, bool allowDestroyingAssets);
