#pragma once

#include <cstdint>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/ScriptingObject.h"

class Transform;
struct SceneCullingParameters;

// State byte of a sphere: visible bit, and the distance band in the low seven bits (0 nearer than the
// first threshold, k beyond k thresholds).
constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;

// What the script side receives per changed sphere (8 bytes; the last two are not written).
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t reserved[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the script side reads 8-byte events");

// Bounding spheres that scripts have culled with a camera: every camera's cull updates the states of
// all listed groups in jobs, and a group whose target camera culled then reports its state changes to
// its script object (visible ones first). The spheres belong to the script side. Main thread, except
// for the jobs that write the states.
class CullingGroup
{
public:
    // Holds a strong handle to the script object (none for null).
    explicit CullingGroup(ScriptingObjectPtr scriptObject);
    // Leaves the list, releases both handles, frees the state and threshold arrays.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Destroys and frees a group made with Create. Main thread.
    static void Dispose(CullingGroup* group);
    // The finalizer path: logs that the group was not disposed; off the main thread the group is only
    // handed to the main thread, which disposes it at its next culling-group pass.
    static void FinalizerFailure(CullingGroup* group);
    // A group under label Culling, listed.
    static CullingGroup* Create(ScriptingObjectPtr scriptObject);

    // Spheres as {x, y, z, radius}, owned by the caller; the states grow to count (new ones 0).
    void SetBoundingSpheres(const Sphere* spheres, int32_t count);
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    // Squared distances (compared with |c - reference|^2 - r^2), ascending; at most 127.
    void SetDistanceBands(const float* thresholds, int32_t count);
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    void SetVisibleBeyondLastBand(bool visible) { m_VisibleBeyondLastBand = visible; }

    int32_t GetListIndex() const { return m_ListIndex; }
    void SetListIndex(int32_t index) { m_ListIndex = index; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    const Sphere* GetSpheres() const { return m_Spheres; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    uint8_t* GetCurrentStates() { return m_CurrentStates.data(); }
    const uint8_t* GetCurrentStates() const { return m_CurrentStates.data(); }
    const uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }
    int32_t GetThresholdCount() const { return m_ThresholdCount; }
    // Four equal copies per threshold, so four spheres compare at once.
    const float* GetReplicatedThresholds() const { return m_Thresholds.data(); }
    bool IsVisibleBeyondLastBand() const { return m_VisibleBeyondLastBand; }
    // The reference transform's world position when it resolves, else the stored point.
    Vector3f GetReferencePosition() const;
    ScriptingObjectPtr GetScriptObject() const;

    // Both event passes to the script object (each even when empty).
    void SendEvents();

private:
    uint32_t m_ScriptObjectHandle;
    int32_t m_ListIndex = -1;
    int32_t m_TargetCamera = 0;
    const Sphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_Thresholds;
    int32_t m_ThresholdCount = 0;
    bool m_VisibleBeyondLastBand = true;
    uint32_t m_SecondHandle;
};

// The global list of groups, made and destroyed by the start-up's init and cleanup steps.
class CullingGroupManager
{
public:
    // Adding a listed group or removing an unlisted one does nothing; removal moves the last group
    // into the slot.
    static void SetListed(CullingGroup& group, bool listed);
    static dynamic_array<CullingGroup*>* GetList();
    static void Create();
    static void Destroy();
    // Disposes the groups whose finalizer ran off the main thread. Main thread.
    static void DisposePendingGroups();
};

// Culls every listed group's spheres for a camera (jobs over all groups, packed by sphere count),
// then lets each group that targets this camera send its events. Main thread.
void CullAndSendCullingGroupEvents(dynamic_array<CullingGroup*>& groups, const SceneCullingParameters& parameters,
                                   int32_t cameraInstanceID, const JobTicket& dependency);

// The two halves: the state jobs (waited for), then the events of the groups that target the camera.
void CullCullingGroups(dynamic_array<CullingGroup*>& groups, const SceneCullingParameters& parameters,
                       int32_t cameraInstanceID, const JobTicket& dependency);
void SendCullingGroupEvents(dynamic_array<CullingGroup*>& groups, int32_t cameraInstanceID);

constexpr int kCullingGroupMinimumSpheresPerJob = 256;
constexpr int kMaxCullingGroupBands = 127;
