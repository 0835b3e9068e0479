#pragma once

// Animation reaching renderer properties: material slots (binding type 21) and material property
// values (22) of every renderer, its receive-shadows flag (26), the local z of rect transforms (28),
// blend-shape weights of skinned renderers (20), the sprite of sprite renderers (23) and the width
// multiplier of line and trail renderers (29 and 30). Each class registers its bindings at start-up
// and takes them back at cleanup. Main thread.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
void RegisterBlendShapeAnimationBinding();
void UnregisterBlendShapeAnimationBinding();
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
void RegisterTrailRendererAnimationBinding();
void UnregisterTrailRendererAnimationBinding();
