#pragma once

// Per camera and level-of-detail group: which levels are visible and how far a crossfade between two
// of them has come. Record 0 stands for renderers in no group. One manager per process, made with the
// renderer class and destroyed at its cleanup; the quality settings set its bias and maximum level.
// Main thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class LODGroup;
class Renderer;

constexpr int kMaximumLODLevels = 8;
constexpr float kLODCrossFadeTime = 0.5f;
// Fade codes of a level, as float bits.
constexpr uint32_t kLODFadeAnimated = 0x80000001u;
constexpr uint32_t kLODFadeAnimatedTowardsPrevious = 0x80000003u;
constexpr uint32_t kLODFadePercentage = 0x80000000u; // -0.0

struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    float baseDistance = 0.0f;
    float cullDistance = 0.0f;
    uint32_t levelCount = 0;
    float levelDistances[kMaximumLODLevels] = {};
    uint32_t levelFadeCodes[kMaximumLODLevels] = {};
    uint32_t forcedMask = 0;
};

struct LODCameraState
{
    const Camera* camera = nullptr;
    double lastUpdate = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

struct LODCameraParameters
{
    bool orthographic = false;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float fieldOfView = 60.0f; // vertical, degrees
    float orthographicSize = 5.0f;
};

struct LODCameraResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t groupCount = 0;
};

class LODSelectionManager
{
public:
    LODSelectionManager();
    ~LODSelectionManager();
    LODSelectionManager(const LODSelectionManager&) = delete;
    LODSelectionManager& operator=(const LODSelectionManager&) = delete;

    // The camera's state, made on first use; recomputed when more than 1 ms passed since its last
    // update (now: seconds since start-up), else the previous results.
    LODCameraResult UpdateCamera(const LODCameraParameters& parameters, const Camera* camera, float timeDelta, double now);
    // Drops the states not updated within the crossfade time before now.
    void PurgeStaleCameras(double now);
    void RemoveCamera(const Camera* camera);

    // A new group record (index from 1); every camera state grows with it.
    uint32_t AddGroupRecord(const LODGroupRecord& record);
    LODGroupRecord& GetGroupRecord(uint32_t index) { return m_Records[index]; }
    uint32_t GetGroupRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    size_t GetCameraStateCount() const { return m_Cameras.size(); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level < 0 ? 0 : level; }
    uint32_t GetHandle() const { return m_Handle; }

private:
    LODCameraState* FindOrCreateState(const Camera* camera);
    void ComputeCamera(LODCameraState& state, const LODCameraParameters& parameters, float timeDelta);

    uint32_t m_Handle;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeTime = kLODCrossFadeTime;
    dynamic_array<LODCameraState*> m_Cameras;
};

// The one group's selection (exposed for the camera pass and tests): metric m, fade step d, first
// allowed level; updates the mask byte and fade carried from the last pass.
void SelectLODGroupLevel(const LODGroupRecord& record, float metric, float fadeStep, int firstLevel, uint8_t& mask, float& fade);
// A renderer's fade from its group's mask and fade and its own level mask.
float ComputeRendererLODFade(uint32_t groupMask, uint32_t rendererMask, float groupFade);

void CreateLODSelectionManager();
void DestroyLODSelectionManager();
// Null outside the renderer class's lifetime.
LODSelectionManager* GetLODSelectionManager();
// Sizes out to the handles issued so far (null entries) and puts the manager in entry 0.
void CollectLODManagers(const Camera* camera, dynamic_array<LODSelectionManager*>& out, bool skip);

// This system has no level-of-detail group component: a renderer's group is always none, so its
// membership is record 0 with no levels, and leaving one changes nothing.
void GetLODGroupMembership(const LODGroup* group, const Renderer& renderer, uint16_t& groupIndex, uint32_t& levelMask);
void RemoveRendererFromLODGroup(LODGroup& group, Renderer& renderer);
