#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/LineGeometryJobs.h"
#include "Runtime/Renderers/Renderer.h"

class Camera;
class LineParameters;

// Draws a polyline as a ribbon facing the view (or its transform). Its geometry depends on the camera:
// it is built per camera by geometry jobs into one shared dynamic chunk for all lines of the call, and
// reused while the camera's culling mask and matrices are unchanged within the frame.
class LineRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(LineRenderer, Renderer)
    TAVIX_DECLARE_TRANSFER(LineRenderer)

public:
    // The positions, shared with the build jobs by reference count; write only an unshared instance.
    class LinePoints : public ThreadSharedObject
    {
    public:
        explicit LinePoints(MemoryLabel label) : ThreadSharedObject(label), points(label) {}
        // This instance when nothing else holds it, else a copy after one reference to this one was
        // released. Store the result back before writing to it.
        LinePoints* Unshare();

        dynamic_array<Vector3f> points;
    };

    using CameraState = LineCameraState;

    static constexpr uint32_t kNodeCallbackFlags = 0x60001;

    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    // Appends the geometry callback to the line renderers' type list; cleanup removes it.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    // No node below two positions; else the snapshot with the line's part of its chunk, drawn by the
    // dynamic-chunk callbacks.
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;


    // Script calls.
    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& position);
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    int GetVertexCount() const { return static_cast<int>(m_Points->points.size()); }

    LineParameters* GetParameters() const { return m_Parameters; }
    // The parameters made private first, for writing.
    LineParameters& GetParametersForWrite();
    const LinePoints* GetPoints() const { return m_Points; }

    // Vertices of the current points and parameters; 0 below two points.
    uint64_t GetGeometryVertexCount() const;
    const DynamicVBOChunkHandle& GetChunk() const { return m_Geometry.chunk; }
    uint32_t GetChunkOffset() const { return m_Geometry.offset; }

    // Builds the geometry of the given line renderers for one camera into one dynamic chunk, through
    // geometry jobs; lines whose cached camera state and chunk are still current are skipped.
    static void PrepareGeometry(LineRenderer* const* renderers, int count, const CameraState& camera);
    // The renderer-type callback: the camera's state (identity without a camera), then PrepareGeometry.
    static void PrepareGeometryCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera);

private:
    void MakePointsPrivate();

    LineParameters* m_Parameters = nullptr;
    LinePoints* m_Points = nullptr;
    LineGeometryCache m_Geometry;
    bool m_UseWorldSpace = true;
};
