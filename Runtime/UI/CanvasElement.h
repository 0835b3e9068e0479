#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/MeshTypes.h"

class SharedMeshData;

namespace UI
{
class Canvas;

// Only this many submeshes (and materials) of a renderer reach its element.
constexpr int kMaxCanvasElementSubMeshes = 8;

// Where one of a renderer's elements sits in its canvas: the canvas, the element's index in the
// element list, the link's own index in the canvas's links array and the element's absolute depth.
// A detached link is (null, -1, -1, -1).
struct CanvasElementLink
{
    Canvas* canvas = nullptr;
    int32_t elementIndex = -1;
    int32_t linkIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return canvas != nullptr; }
    void Reset() { *this = CanvasElementLink(); }
};

// One entry of a canvas's element list: the state of a renderer (or of its pop instruction) as the
// batch build reads it, or a marker that stands for a nested canvas. The element holds one reference
// on its mesh data.
struct CanvasElement
{
    int32_t materials[kMaxCanvasElementSubMeshes] = {};
    SubMesh subMeshes[kMaxCanvasElementSubMeshes];
    int32_t subMeshCount = 0;
    int32_t texture = 0;
    int32_t alphaTexture = 0;
    Vector4f texelSize = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    SharedMeshData* meshData = nullptr;
    int32_t index = 0;
    Matrix4x4f matrix = Matrix4x4f::identity; // element to root canvas
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    Vector4f rectLow = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f rectHigh = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float groupAlpha = 1.0f;
    Rectf clipRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    bool sampleAdd = false;
    bool clipping = false;
    bool childCanvasMarker = false;
    bool flat = true;
    bool culled = false;
};

// Canvas bounds from the local bounds and the matrix, the two rectangle vectors the batch build
// compares with (low = (min.x, min.y, -max.x, -max.y), high = (max.x, max.y, -min.x, -min.y)) and
// whether the element lies in the canvas plane.
void UpdateElementBounds(CanvasElement& element);
} // namespace UI
