#pragma once

// GPU work on whole cube render textures for the reflection probes: blending two cube maps and
// turning a rendered cube map into a mip chain of progressively blurred reflections. Both draw one
// full-face quad per face and mip with the hidden shaders "Hidden/CubeBlend", "Hidden/CubeCopy" and
// "Hidden/CubeBlur" (found by name through the script mapper, each material made once). Main thread,
// inside or outside a device frame.
class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;
struct ShaderPassContext;

// The pass one face is drawn with: pass 0 of material, then the values of sheet (emptied after the
// draw, so each face sets its own).
struct CubeFacePass
{
    Material* material;
    ShaderPropertySheet* sheet;
    ShaderPassContext* passContext;
};

// Draws face (0-5: +X, -X, +Y, -Y, +Z, -Z) of mip of target as one quad at depth z, its corners
// carrying the face's cube directions as texture coordinates.
void DrawCubeFace(GfxDevice& device, CubeFacePass& pass, RenderTexture* target, int mip, int face, float z);

// Every face of every mip of target (mip 0 only without mip maps) becomes a mix of a and b with blend
// clamped to 0..1. False when "Hidden/CubeBlend" is missing or a texture is null.
bool BlendCubemaps(RenderTexture* a, RenderTexture* b, RenderTexture* target, float blend);

// The blurred mip chain of target for the faces of faceMask (bits 0-5), drawn for mips firstMip..
// lastMip, the odd mips through scratch (which may be target itself). With remapRoughness the mips
// are then redrawn from the chain at the levels of a roughness ramp. Bit 0 of option: the mip below
// firstMip is already in scratch. Returns 1 when the chain is complete (only a call with face 5 in
// the mask can complete it), 0 otherwise, -1 when it cannot run (a null texture, a missing shader).
int ConvolveCubemap(RenderTexture* target, RenderTexture* scratch, int option, int faceMask, int firstMip, int lastMip,
                    bool remapRoughness);

// Forgets the cached materials (the engine's clean-up, tests that replace the shaders).
void ForgetCubemapHelperMaterials();
