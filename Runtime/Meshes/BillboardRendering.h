#pragma once

// What billboard shaders read: three built-in vectors the renderer writes per camera (and restores
// around shadow passes) and one keyword choosing whether quads face the camera position or plane.
// The names and the vertex format come from the unit's start-up (order 1). Main thread.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/ShaderKeywords.h"

class GfxDevice;
class MeshVertexFormat;

namespace BillboardPropertyNames
{
extern FastPropertyName kTangent, kNormal, kCameraParams, kInfo, kSize, kImageTexCoords;
} // namespace BillboardPropertyNames

// The index of "BILLBOARD_FACE_CAMERA_POS" (invalid before start-up).
int GetBillboardFaceCameraPosKeyword();
// Position (3 floats), texture coordinate 0 (2 floats) and 1 (4 floats) in one 36-byte stream; null
// before start-up.
MeshVertexFormat* GetBillboardVertexFormat();

// The billboard axes of a view: tangent (horizontal, across the view), normal (horizontal, towards
// the camera) and the tangent's angle about the up axis in [0, 2 pi).
struct BillboardAxes
{
    Vector3f tangent;
    Vector3f normal;
    float angle;
};
BillboardAxes ComputeBillboardAxes(const Matrix4x4f& viewMatrix);

// Sets or clears the keyword in keywords, writes tangent, normal and camera parameters into the
// device's built-in vectors; returns the angle.
float SetupBillboardShaderState(ShaderKeywordSet& keywords, GfxDevice& parameters, bool faceCameraPosition,
                                const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

// Saves the keyword bit and the three vectors; restores them at the end only when Setup ran.
class BillboardShaderStateScope
{
public:
    BillboardShaderStateScope(ShaderKeywordSet& keywords, GfxDevice& parameters);
    ~BillboardShaderStateScope();
    BillboardShaderStateScope(const BillboardShaderStateScope&) = delete;
    BillboardShaderStateScope& operator=(const BillboardShaderStateScope&) = delete;

    float Setup(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    GfxDevice& m_Parameters;
    Vector4f m_Tangent, m_Normal, m_CameraParams;
    bool m_KeywordWasSet;
    bool m_Modified = false;
};
