#pragma once

// Instanced drawing: a pass whose programs read per-instance arrays from their instancing buffers
// draws many objects of one mesh with one DrawBuffers, after each object's values went into one
// element of those arrays (an instance sheet). The summary says what a pass reads per instance.
// Render-loop thread (the one that drives the current device).
#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class GpuProgramParamLayout;
class ShaderPropertySheet;
class BlockPool;
class VertexDeclaration;

// The names the instancing buffers, the loader and the GLES reflection agree on (interned at start-up).
extern FastPropertyName g_DrawCallInfoName;       // "TavixDrawCallInfo"
extern FastPropertyName g_ObjectToWorldArrayName; // "tavix_ObjectToWorldArray"
extern FastPropertyName g_WorldToObjectArrayName; // "tavix_WorldToObjectArray"
extern FastPropertyName g_BaseInstanceIDName;     // "tavix_BaseInstanceID"
extern FastPropertyName g_LODFadeArrayName;       // "tavix_LODFadeArray"

// Kinds of a summary entry.
enum InstancedParamKind : uint32_t
{
    kInstancedParamOutside = 0, // read by the pass outside its instancing buffers
    kInstancedParamFloat = 1,
    kInstancedParamVector = 2,
    kInstancedParamMatrix = 3,
};

// What one prepared pass reads per instance. Owned by whoever prepares the pass; read-only while
// drawing.
class ShaderPassParamSummary
{
public:
    struct Entry
    {
        int32_t nameID;
        uint32_t kind; // InstancedParamKind
    };

    uint32_t maxInstances = 0; // 0: the pass cannot be drawn instanced
    uint8_t usesObjectToWorld = 0;
    uint8_t usesWorldToObject = 0;
    uint8_t usesLODFade = 0;
    // The material being drawn (not owned; set by the caller after Build): the source of defaults.
    const ShaderPropertySheet* materialSheet = nullptr;
    dynamic_array<Entry> entries{MemoryLabel::Shader}; // sorted and unique by name id
    uint32_t instancedPropertyCount = 0;
    uint32_t bytesPerInstance = 0;

    // Fills the summary from the stage layouts present (six, by stage; null for absent stages).
    static void Build(ShaderPassParamSummary& summary, const GpuProgramParamLayout* const layouts[kShaderStageCount]);
    // Back to empty; the entries keep their capacity.
    static void Reset(ShaderPassParamSummary& summary);
    static const Entry* Find(const ShaderPassParamSummary& summary, int32_t nameID);
    // Whether an object's property block can feed the instance arrays: floats, vectors and matrices
    // only, no arrays, and nothing the pass reads outside its instancing buffers or as another kind.
    static bool MatchesSheet(const ShaderPassParamSummary& summary, const ShaderPropertySheet& block);
};

// An instance sheet for instances elements (reference count 1, label Shader): one array per entry of
// kind 1-3, then the LOD fade array, then the object-to-world and world-to-object arrays when used.
ShaderPropertySheet* BuildInstanceSheet(const ShaderPassParamSummary& summary, uint32_t instances);
// Writes the values of n consecutive nodes into elements first .. first + n - 1 of every array of the
// sheet; the nodes' blocks share the first node's layout.
void FillInstanceArrays(const ShaderPassParamSummary& summary, ShaderPropertySheet& sheet, uint32_t first,
                        const RenderNodeEntry* entries, uint32_t n, const RenderNodeDrawContext& context);
// The LOD fade value an instance array holds: -v for v <= 0, else v in sixteenths (at most 0.9375).
float InstancedLODFade(float fade);

// One per-instance property of a sheet: the summary entry, where the sheet keeps it (offset -1 and
// size 0 when it lacks it) and where the material keeps it (-1: nowhere).
struct InstancedPropertyRecord
{
    uint32_t entryIndex;
    int32_t offset;
    uint32_t arraySize;
    int32_t materialOffset;
};
// Sorts the summary's per-instance entries into those the sheet holds in their kind's group and
// those it lacks; the byte totals sum 4, 16 or 64 per record.
void SplitInstancedProperties(const ShaderPassParamSummary& summary, dynamic_array<InstancedPropertyRecord>& present,
                              uint32_t* presentBytes, dynamic_array<InstancedPropertyRecord>& missing,
                              uint32_t* missingBytes, const ShaderPropertySheet& properties);

// A run of mesh render nodes drawn instanced: chunks of at most max-instances nodes share one
// instance sheet; one DrawBuffers per run of one mesh and sub-mesh inside a chunk, its first
// instance passed through "tavix_BaseInstanceID" (+ 0.5).
void DrawInstancedRenderNodes(const ShaderPassParamSummary& summary, const RenderNodeDrawContext& context,
                              const RenderNodeEntry* entries, uint32_t count, const ShaderPassDrawInfo& pass);

// One mesh range drawn once per matrix of the "tavix_ObjectToWorldArray" array of properties, in
// chunks of max instances; draws nothing without that array or with max instances 0.
void DrawMeshInstancedDirect(const ShaderPassParamSummary& summary, const ShaderPropertySheet& properties,
                             GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, const DrawBuffersRange& range, const ShaderPassDrawInfo& pass);

// Whether the device draws instanced (copied from the graphics caps when they are ready).
bool IsInstancingSupported();
// The pool of the instanced intermediate renderers (between runtime initialisation and cleanup).
BlockPool* GetInstancedMeshIntermediateRendererPool();
