#pragma once

#include "Platform/GIKit/GIKitTypes.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ImageView;
class Material;
class RenderSettings;

// Six cube faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x resolution float4 texels, one face after
// the other: the sky as the GI kit takes it.
struct EnvironmentFaceTarget
{
    GIKit::Float4* texels = nullptr;
    int resolution = 0;
    float intensity = 1.0f;
};

constexpr int kEnvironmentFaceBytesPerTexel = 16;

// Converts one read-back face (ARGB32 or ARGB float, square, of the target's resolution) into the
// face's texels: the intensity applies in gamma space, the result is linear with alpha 1. Any other
// format, a face outside 0-5 or an image of another size leaves the target unchanged (false).
bool WriteEnvironmentFace(const EnvironmentFaceTarget& target, const ImageView& image, int face, bool gammaSource);

// The sun's transform applied to (0, 0, -1); (0, 0, -1) without a sun.
Vector3f GetSunDirection(const RenderSettings& settings);

// The six faces of the skybox as the cube-face table orients them, drawn with the device and read
// back; false without a usable device or target.
bool RenderSkyboxEnvironment(Material& skybox, const RenderSettings& settings, const EnvironmentFaceTarget& target);

// Each texel's first byte moves to the end (ARGB to RGBA).
void ConvertARGBToRGBA(uint32_t* texels, size_t count);
