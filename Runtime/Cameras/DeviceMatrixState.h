#pragma once

// Device helpers of the render loops: a scope that saves and restores the device matrices, and the
// unit orthographic projection. Header-only over the device interface, so the shader warm-up below
// the camera layer uses the same helpers.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Remembers the device's world, view and projection matrices; restores them and re-applies the
// viewport when it goes out of scope.
class DeviceMatrixStateSaver
{
public:
    explicit DeviceMatrixStateSaver(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
    {
    }
    ~DeviceMatrixStateSaver()
    {
        // The view first: setting it resets the world matrix.
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewport(m_Device.GetViewport());
    }
    DeviceMatrixStateSaver(const DeviceMatrixStateSaver&) = delete;
    DeviceMatrixStateSaver& operator=(const DeviceMatrixStateSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Projection: orthographic over the unit square (0, 1, 0, 1, zNear, zFar); view: identity.
inline void SetUnitOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}
