/*
 * Gives each shader keyword name a small index and converts between space-separated names and bit
 * sets. The registry is one process-wide map: StaticInitialize has to run before names can be
 * registered, and indices follow registration order, built-ins first. ParseKeywordString registers
 * the names it meets, and KeywordSetToNames turns bits back into sorted names, which
 * JoinKeywordNames can put into one string. A reader/writer lock guards the map's entries, while
 * creating and destroying the map must not overlap other calls.
 */
#include "Runtime/Materials/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
#include <map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AutoFreeTempBuffer.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/SpinReadWriteLock.h"

namespace
{
// Position is the index, because StaticInitialize registers the table in order into an empty map:
// SPOT gets 0, POINT 3 and STEREO_INSTANCING_ON 27. Moving an entry renumbers others.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",          "DIRECTIONAL",          "DIRECTIONAL_COOKIE",     "POINT",
    "POINT_COOKIE",  "SHADOWS_DEPTH",        "SHADOWS_SCREEN",         "SHADOWS_CUBE",
    "SHADOWS_SOFT",  "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR",
    "FOG_EXP",       "FOG_EXP2",             "_EMISSION",              "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON", "TAVIX_HDR_ON",      "LOD_FADE_PERCENTAGE",    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON", "TAVIX_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON"};

struct StrcmpLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using KeywordMap = std::map<const char*, int32_t, StrcmpLess, LabelAllocator<std::pair<const char* const, int32_t>>>;

SpinReadWriteLock s_Lock;
KeywordMap* s_Keywords = nullptr;

constexpr size_t kStackScratchLimit = 1998;

// Logged (once per name) with the lock not held; listing needs a consistent view of the map.
core::string BuildLimitMessage(const char* name)
{
    core::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou "
                                  "will have to delete some shaders or make them use less keywords.\nKeywords used in "
                                  "project now:",
                                  kMaxShaderKeywords, name);
    for (const auto& entry : *s_Keywords)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}
} // namespace

uint32_t ShaderKeywordSet::Hash() const
{
    // Keeps the low 32 bits of the 64-bit hash. Equal sets hash alike, but different ones may
    // collide, so users must still compare the sets.
    return static_cast<uint32_t>(XXH64(words, sizeof(words), 0x9747B287u));
}

namespace ShaderKeywordRegistry
{
void StaticInitialize()
{
    if (s_Keywords != nullptr)
        return;
    s_Keywords = TAVIX_NEW(KeywordMap, MemoryLabel::Shader, LabelAllocator<std::pair<const char* const, int32_t>>(MemoryLabel::Shader));
    for (const char* keyword : kBuiltinKeywords)
        GetOrAddKeyword(keyword);
}

void StaticDestroy()
{
    if (s_Keywords == nullptr)
        return;
    // The map does not own its key text, so the names are freed first, while it can still be
    // walked. Pointers handed out by GetKeywordName end here.
    for (const auto& entry : *s_Keywords)
        TAVIX_FREE(MemoryLabel::Shader, const_cast<char*>(entry.first));
    TAVIX_DELETE(s_Keywords, MemoryLabel::Shader);
    s_Keywords = nullptr;
}

int GetOrAddKeyword(const char* name)
{
    // The empty name is no keyword: it would come back as a name that parses to nothing.
    if (s_Keywords == nullptr || name == nullptr || name[0] == '\0')
        return kInvalidShaderKeyword;
    core::string limitMessage;
    {
        SpinReadLockScope lock(s_Lock);
        KeywordMap::const_iterator it = s_Keywords->find(name);
        if (it != s_Keywords->end())
            return it->second;
        if (s_Keywords->size() >= kMaxShaderKeywords)
            limitMessage = BuildLimitMessage(name);
    }
    if (limitMessage.empty())
    {
        const size_t length = std::strlen(name);
        char* copy = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Shader, length + 1));
        std::memcpy(copy, name, length + 1);
        int result = kInvalidShaderKeyword;
        {
            SpinWriteLockScope lock(s_Lock);
            // Searched again, since another thread may have added the name between the two locks.
            KeywordMap::const_iterator it = s_Keywords->find(name);
            if (it != s_Keywords->end())
                result = it->second;
            else if (s_Keywords->size() >= kMaxShaderKeywords)
                limitMessage = BuildLimitMessage(name);
            else
            {
                // Entries are not removed singly, so the size is the next free index: with 28
                // names present, the new one gets 28.
                result = static_cast<int32_t>(s_Keywords->size());
                s_Keywords->insert({copy, result});
                // The map owns the text now; a copy still set afterwards lost the race or hit the
                // limit and is freed.
                copy = nullptr;
            }
        }
        if (copy != nullptr)
            TAVIX_FREE(MemoryLabel::Shader, copy);
        if (limitMessage.empty())
            return result;
    }
    LogMessageOnce(limitMessage, kLogModeError, 0);
    return kInvalidShaderKeyword;
}

const char* GetKeywordName(int index)
{
    if (s_Keywords == nullptr)
        return "";
    SpinReadLockScope lock(s_Lock);
    for (const auto& entry : *s_Keywords)
    {
        if (entry.second == index)
            return entry.first;
    }
    return "";
}

int GetKeywordCount()
{
    if (s_Keywords == nullptr)
        return 0;
    SpinReadLockScope lock(s_Lock);
    return static_cast<int>(s_Keywords->size());
}
} // namespace ShaderKeywordRegistry

void ParseKeywordString(const core::string& keywords, ShaderKeywordSet& out)
{
    out.Reset();
    const size_t length = keywords.size();
    if (length == 0)
        return;
    char stackScratch[kStackScratchLimit];
    char* scratch = stackScratch;
    char* heapScratch = nullptr;
    // The terminator counts too: 1997 characters still fit the stack buffer, 1998 go to the heap.
    // No piece is longer than the whole string, so one buffer serves them all.
    if (length + 1 > kStackScratchLimit)
        scratch = heapScratch = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, length + 1));

    const char* text = keywords.data();
    size_t start = 0;
    while (start < length)
    {
        const char* space = static_cast<const char*>(std::memchr(text + start, ' ', length - start));
        const size_t end = space != nullptr ? static_cast<size_t>(space - text) : length;
        // Skips empty pieces: in "SPOT  POINT" the second space gives start 5 and end 5, and start
        // moves on to 6.
        if (end > start)
        {
            // Names are zero-terminated: a zero byte inside a piece ends its name.
            std::memcpy(scratch, text + start, end - start);
            scratch[end - start] = '\0';
            out.Enable(ShaderKeywordRegistry::GetOrAddKeyword(scratch));
        }
        start = end + 1;
    }
    if (heapScratch != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, heapScratch);
}

void KeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(set.Count()));
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (set.IsEnabled(i))
            out.emplace_back(ShaderKeywordRegistry::GetKeywordName(i));
    }
    // Bits come in registration order; sorting makes the names independent of it. SPOT (0) and
    // POINT (3) come out as POINT, SPOT.
    std::sort(out.begin(), out.end());
}

void JoinKeywordNames(const std::vector<core::string>& names, core::string& out)
{
    out.clear();
    size_t total = 0;
    for (const core::string& name : names)
        total += name.size();
    // POINT and SPOT need 5 + 4 + 1 = 10. The empty case is separate because size() - 1 would wrap
    // around.
    out.reserve(total + (names.empty() ? 0 : names.size() - 1));
    for (const core::string& name : names)
    {
        if (!out.empty())
            out += ' ';
        out += name;
    }
}
