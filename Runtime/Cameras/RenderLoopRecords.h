#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class Shader;
class SharedMaterialData;
struct RendererSnapshot;
namespace ShadeForm
{
class Pass;
}

// One visible renderer and material slot as the render loops list it.
struct RenderObjectEntry
{
    Shader* shader;          // the replacement shader when one is active, else the material's
    int32_t materialID;      // instance id of the material
    uint32_t nodeIndex;      // the renderer's snapshot in the frame's node array
    int16_t queue;           // render queue
    uint16_t subset;         // sub-mesh the slot draws
    int16_t subShader;       // chosen replacement sub-shader, -1 without replacement
    uint16_t materialSlot;
    float sortDistance;
    float cameraDepth;       // positive in front of the camera
    uint32_t geometryKey;    // low 16 bits the subset, high 16 bits the low bits of the mesh id
};

// One pass of one entry in the forward loop.
struct ForwardPassRecord
{
    int32_t entryIndex;
    uint32_t flags; // low 8 bits the pass index within the sub-shader; kForwardPassFirst
};
constexpr uint32_t kForwardPassIndexMask = 0xFF;
constexpr uint32_t kForwardPassFirst = 1u << 24; // the first of its object's matching passes

// One draw of the motion-vector loop; it names its entry in the loop's copied list.
struct MotionVectorRecord
{
    SharedMaterialData* data;
    Shader* shader;
    ShadeForm::Pass* pass;
    int32_t passIndex;
    int32_t entryIndex;
    Matrix4x4f previousVP;
    Matrix4x4f previousM;
    Matrix4x4f nonJitteredVP;
};

struct DepthPassItem
{
    uint64_t key;
    int32_t nodeIndex;
    int32_t subShader;
    Shader* shader;
    int32_t materialSlot;
};

struct ReplacementPassItem
{
    uint64_t key;
    int32_t nodeIndex;
    int32_t subShader;
    Shader* shader;
    int32_t materialSlot;
    float lodFade;
    uint32_t sortingKey; // sorting layer in the high half, sorting order in the low half
    uint16_t canvasOrder;
};
