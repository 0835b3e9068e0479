#pragma once

// The built-in materials of the light effects a camera draws after its scene: halos with the graphics
// settings' "m_LightHalo" shader, lens flares with its "m_LensFlare" shader (the engine's own
// "Hidden/Internal-Halo" and "Hidden/Internal-Flare" when the entry names none). Each is made once,
// with hide flags 61. Main thread.
class Material;

// Null (with the error "This custom render path shader needs to have at least 1 passes.") when the
// shader has no pass; null without a log when there is no shader or the entry is switched off.
Material* GetHaloMaterial();
Material* GetLensFlareMaterial();
// The deferred shading loop's lights and final pass: the "m_Deferred" entry's shader, else the
// engine's "Hidden/Internal-DeferredShading"; it needs two passes.
Material* GetDeferredShadingMaterial();
// The legacy deferred lighting loop's lights: the "m_LegacyDeferred" entry's shader, else the engine's
// "Hidden/Internal-PrePassLighting" (pass 0 for LDR, pass 1 for HDR light buffers).
Material* GetLegacyDeferredLightingMaterial();
// The deferred shading loop's reflections: the "m_DeferredReflections" entry's shader, else the
// engine's "Hidden/Internal-DeferredReflections" (pass 0 a probe, pass 1 the composite); null when
// the entry is switched off.
Material* GetDeferredReflectionsMaterial();
// A deferred camera's depth-normals texture from its G-buffer: the engine's
// "Hidden/Internal-CombineDepthNormals"; null when it is missing.
Material* GetCombineDepthNormalsMaterial();
// Forgets them all (the engine's clean-up, tests that replace the shaders).
void ForgetLightEffectMaterials();
