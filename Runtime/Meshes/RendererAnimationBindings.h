#pragma once

// Animation reaching the sprite of sprite renderers (binding type 23) and the width multiplier of
// line and trail renderers (binding types 29 and 30). Each class registers its binding at start-up
// and takes it back at cleanup. Main thread.
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
void RegisterTrailRendererAnimationBinding();
void UnregisterTrailRendererAnimationBinding();
