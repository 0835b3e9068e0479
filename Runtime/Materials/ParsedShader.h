#pragma once

// The runtime form of a shader: sub-shaders (best first), each a list of shared passes, with the
// support checks, fallbacks, dependencies and the post-build selection (active sub-shader by LOD,
// per-render-path sub-shaders, queue, batching). Built from the stored form by
// ShaderRuntimeBuild.cpp.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/ShaderTags.h"

class Shader;
class ShaderPropertySheet;
struct SerializedShader;

namespace ShadeForm
{
constexpr int kRenderPathCount = 6;
// The sub-shader paths of the two deferred loops (their light modes' paths).
constexpr int kSubShaderPathLegacyDeferred = 3;
constexpr int kSubShaderPathDeferred = 4;

class SubShader
{
public:
    SubShader() : m_Passes(MemoryLabel::DynamicArray) {}
    // A fallback copy: the same passes (one more reference each), tags, LOD and shadow settings.
    explicit SubShader(const SubShader& source);
    ~SubShader();
    SubShader& operator=(const SubShader&) = delete;

    // Appends every pass of source named name (byte-wise), one more reference each.
    static void AppendPassesNamed(const SubShader& source, const core::string& name, SubShader& destination);
    void AppendPass(Pass* pass);
    // Takes the pass out of the list and releases it.
    void RemovePassAt(int index);
    // Flags derived from the passes (render-path mask, forward flags, shadow caster, queue).
    void Evaluate(const char* shaderName, int instanceID);
    int FindFirstShadowCasterPass() const;

    int GetPassCount() const { return m_PassCount; }
    Pass* GetPass(int index) const { return m_Passes[static_cast<size_t>(index)]; }

    dynamic_array<Pass*> m_Passes;
    int32_t m_PassCount = 0;
    ShaderTagMap m_Tags;
    int32_t m_LOD = 0;
    int32_t m_RenderPathMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_OnlyDirectionalBasePass = false;
    bool m_ForwardAddSupportsShadows = false;
    bool m_UsesPerLightPaths = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPassIndex = -1;
    int32_t m_Queue = -1;
};

enum BatchingMode : int32_t
{
    kBatchingAllowed = 0,
    kBatchingDisabled = 1,    // "DisableBatching" = "true"
    kBatchingDisabledLodFading = 2, // "DisableBatching" = "LodFading"
};

class ParsedShader
{
public:
    ParsedShader();
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    // Appends copies of the fallback shader's sub-shaders (messages when it is missing).
    void ResolveFallback(const SerializedShader& stored, Shader* shader, std::vector<int32_t>& dependencies, bool baked);
    // Dependency messages, removal of unsupported sub-shaders, the state properties.
    void ResolveDependencies(const SerializedShader& stored, std::vector<int32_t>& dependencies, bool baked);
    // Moves the sub-shaders the device cannot run to the removed list.
    void RemoveUnsupportedSubShaders();
    void DeleteRemovedSubShaders();
    // Active sub-shader, path sub-shaders, queue, projector and batching flags. shader: for messages.
    void UpdateSubShaderSelection(const Shader* shader);
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int index) const;
    ShaderPropertySheet* CreatePropertySheet(MemoryLabel label) const;
    // Every pass's device states for the material state key.
    void PrepareDeviceStatesForKey(int32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global);

    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[static_cast<size_t>(index)]; }
    // The active sub-shader, or null when the index names none (after a render-time removal).
    SubShader* GetActiveSubShader() const;
    // The sub-shader that serves the render path, or null.
    SubShader* GetPathSubShader(int renderPath) const;

    std::vector<SubShader*> m_SubShaders;
    std::vector<SubShader*> m_RemovedSubShaders;
    int32_t m_PathSubShaders[kRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    int32_t m_ActiveSubShader = 0;
    int32_t m_Queue = kGeometryRenderQueue;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_BatchingMode = kBatchingAllowed;
    bool m_UsesPerLightPaths = false;
    std::vector<int32_t> m_StatePropertyIDs;
    ShaderPropertySheet* m_DefaultProperties = nullptr;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    struct Dependency
    {
        core::string name;
        core::string shaderName;
    };
    std::vector<Dependency> m_Dependencies;
};

// Whether the device can run the sub-shader; removes the passes it cannot run first (and the passes
// of the render paths or light modes they served). Prints the "All passes removed" warning.
bool SubShaderIsSupported(SubShader& subShader, const char* shaderName);
bool PassIsSupported(const Pass& pass, const char* shaderName);
bool ShaderStateIsSupported(const ShaderState& state);

// The global maximum LOD (INT32_MAX until set).
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);

// A problem found while loading programs; ordered by warning flag, source, platform, line, message.
struct ShaderError
{
    core::string message;
    core::string detail;
    core::string source;
    int32_t line = -1;
    int32_t platform = 0;
    bool warning = false;
    bool programError = false;
    bool operator<(const ShaderError& other) const;
};
using ShaderErrors = std::set<ShaderError>;
void AddShaderError(ShaderErrors& errors, const core::string& message, int platform, bool warning);
} // namespace ShadeForm
