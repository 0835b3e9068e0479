/*
 * Interns tag texts as integer ids, ignoring case, and parses the queue and light mode texts found
 * in shader tags. StaticInitialize creates the map and adds the fixed tags first, so they take the
 * lowest ids; later texts get the next free id through GetOrAddTag. Tag maps hold ids for both tag
 * and value, which is why ParseLightMode goes back through GetTagName to compare text. The map's
 * creation and destruction happen outside s_Lock, so neither may overlap with lookups.
 */
#include "Runtime/Materials/ShaderTags.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Foundation/Threads/SpinReadWriteLock.h"
#include "Runtime/Materials/ShaderKeywords.h"

namespace
{
// The position is the id: LIGHTMODE is 0, QUEUE is 7 and PASSFLAGS is 12. Reordering entries, or
// adding two that differ only in case, would shift the ids.
const char* const kFixedTags[kShaderTagFixedCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true", "QUEUE",
    "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};

// Makes "Queue" and "QUEUE" the same key. The spelling added first is the one stored, and so the
// one GetTagName returns.
struct IgnoringCaseLess
{
    bool operator()(const char* a, const char* b) const { return CompareIgnoringCase(a, b) < 0; }
};
using TagMap = std::map<const char*, int32_t, IgnoringCaseLess, LabelAllocator<std::pair<const char* const, int32_t>>>;

// Guards the map's contents, not the s_Tags pointer, which is tested before the lock is taken.
SpinReadWriteLock s_Lock;
TagMap* s_Tags = nullptr;

struct QueueName
{
    const char* name;
    int32_t queue;
};
// Names must be upper case, since ParseQueueString compares them exactly with an upper-cased copy
// of the input.
const QueueName kQueueNames[] = {{"BACKGROUND", kBackgroundRenderQueue},
                                 {"GEOMETRY", kGeometryRenderQueue},
                                 {"ALPHATEST", kAlphaTestRenderQueue},
                                 {"TRANSPARENT", kTransparentRenderQueue},
                                 {"OVERLAY", kOverlayRenderQueue}};

struct LightModeInfo
{
    const char* name;
    int renderPath;
};
constexpr int kNoRenderPath = 6;
// The index is the light mode number that ParseLightMode returns, so the order has to agree with
// constants such as kShaderLightModeAlways.
const LightModeInfo kLightModes[kShaderLightModeCount] = {
    {"ALWAYS", kNoRenderPath},      {"VERTEX", 0},       {"VERTEXLM", 1},   {"VERTEXLMRGBM", 1},
    {"FORWARDBASE", 2},             {"FORWARDADD", 2},   {"PREPASSBASE", 3}, {"PREPASSFINAL", 3},
    {"SHADOWCASTER", kNoRenderPath}, {"SHADOWCOLLECTOR", kNoRenderPath}, {"DEFERRED", 4},
    {"META", kNoRenderPath},        {"MOTIONVECTORS", 5}};

core::string UpperCopy(const core::string& text)
{
    core::string upper(text);
    for (char& c : upper)
    {
        // Converts ASCII letters only, so the result does not depend on the locale and other bytes
        // pass through unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The value of a tag of the map as upper-case text, or empty when the tag is absent.
core::string UpperTagValue(const ShaderTagMap& tags, int32_t tag)
{
    ShaderTagMap::const_iterator it = tags.find(tag);
    return it == tags.end() ? core::string() : UpperCopy(ShaderTagRegistry::GetTagName(it->second));
}

const InitCleanupRegistrar s_Registrar([](void*) { ShaderTagRegistry::StaticInitialize(); },
                                       [](void*) { ShaderTagRegistry::StaticDestroy(); }, 0);
} // namespace

namespace ShaderTagRegistry
{
void StaticInitialize()
{
    // Runs before the guard, so each call reaches the keyword registry, even when the tags already
    // exist.
    ShaderKeywordRegistry::StaticInitialize();
    if (s_Tags != nullptr)
        return;
    s_Tags = TAVIX_NEW(TagMap, MemoryLabel::Shader, LabelAllocator<std::pair<const char* const, int32_t>>(MemoryLabel::Shader));
    for (const char* tag : kFixedTags)
        GetOrAddTag(tag);
}

void StaticDestroy()
{
    ShaderKeywordRegistry::StaticDestroy();
    if (s_Tags == nullptr)
        return;
    // The keys are the copies allocated by GetOrAddTag, which the map does not free itself.
    // Deleting the map afterwards compares no keys, so the dangling pointers are never read.
    for (const auto& entry : *s_Tags)
        TAVIX_FREE(MemoryLabel::Shader, const_cast<char*>(entry.first));
    TAVIX_DELETE(s_Tags, MemoryLabel::Shader);
    s_Tags = nullptr;
}

// Looks up under the read lock first, since a known tag needs no write. The copy is allocated
// between the two locks to keep the write lock short. Returns -1 while the registry does not
// exist.
int32_t GetOrAddTag(const core::string& text)
{
    if (s_Tags == nullptr)
        return -1;
    // The map's keys are zero-terminated: text after an embedded zero byte is not part of the tag.
    const char* key = text.c_str();
    {
        SpinReadLockScope lock(s_Lock);
        TagMap::const_iterator it = s_Tags->find(key);
        if (it != s_Tags->end())
            return it->second;
    }
    const size_t length = std::strlen(key);
    char* copy = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Shader, length + 1));
    std::memcpy(copy, key, length + 1);
    int32_t id = -1;
    {
        SpinWriteLockScope lock(s_Lock);
        // Searches again because another thread may have added the same text after the read lock
        // was released.
        TagMap::const_iterator it = s_Tags->find(key);
        if (it != s_Tags->end())
        {
            id = it->second;
        }
        else
        {
            // Entries are never removed one by one, so the size is the next unused id: the first
            // text beyond the 13 fixed tags gets 13.
            id = static_cast<int32_t>(s_Tags->size());
            s_Tags->insert({copy, id});
            // The map owns the copy now; clearing the pointer keeps it from being freed below.
            copy = nullptr;
        }
    }
    if (copy != nullptr)
        TAVIX_FREE(MemoryLabel::Shader, copy);
    return id;
}

core::string GetTagName(int32_t id)
{
    if (s_Tags != nullptr)
    {
        SpinReadLockScope lock(s_Lock);
        // The map is ordered by text, so finding an id takes a linear scan. The text is returned
        // as a string built while the lock is held.
        for (const auto& entry : *s_Tags)
        {
            if (entry.second == id)
                return core::string(entry.first);
        }
    }
    return core::string("<unknown tag>");
}
} // namespace ShaderTagRegistry

// Accepts a queue name in any case, optionally followed by a signed offset: "Geometry+10" gives
// kGeometryRenderQueue plus 10. On failure out is left untouched.
bool ParseQueueString(const core::string& value, int32_t& out)
{
    const core::string upper = UpperCopy(value);
    for (const QueueName& queue : kQueueNames)
    {
        const size_t nameLength = std::strlen(queue.name);
        if (upper.size() < nameLength || upper.compare(0, nameLength, queue.name) != 0)
            continue;
        if (upper.size() == nameLength)
        {
            out = queue.queue;
            return true;
        }
        const char* offsetText = upper.c_str() + nameLength;
        char* end = nullptr;
        long long offset = std::strtoll(offsetText, &end, 10);
        // No number follows the name, as in "GeometryFoo", so the remaining names are tried and
        // the text is rejected if none fits.
        if (end == offsetText)
            continue;
        // Offsets come from shader files: saturate rather than wrap.
        offset = offset > INT32_MAX ? INT32_MAX : offset < INT32_MIN ? INT32_MIN : offset;
        // Both operands fit in 32 bits by now, so the 64-bit sum cannot overflow before it is
        // clamped.
        const long long sum = static_cast<long long>(queue.queue) + offset;
        out = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
        return true;
    }
    return false;
}

bool ParseQueueStringForShader(const core::string& value, const char* shaderName, int instanceID, int32_t& out)
{
    if (ParseQueueString(value, out))
        return true;
    ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", shaderName != nullptr ? shaderName : "Unknown",
                             value.c_str()),
                      instanceID);
    return false;
}

int GetLightModeRenderPath(int lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount ? kLightModes[lightMode].renderPath : kNoRenderPath;
}

const char* GetLightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount ? kLightModes[lightMode].name : "";
}

// Without a light mode tag the result keeps its initial lightMode. An unknown value is logged and
// treated as ALWAYS, so the pass still gets a valid index.
ShaderPassLightMode ParseLightMode(const ShaderTagMap& passTags)
{
    ShaderPassLightMode result;
    ShaderTagMap::const_iterator lightModeTag = passTags.find(kShaderTagLightMode);
    if (lightModeTag != passTags.end())
    {
        const core::string value = ShaderTagRegistry::GetTagName(lightModeTag->second);
        int found = -1;
        for (int i = 0; i < kShaderLightModeCount && found < 0; ++i)
        {
            if (CompareIgnoringCase(value.c_str(), kLightModes[i].name) == 0)
                found = i;
        }
        if (found < 0)
        {
            ErrorString(core::string("Invalid lightMode: ") + value);
            found = kShaderLightModeAlways;
        }
        result.lightMode = found;
    }
    // A substring search, so the value may name several options at once. An absent tag yields
    // empty text, which matches nothing.
    if (UpperTagValue(passTags, kShaderTagRequireOptions).find("SOFTVEGETATION") != core::string::npos)
        result.flags |= kShaderPassSoftVegetation;
    if (UpperTagValue(passTags, kShaderTagPassFlags).find("ONLYDIRECTIONAL") != core::string::npos)
        result.flags |= kShaderPassOnlyDirectional;
    return result;
}
