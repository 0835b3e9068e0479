#pragma once

// The sky behind everything a camera draws: six-pass materials on the faces of a unit cube, any
// other material on a sphere built once from an octahedron, scaled to the camera's far distance and
// drawn with an infinitely far projection. Both vertex buffers belong to the device that made them.
// Main (render) thread.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class CameraSkyboxOverride;
class GfxDevice;
class Material;
struct ShaderPassContext;

constexpr int kSkyboxFaceCount = 6;
constexpr int kSkyboxVerticesPerFace = 6;
constexpr uint32_t kSkyboxQuadVertexSize = 24;
constexpr uint32_t kSkyboxSphereVertexSize = 28;

// The sky component's own material; null for no component or none set.
Material* GetCustomSkyboxMaterial(const CameraSkyboxOverride* sky);
// Draws the sky for camera into the current render target with the render's pass state; the device's
// matrices are as before on return. Nothing without a material.
void RenderSkybox(Material* material, const Camera& camera, ShaderPassContext& passContext);
// Pass face of a six-pass material on its quad of the cube.
void DrawSkyboxFace(Material& material, int face, ShaderPassContext& passContext);
// Every always, vertex and forward-base pass of the active sub-shader on the sphere.
void DrawSkyboxSphere(Material& material, ShaderPassContext& passContext);
// The sun's direction and colour, no vertex-lit lights, zero harmonics.
void SetSkyboxLightingProperties(ShaderPassContext& passContext);

// The sphere's triangles as unit directions, three per triangle: the octahedron split three times
// uniformly, then twice more near the horizon.
std::vector<Vector3f> BuildSkyboxSphereVertices();
// Forgets (and, with the device still there, deletes) both buffers. A device's shutdown event runs it.
void ReleaseSkyboxBuffers();
// The device the buffers were made on; null while the sky holds none.
const GfxDevice* GetSkyboxBuffersDevice();
