#pragma once

// The deferred shading loop's reflections: after the G-buffer, the sky's reflection and then each
// active reflection probe's box are drawn into "Deferred Reflections" from the G-buffer's normals,
// specular colour and depth, and the result is added to the light target. Main thread.
class Material;
class RenderLoopContext;
class RenderTexture;
struct ShaderPassContext;

// The built-in target slot of the reflections target.
constexpr int kDeferredReflectionsBuiltinTarget = 14;

// Draws the reflections with the material (pass 0 per probe, pass 1, when present, the composite
// into lightTarget) between camera events 21 and 22. A reflections target that cannot be made logs
// an error and draws nothing.
void DrawDeferredReflections(RenderLoopContext& context, Material& material, RenderTexture& cameraTarget,
                             RenderTexture& lightTarget, bool hdr, ShaderPassContext& passContext);
