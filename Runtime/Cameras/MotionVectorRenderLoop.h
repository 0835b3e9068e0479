#pragma once

// The motion-vector loop: a camera that asks for depth and motion vectors gets a screen-space motion
// texture ("_CameraMotionVectorsTexture"): the camera's own motion over the whole view first, then
// the opaque objects that moved (or must write their own motion) drawn with a motion-vector pass.
#include <cstdint>

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"

class RenderLoopContext;
class SharedMaterialData;

// The register of the camera's built-in target table that holds the motion texture.
constexpr int kMotionVectorBuiltinTarget = 15;
// Values a motion-vector pass reads per draw.
constexpr float kMotionVectorDepthBias = -0.001f;
// Matrices equal within this per element count as not moved.
constexpr float kMotionMatrixEpsilon = 1e-5f;

// The argument of the object drawing: the context, a copy of the opaque list, the records and the
// built-in material's data (one reference each).
class MotionVectorRenderLoop : public GfxDeviceAsyncCommandArg
{
public:
    MotionVectorRenderLoop();
    ~MotionVectorRenderLoop() override;

    RenderLoopContext* context = nullptr;
    dynamic_array<RenderObjectEntry> entries;
    dynamic_array<MotionVectorRecord> records;
    SharedMaterialData* materialData = nullptr;
};

// Whether the world matrices differ by more than kMotionMatrixEpsilon in some element.
bool MatricesDiffer(const Matrix4x4f& a, const Matrix4x4f& b);

// The loop for the context's camera; nothing unless the camera, the graphics settings and the device
// allow it.
void RenderMotionVectors(RenderLoopContext& context);
