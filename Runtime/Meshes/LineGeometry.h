#pragma once

// The ribbon builder of lines and trails: positions become a triangle strip of 24-byte vertices
// (LineVertexFormat.h) facing the view or the renderer's transform, with mitered or rounded corners,
// rounded caps, widths and colours along the line and u stretched or tiled.
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class LineParameters;

// The most vertices one line may ask of a dynamic chunk: its bytes must fit a 32-bit request.
constexpr uint64_t kMaxLineChunkVertices = 0xFFFFFFFFull / 24u;

// Vertices of a line of positionCount points: 2N + 2 corners (N - 2), plus 4 caps + 8 with caps.
// 64-bit so that huge counts do not wrap; 0 below two points.
uint64_t ComputeLineVertexCount(uint64_t positionCount, int cornerVertices, int capVertices);

// Scratch of one build: per point its alignment-space position, segment length and 2-D normal; per
// interior point its miter. Set count, corners and caps, then Allocate.
struct LineWorkspace
{
    int count = 0;
    int corners = 0;
    int caps = 0;
    Vector4f* positions = nullptr;
    float* segmentLengths = nullptr;
    Vector2f* normals = nullptr;
    Vector2f* miters = nullptr; // count - 2 entries

    // TempJobAlloc, one block; false when it cannot be had.
    bool Allocate();
    void Free();
    ~LineWorkspace() { Free(); }

private:
    void* m_Block = nullptr;
};

// Alignment-space positions (toAlignment x p), segment lengths, normals and miters; answers the total
// length, at least 0.000001.
float PrepareLineWorkspace(LineWorkspace& workspace, const Matrix4x4f& toAlignment, const Vector3f* positions);

// Writes one vertex at toWorld x point and answers the cursor after it.
uint8_t* WriteLineVertex(uint8_t* out, const Matrix4x4f& toWorld, const Vector3f& point, ColorRGBA32 color, float u, float v);

// Writes ComputeLineVertexCount(count, ...) vertices. Nothing below two points or without workspace.
void BuildLineGeometry(void* out, const LineParameters& parameters, const Matrix4x4f& toAlignment, const Matrix4x4f& toWorld,
                       const Vector3f* positions, int count);

// The polynomial trigonometry the builder uses: cos and sin of 2 pi x, and a quadrant-correct arc
// tangent of y / x.
float LineCos2Pi(float x);
float LineSin2Pi(float x);
float LineAtan2(float y, float x);
