#pragma once

class Camera;
class Matrix4x4f;
class SharedRendererScene;
struct CameraCullOutput;
struct CameraRenderMatrices;
struct ShaderPassContext;

// One camera's frame, from its culled scene to the last command-buffer event. The camera keeps its
// data, matrices, viewport and targets; these drive it. Main thread only.

// Draws the culled scene into the camera's target: the engine's pre-render list and "OnPreRender",
// the shared scene, the shadow maps and depth textures, the render set-up (with the given matrices,
// else the camera's own), the loops, halos and flares, "OnRenderObject", the final image filters,
// the GUI layer and the clean-up. Refuses re-entry with a warning; scripts that destroy the camera
// end the render there.
void RenderCamera(Camera& camera, CameraCullOutput& cullResults, ShaderPassContext& passContext, int renderFlags,
                  const CameraRenderMatrices* matrices = nullptr);

// The render loops on the shared scene with the render's pass state, then the post-render layers.
void DoRender(Camera& camera, CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
              int renderFlags);

// Unless a replacement render: the post-render callbacks, "OnPostRender" and "FireOnPostRender";
// then the device's front-face inversion off and the shaders' sub-shaders re-selected. False when a
// callback or script destroyed the camera meanwhile (it is then not touched again).
bool DoRenderPostLayers(Camera& camera, int renderFlags);

// Halos, then lens flares when the camera's game object has an enabled flare layer; nothing for a
// replacement render.
void RenderHalosAndFlares(Camera& camera, const CameraCullOutput& cullResults, ShaderPassContext& passContext,
                          const Matrix4x4f& worldToCamera);
