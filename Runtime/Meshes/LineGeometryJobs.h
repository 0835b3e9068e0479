#pragma once

// Line and trail geometry built per camera: every renderer of one call that needs new geometry gets a
// geometry job writing its ribbon into one shared dynamic chunk; a renderer whose cached camera state
// and chunk are still current keeps its geometry.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class LineParameters;
class ThreadSharedObject;

// What geometry depends on in a camera.
struct LineCameraState
{
    Matrix4x4f worldToView;
    Matrix4x4f worldToClip;
    uint32_t cullingMask;
};

// A renderer's last built geometry: its chunk, its offset in it and the camera state it was built for.
struct LineGeometryCache
{
    DynamicVBOChunkHandle chunk;
    uint32_t offset = 0;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f clip = Matrix4x4f::identity;
    uint32_t cullingMask = 0;
    bool loggedTooLarge = false;

    // The chunk is valid this frame and the mask and both matrices are bit-equal.
    bool IsCurrent(const LineCameraState& camera) const;
};

struct LineBuildRequest;
// Writes a request's positions in line order into scratch (room for positionCount) or answers an
// array of its own; runs in the job.
using LineGatherPositions = const Vector3f* (*)(const LineBuildRequest& request, Vector3f* scratch);

// One renderer's build. points and parameters get one reference each for the job, which releases
// them; source, sourceCount, newest and head are for the gather function.
struct LineBuildRequest
{
    ThreadSharedObject* points;
    LineParameters* parameters;
    LineGatherPositions gather;
    const void* source;
    int sourceCount;
    int newest;
    Vector3f head;
    int positionCount;
    Matrix4x4f toAlignment;
    Matrix4x4f toWorld;
};

// The to-alignment and back-to-world matrices of a line: view alignment (0) uses the view and its
// inverse; transform alignment uses the world matrix with its translation replaced by its Z axis.
void ComputeLineAlignment(int alignment, const Matrix4x4f& worldToView, const Matrix4x4f& world, Matrix4x4f& toAlignment,
                          Matrix4x4f& toWorld);

// The builds of one call. Add each renderer that needs geometry, then Schedule once.
class LineGeometryBatch
{
public:
    explicit LineGeometryBatch(int capacity);
    ~LineGeometryBatch();
    LineGeometryBatch(const LineGeometryBatch&) = delete;
    LineGeometryBatch& operator=(const LineGeometryBatch&) = delete;

    // Takes the references and records the camera state in cache. A line whose vertices would not fit
    // one chunk is left out with one error per renderer (logged once). False when it was left out.
    bool Add(const LineBuildRequest& request, LineGeometryCache& cache, const LineCameraState& camera, int32_t instanceID);
    // One chunk for every added build, filled by the jobs; its handle goes to every added cache.
    void Schedule();

private:
    void* m_Block = nullptr;
    LineGeometryCache** m_Caches = nullptr;
    int m_Capacity = 0;
    int m_Count = 0;
    uint64_t m_Bytes = 0;
};
