#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/String.h"

// Tag names and values ("LightMode", "ForwardBase", "Queue", "Transparent+1" ...) share one id
// space, interned ASCII case-insensitively; the first thirteen ids are fixed.
enum ShaderTagId : int32_t
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kShaderTagFixedCount = 13,
};

// A sub-shader's or pass's tags: tag-name id -> tag-value id.
using ShaderTagMap = std::map<int32_t, int32_t>;

namespace ShaderTagRegistry
{
// Shader-system start-up: the keyword registry with its built-in keywords, then this registry with
// the fixed tags. Shutdown destroys them in the same order. Main thread.
void StaticInitialize();
void StaticDestroy();
// The id of the text, adding it when new (any thread); -1 before start-up.
int32_t GetOrAddTag(const core::string& text);
// The text first stored for the id, or "<unknown tag>".
core::string GetTagName(int32_t id);
} // namespace ShaderTagRegistry

// Render queue numbers of the queue names.
enum RenderQueue : int32_t
{
    kBackgroundRenderQueue = 1000,
    kGeometryRenderQueue = 2000,
    kAlphaTestRenderQueue = 2450,
    kTransparentRenderQueue = 3000,
    kOverlayRenderQueue = 4000,
};

// "Geometry" -> 2000, "Transparent+1" -> 3001, "Geometry-20" -> 1980 (case-insensitive). False, and out
// unchanged, when no queue name with an optional signed offset matches (a bare number fails).
bool ParseQueueString(const core::string& value, int32_t& out);
// As ParseQueueString; an unparsable value logs "Shader %s uses undefined Queue: '%s'" (shaderName,
// or "Unknown" when null) with the shader's instance id.
bool ParseQueueStringForShader(const core::string& value, const char* shaderName, int instanceID, int32_t& out);

enum ShaderLightMode : int32_t
{
    kShaderLightModeAlways = 0,
    kShaderLightModeVertex,
    kShaderLightModeVertexLM,
    kShaderLightModeVertexLMRGBM,
    kShaderLightModeForwardBase,
    kShaderLightModeForwardAdd,
    kShaderLightModePrePassBase,
    kShaderLightModePrePassFinal,
    kShaderLightModeShadowCaster,
    kShaderLightModeShadowCollector,
    kShaderLightModeDeferred,
    kShaderLightModeMeta,
    kShaderLightModeMotionVectors,
    kShaderLightModeCount
};

// The light modes that count towards a render path.
constexpr uint32_t kRenderPathLightModeMask = 0x14FE;
enum ShaderPassLightFlags : uint32_t
{
    kShaderPassSoftVegetation = 1u << 0,
    kShaderPassOnlyDirectional = 1u << 1,
};

// The render path of a light mode (0 vertex-lit ... 5 motion vectors; 6 none).
int GetLightModeRenderPath(int lightMode);
const char* GetLightModeName(int lightMode);

struct ShaderPassLightMode
{
    int32_t lightMode = kShaderLightModeAlways;
    uint32_t flags = 0;
};
// The light mode and flags of a pass from its tags. A LIGHTMODE value that names no light mode logs
// "Invalid lightMode: <value>" and gives "ALWAYS".
ShaderPassLightMode ParseLightMode(const ShaderTagMap& passTags);
