#pragma once

// Device helpers of the render loops and the GUI layers: scopes that save and restore the device
// matrices, and the pixel and unit projections. Header-only over the device interface, so every layer
// above the device uses the same helpers.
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

// The view and projection alone: the world matrix that setting the view resets is left to the caller.
class DeviceViewProjectionSaver
{
public:
    explicit DeviceViewProjectionSaver(GfxDevice& device)
        : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
    {
    }
    ~DeviceViewProjectionSaver()
    {
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewport(m_Device.GetViewport());
    }
    DeviceViewProjectionSaver(const DeviceViewProjectionSaver&) = delete;
    DeviceViewProjectionSaver& operator=(const DeviceViewProjectionSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// The pixel projections keep a little depth in front of the plane and much behind it.
constexpr float kPixelProjectionNear = -1.0f;
constexpr float kPixelProjectionFar = 100.0f;

// Orthographic over the rectangle, y upward: (x, x + width, y, y + height, -1, 100).
inline void SetGUIProjection(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, kPixelProjectionNear, kPixelProjectionFar);
}

// Projection: the pixel projection of the rectangle; view: identity when asked.
inline void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity)
{
    Matrix4x4f projection;
    SetGUIProjection(rect, projection);
    device.SetProjectionMatrix(projection);
    if (setViewIdentity)
        device.SetViewMatrix(Matrix4x4f::identity);
}

// Projection: orthographic over the unit square (0, 1, 0, 1, zNear, zFar); view: identity.
inline void SetUnitOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

// Viewport: the pixel rectangle rounded to whole pixels.
inline void SetViewportFromRect(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RectfToRectInt(rect));
}
