/*
 * Prepares the shader state that billboards are drawn with: a keyword choosing how they face the
 * camera, and three built-in vectors derived from the view matrix. A start-up callback interns the
 * names, registers the keyword and obtains the vertex format; the other functions depend on those
 * results, so they belong between start-up and clean-up. Setup changes the caller's keyword set
 * and the device's vectors directly. The scope class wraps it by taking a snapshot on construction
 * and putting it back on destruction.
 */
#include "Runtime/Meshes/BillboardRendering.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace BillboardPropertyNames
{
FastPropertyName kTangent, kNormal, kCameraParams, kInfo, kSize, kImageTexCoords;
} // namespace BillboardPropertyNames

namespace
{
using namespace BillboardPropertyNames;

// Below this squared length the view looks straight up or down: no horizontal tangent exists.
constexpr float kDegenerateTangentSqrLength = 0.000001f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int kBillboardInitOrder = 1;

// Holds a usable keyword only between the start-up and clean-up callbacks.
int s_FaceCameraPosKeyword = kInvalidShaderKeyword;
// Borrowed from the format manager, so it is never freed here.
MeshVertexFormat* s_VertexFormat = nullptr;

// Describes a vertex of nine floats in one stream: three for position, two for uv0 and four for
// uv1.
MeshVertexFormat* MakeBillboardVertexFormat()
{
    ChannelFormatDimension formats[kVertexChannelCount];
    // Zeroing leaves every channel not set below with dimension 0.
    std::memset(formats, 0, sizeof(formats));
    const uint8_t kFloat = static_cast<uint8_t>(VertexChannelFormat::Float32);
    formats[static_cast<int>(VertexChannel::Position)] = {kFloat, 3};
    formats[static_cast<int>(VertexChannel::TexCoord0)] = {kFloat, 2};
    formats[static_cast<int>(VertexChannel::TexCoord1)] = {kFloat, 4};
    // The mask must name exactly the channels given a format above; adding a channel means
    // changing both.
    const uint32_t mask = (1u << static_cast<int>(VertexChannel::Position)) | (1u << static_cast<int>(VertexChannel::TexCoord0)) |
                          (1u << static_cast<int>(VertexChannel::TexCoord1));
    ChannelInfo channels[kVertexChannelCount];
    std::memset(channels, 0, sizeof(channels));
    BuildSingleStreamChannelLayout(mask, formats, channels);
    return GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
}

// Constructing this static only hands over the two callbacks and their order; the names, keyword
// and format are set when the start-up callback runs.
InitCleanupRegistrar s_Registrar(
    [](void*) {
        kTangent.Init("tavix_BillboardTangent");
        kNormal.Init("tavix_BillboardNormal");
        kCameraParams.Init("tavix_BillboardCameraParams");
        kInfo.Init("tavix_BillboardInfo");
        kSize.Init("tavix_BillboardSize");
        kImageTexCoords.Init("tavix_BillboardImageTexCoords");
        s_FaceCameraPosKeyword = ShaderKeywordRegistry::GetOrAddKeyword("BILLBOARD_FACE_CAMERA_POS");
        s_VertexFormat = MakeBillboardVertexFormat();
    },
    [](void*) {
        s_FaceCameraPosKeyword = kInvalidShaderKeyword;
        s_VertexFormat = nullptr; // formats live as long as their manager
    },
    kBillboardInitOrder);

// Gives -1 for a name that is not a built-in vector. WriteVector then does nothing and ReadVector
// returns zeros, so such a name never reaches the device as an index.
int BuiltinVectorIndex(const FastPropertyName& name)
{
    return FastPropertyName::IsBuiltinVectorId(name.index) ? name.BuiltinIndex() : -1;
}

void WriteVector(GfxDevice& parameters, const FastPropertyName& name, const Vector4f& value)
{
    const int index = BuiltinVectorIndex(name);
    if (index >= 0)
        parameters.SetBuiltinVector(index, value);
}

Vector4f ReadVector(const GfxDevice& parameters, const FastPropertyName& name)
{
    const int index = BuiltinVectorIndex(name);
    return index >= 0 ? parameters.GetBuiltinVector(index) : Vector4f(0, 0, 0, 0);
}

void SetKeyword(ShaderKeywordSet& keywords, bool enabled)
{
    if (enabled)
        keywords.Enable(s_FaceCameraPosKeyword);
    else
        keywords.Disable(s_FaceCameraPosKeyword);
}
} // namespace

int GetBillboardFaceCameraPosKeyword()
{
    return s_FaceCameraPosKeyword;
}

MeshVertexFormat* GetBillboardVertexFormat()
{
    return s_VertexFormat;
}

// Builds an upright frame that turns only about the world's up axis unless the view is vertical.
// For an identity view matrix, z is (0, 0, 1), the tangent (-1, 0, 0), the normal (0, 0, 1) and
// the angle atan2(1, 0), or pi / 2.
BillboardAxes ComputeBillboardAxes(const Matrix4x4f& viewMatrix)
{
    // 1. z: the view matrix's third row (the camera's back axis in world space).
    const Vector3f z(viewMatrix.Get(2, 0), viewMatrix.Get(2, 1), viewMatrix.Get(2, 2));
    // 2. tangent = z x up; looking straight up or down, the camera's X axis (first row) as it is.
    BillboardAxes axes;
    // The cross product with (0, 1, 0) written out. Its length shrinks to zero as the view nears
    // vertical, where normalising it would divide by almost nothing.
    const Vector3f across(-z.z, 0.0f, z.x);
    if (SqrMagnitude(across) <= kDegenerateTangentSqrLength)
        axes.tangent = Vector3f(viewMatrix.Get(0, 0), viewMatrix.Get(0, 1), viewMatrix.Get(0, 2));
    else
        axes.tangent = Normalize(across);
    // 3. normal = up x tangent.
    axes.normal = Normalize(Vector3f(axes.tangent.z, 0.0f, -axes.tangent.x));
    // 4. the tangent's angle about up, in [0, 2 pi).
    axes.angle = std::atan2(-axes.tangent.x, axes.tangent.z);
    // atan2 can return negative angles: -pi / 2 becomes 3 pi / 2, about 4.712.
    if (axes.angle < 0.0f)
        axes.angle += kTwoPi;
    return axes;
}

// Leaves its changes in place; callers that need the earlier state back go through
// BillboardShaderStateScope.
float SetupBillboardShaderState(ShaderKeywordSet& keywords, GfxDevice& parameters, bool faceCameraPosition,
                                const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    SetKeyword(keywords, faceCameraPosition);
    const BillboardAxes axes = ComputeBillboardAxes(viewMatrix);
    WriteVector(parameters, kTangent, Vector4f(axes.tangent.x, axes.tangent.y, axes.tangent.z, 0.0f));
    WriteVector(parameters, kNormal, Vector4f(axes.normal.x, axes.normal.y, axes.normal.z, 0.0f));
    // The angle travels in w beside the camera position, and is also returned so the caller need
    // not compute it again.
    WriteVector(parameters, kCameraParams, Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, axes.angle));
    return axes.angle;
}

// Only reads, so creating a scope changes nothing. It refers to the keyword set and device rather
// than copying them, so both must outlive it.
BillboardShaderStateScope::BillboardShaderStateScope(ShaderKeywordSet& keywords, GfxDevice& parameters)
    : m_Keywords(keywords), m_Parameters(parameters), m_Tangent(ReadVector(parameters, kTangent)),
      m_Normal(ReadVector(parameters, kNormal)), m_CameraParams(ReadVector(parameters, kCameraParams)),
      m_KeywordWasSet(keywords.IsEnabled(s_FaceCameraPosKeyword))
{
}

BillboardShaderStateScope::~BillboardShaderStateScope()
{
    // Without a Setup call nothing is written back, so changes made by other code during the scope
    // survive.
    if (!m_Modified)
        return;
    SetKeyword(m_Keywords, m_KeywordWasSet);
    WriteVector(m_Parameters, kTangent, m_Tangent);
    WriteVector(m_Parameters, kNormal, m_Normal);
    WriteVector(m_Parameters, kCameraParams, m_CameraParams);
}

// May be called repeatedly: the snapshot dates from construction, so the destructor returns to the
// state before the first call, not the previous one.
float BillboardShaderStateScope::Setup(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    const float angle = SetupBillboardShaderState(m_Keywords, m_Parameters, faceCameraPosition, viewMatrix, cameraPosition);
    m_Modified = true;
    return angle;
}
