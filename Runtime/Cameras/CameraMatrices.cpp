// The camera's matrices: cached products of its parameters and transform, explicit overrides, the
// skybox projection and the frustum planes.
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The order ExtractProjectionPlanes writes.
enum FrustumPlaneIndex
{
    kPlaneLeft = 0,
    kPlaneRight,
    kPlaneBottom,
    kPlaneTop,
    kPlaneNear,
    kPlaneFar,
};
} // namespace

// Orthographic size is half the view's height: size 5 with aspect 2 gives a half width of 10, a
// view 20 wide and 10 high.
void Camera::BuildImplicitProjection(Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        const float halfHeight = m_OrthographicSize;
        const float halfWidth = halfHeight * m_Aspect;
        out.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, m_NearClip, m_FarClip);
    }
    else
    {
        out.SetPerspective(GetFieldOfView(), GetAspect(), m_NearClip, m_FarClip);
    }
}

// Rebuilds the cached view only when it is dirty and implicit. An explicit matrix is returned as
// set, even if the dirty flag is raised.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // The transform's scale is left out, so scaling the object does not stretch the view.
        // Without a transform the view is that of a camera at the origin.
        Transform* transform = FindOwnTransform();
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixWithoutScale() : Matrix4x4f::identity;
        // The camera looks down its -z: scale(1, 1, -1) x world-to-local, i.e. row 2 negated.
        m_WorldToCameraMatrix = worldToLocal;
        // A point 5 units ahead along the transform's +z has local z 5 and so camera z -5.
        for (int column = 0; column < 4; ++column)
            m_WorldToCameraMatrix.Get(2, column) = -worldToLocal.Get(2, column);
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

// From here the transform no longer drives the view, until ResetWorldToCameraMatrix. The combined
// matrix is marked dirty because it was built from the old view.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

// Raising the implicit flag alone would leave the override in the cache, so the view is marked
// dirty as well.
void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// Follows the same rule as the view: rebuilt from the camera's parameters when dirty and implicit,
// otherwise returned as stored.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        BuildImplicitProjection(m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // Without oblique terms the same projection draws the skybox.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        // Elements 2 and 6 are the x and y terms of the depth row. When either is non-zero, as
        // with a tilted near plane, the skybox keeps the projection it had.
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    // SetProjectionMatrix may have overridden the skybox projection too, so both return to
    // implicit together.
    m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionDirty();
}

// The view is applied first, then the projection. Both getters refresh their own caches, so any
// change to either input has to raise this dirty flag or a stale product is returned.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// While implicit it follows the world-to-clip matrix on each call. An explicit matrix changes
// culling only and leaves the drawing matrices alone.
const Matrix4x4f& Camera::GetCullingMatrix() const
{
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

void Camera::GetSkyboxProjectionMatrix(Matrix4x4f& out, float nearClip) const
{
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjectionMatrix)
    {
        BuildImplicitProjection(m_SkyboxProjectionMatrix);
        m_DirtySkyboxProjectionMatrix = false;
    }
    out = m_SkyboxProjectionMatrix;
    // Only the copy in out is moved to the requested near distance, so the cached matrix keeps the
    // camera's own near clip and serves later calls with other values.
    out.AdjustDepthRange(m_NearClip, nearClip, m_FarClip);
}

// Builds a projection from the arguments without touching the caches. An orthographic camera uses
// its own size and aspect and ignores fieldOfView and aspect.
void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float nearClip, float farClip, float fieldOfView, float aspect) const
{
    if (m_Orthographic)
    {
        const float halfHeight = m_OrthographicSize;
        const float halfWidth = halfHeight * m_Aspect;
        out.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClip, farClip);
    }
    else
    {
        out.SetPerspective(fieldOfView, aspect, nearClip, farClip);
    }
}

// Inverts the view instead of reading the transform, so it also holds for an explicit view matrix.
// The inverse is computed on each call and not cached.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    InvertMatrixGaussJordan(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

CameraRenderMatrices Camera::GetRenderMatrices() const
{
    CameraRenderMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    // Taken from the inverted view, so the position matches the view matrix even when that was set
    // explicitly.
    matrices.position = GetCameraToWorldMatrix().GetPosition();
    return matrices;
}

// Copies the stored values as they are, without refreshing dirty ones. That is enough because
// SetMatrixState marks them dirty again. The culling and stereo matrices are not part of the
// state.
void Camera::GetMatrixState(CameraMatrixState& state) const
{
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.skyboxProjection = m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_ImplicitProjectionMatrix;
    state.implicitSkyboxProjection = m_ImplicitSkyboxProjectionMatrix;
}

void Camera::SetMatrixState(const CameraMatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_SkyboxProjectionMatrix = state.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = state.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // Implicit matrices are rebuilt from the camera's parameters at their next use, while explicit
    // ones come back as saved. Field of view, aspect and clip distances must therefore be restored
    // before a matrix is next read.
    MarkAllMatricesDirty();
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int eye) const
{
    return m_StereoViewMatrices[EyeIndex(eye)];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye) const
{
    return m_StereoProjectionMatrices[EyeIndex(eye)];
}

const Matrix4x4f& Camera::UpdateStereoWorldToClipMatrix(int eye)
{
    const int index = EyeIndex(eye);
    // The getters pass index through EyeIndex a second time, so EyeIndex must map its own results
    // to themselves.
    m_StereoWorldToClipMatrices[index] = GetStereoProjectionMatrix(index) * GetStereoViewMatrix(index);
    return m_StereoWorldToClipMatrices[index];
}

void Camera::UpdatePreviousViewProjectionMatrix()
{
    // A copy, because the device conversion below rewrites it in place and the cached projection
    // must stay in the engine's convention.
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDevicePresent())
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesGLClipSpace, false);
    m_PreviousViewProjectionMatrix = projection * GetWorldToCameraMatrix();
}

// Extracts all six planes from the matrix, then usually replaces near and far with exact ones.
// outFarBase plus a far distance gives the far plane's distance term, so a caller can move that
// plane without another extraction.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float& outFarBase, bool exactNearFar,
                                    float farDistance) const
{
    ExtractProjectionPlanes(worldToClip, planes);

    // An explicit view keeps the extracted near and far planes unless exact ones are requested.
    if (!m_ImplicitWorldToCameraMatrix && !exactNearFar)
    {
        outFarBase = planes[kPlaneFar].distance - farDistance;
        return;
    }
    // Near and far measured along the camera's own forward axis from its position.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    // The view negates z, so the camera's z axis in world space points backwards and is negated
    // here.
    const Vector3f forward = NormalizeSafe(-cameraToWorld.GetAxisZ());
    const float along = Dot(position, forward);
    // For a camera at z 10 facing +z with near 0.3 and farDistance 100, along is 10. The near
    // plane is zero at z 10.3 and the far plane at z 110, both facing inwards.
    planes[kPlaneNear] = Plane(forward, -along - m_NearClip);
    planes[kPlaneFar] = Plane(-forward, along + farDistance);
    outFarBase = along;
}

// Reads the near distance back from an explicit projection. Off-centre projections, with element 8
// or 9 non-zero, also fall back to m_NearClip.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix)
        return m_NearClip;
    const Matrix4x4f& p = GetProjectionMatrix();
    // A projection that rotates or shears has no plain clip distances to read back.
    if (p[1] != 0.0f || p[2] != 0.0f || p[4] != 0.0f || p[6] != 0.0f || p[8] != 0.0f || p[9] != 0.0f)
        return m_NearClip;
    // The near plane is the sum of the last two rows. A perspective with near 1 and far 3 has
    // elements 10, 11, 14 and 15 of -2, -1, -3 and 0, so the normal is (0, 0, -3) and the result 3
    // / 3 = 1.
    const Vector3f n(p[3] + p[2], p[7] + p[6], p[11] + p[10]);
    return -(p[15] + p[14]) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix)
        return m_FarClip;
    const Matrix4x4f& p = GetProjectionMatrix();
    if (p[1] != 0.0f || p[2] != 0.0f || p[4] != 0.0f || p[6] != 0.0f || p[8] != 0.0f || p[9] != 0.0f)
        return m_FarClip;
    // The far plane is the difference of the same rows. With those numbers the normal is (0, 0, 1)
    // and the result 3 / 1 = 3.
    const Vector3f f(p[3] - p[2], p[7] - p[6], p[11] - p[10]);
    return (p[15] - p[14]) / Magnitude(f);
}
