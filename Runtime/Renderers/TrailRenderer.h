#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Meshes/LineGeometryJobs.h"
#include "Runtime/Renderers/Renderer.h"

class Camera;
class LineParameters;

// Draws a trail behind a moving game object: once per frame it ages out old points and adds one where
// the object moved to, and draws the points newest first (the object's position as the head) through
// the line builder. It may destroy its game object once its trail has died out.
class TrailRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(TrailRenderer, Renderer)
    // Version 2; the type-tree read also upgrades version-1 data (widths and colours of the trail
    // itself) into the line parameters.
    TAVIX_DECLARE_TRANSFER(TrailRenderer)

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
        // As LineRenderer::LinePoints::Unshare.
        TrailPoints* Unshare();

        dynamic_array<TrailPoint> points;
    };

    static constexpr int kClassVersion = 2;

    // New reset parameters and an empty point list, both under the renderer's label.
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Releases the parameters and the points (freed when nothing else holds them), then the
    // Renderer part goes.
    ~TrailRenderer() override;

    static constexpr uint32_t kNodeCallbackFlags = 0x50001;

    // The geometry callback of the trails' type list and the "OnTransformChanged" handler.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    void Reset() override;
    void CheckConsistency() override;
    // The frame's update: ageing, a new point where the object moved to, the autodestruct; then the
    // renderer queues itself for the next frame.
    void UpdateSceneRegistration() override;
    // The bounds of every point the trail had (they only grow until Reset).
    void UpdateTransformInfo() override;
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;

    // Script calls.
    void SetTime(float time) { m_Time = time; }
    // The first width key becomes width / widthMultiplier.
    void SetStartWidth(float width);

    int GetPointCount() const { return m_Count; }
    // The live point i, 0 the newest.
    const TrailPoint& GetPoint(int i) const;
    const DynamicVBOChunkHandle& GetChunk() const { return m_Geometry.chunk; }
    // Builds the geometry of the trails for one camera (as LineRenderer::PrepareGeometry).
    static void PrepareGeometry(TrailRenderer* const* renderers, int count, const LineCameraState& camera);
    static void PrepareGeometryCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera);


    LineParameters* GetParameters() const { return m_Parameters; }
    // The parameters made private first, for writing (null only when the trail has none).
    LineParameters* GetParametersForWrite();
    TrailPoints* GetPoints() const { return m_Points; }
    // Set once the trail has had two points; an auto-destructing trail dies after that.
    bool GetHadPoints() const { return m_HadPoints; }
    void SetHadPoints(bool hadPoints) { m_HadPoints = hadPoints; }

    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

private:
    void UpgradeVersion1(ConvertingBinaryReader& transfer);
    void AddPoint(const Vector3f& position, float now);
    static void OnTransformChangedHandler(Tavix::Component* receiver, int, struct MessageData*);

    LineParameters* m_Parameters = nullptr;
    TrailPoints* m_Points = nullptr;
    bool m_HadPoints = false;
    bool m_Moved = false;
    int32_t m_Newest = 0;
    int32_t m_Oldest = 0;
    int32_t m_Count = 0;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    LineGeometryCache m_Geometry;
};
