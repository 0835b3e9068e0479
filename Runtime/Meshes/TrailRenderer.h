#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Meshes/Renderer.h"

class LineParameters;

// Draws a trail behind a moving game object. So far it holds its stored fields, its shared line
// parameters and point list, and reads its type-tree form; its per-frame behaviour arrives with its
// subsystem.
class TrailRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(TrailRenderer, Renderer)

public:
    // One point of the trail: world position and the time it was added.
    struct TrailPoint
    {
        Vector3f position;
        float time;
    };
    static_assert(sizeof(TrailPoint) == 16, "trail points are four floats");

    // The trail's points, shared with the render jobs by reference count. The array lives under
    // the owner's label.
    class TrailPoints : public ThreadSharedObject
    {
    public:
        explicit TrailPoints(MemoryLabel label) : ThreadSharedObject(label), points(label) {}

        dynamic_array<TrailPoint> points;
    };

    static constexpr int kClassVersion = 2;

    // New reset parameters and an empty point list, both under the renderer's label.
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Releases the parameters and the points (freed when nothing else holds them), then the
    // Renderer part goes.
    ~TrailRenderer() override;

    using Renderer::VirtualTransfer;
    // The type-tree read, including the upgrade of version-1 data (widths and colours of the trail
    // itself) into the line parameters.
    void VirtualTransfer(ConvertingBinaryReader& transfer) override;

    LineParameters* GetParameters() const { return m_Parameters; }
    TrailPoints* GetPoints() const { return m_Points; }
    // Set once the trail has had two points; an auto-destructing trail dies after that.
    bool GetHadPoints() const { return m_HadPoints; }
    void SetHadPoints(bool hadPoints) { m_HadPoints = hadPoints; }

    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

private:
    void UpgradeVersion1(ConvertingBinaryReader& transfer);

    LineParameters* m_Parameters = nullptr;
    TrailPoints* m_Points = nullptr;
    bool m_HadPoints = false;
};
