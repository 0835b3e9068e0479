/*
 * Finds shaders by name through an index kept in two directions, id to name and name to ids, with
 * a fixed rename table as a second chance. A lookup first tries the requested name in the index
 * and turns to the table only when no entry of that name resolves, so a project shader that uses
 * an old name takes precedence over the rename. Several shaders may share a name, and the choice
 * among them depends on their ascending id order, which both Add and Rebuild maintain.
 */
#include "Runtime/Materials/ScriptMapper.h"

#include <cstring>
#include <iterator>

#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"

TAVIX_IMPLEMENT_OBJECT(ScriptMapper, 94)

namespace
{
// One rename. Both pointers refer to string literals, so the names handed out by the lookups below
// stay valid for the whole run and must not be freed.
struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};

// Joins adjacent literals at compile time, so the argument must be a string literal: "Decal"
// becomes the row {"Decal", "Legacy Shaders/Decal"}.
#define TAVIX_LEGACY_SHADER(name) {name, "Legacy Shaders/" name}
// Searched in order; the first exact match wins.
const LegacyShaderName kLegacyShaderNames[] = {
    TAVIX_LEGACY_SHADER("Diffuse"),
    TAVIX_LEGACY_SHADER("Bumped Specular"),
    TAVIX_LEGACY_SHADER("Bumped Diffuse"),
    TAVIX_LEGACY_SHADER("VertexLit"),
    TAVIX_LEGACY_SHADER("Parallax Specular"),
    TAVIX_LEGACY_SHADER("Parallax Diffuse"),
    TAVIX_LEGACY_SHADER("Specular"),
    TAVIX_LEGACY_SHADER("Diffuse Detail"),
    TAVIX_LEGACY_SHADER("Decal"),
    TAVIX_LEGACY_SHADER("Reflective/Bumped Diffuse"),
    TAVIX_LEGACY_SHADER("Reflective/VertexLit"),
    TAVIX_LEGACY_SHADER("Reflective/Parallax Specular"),
    TAVIX_LEGACY_SHADER("Reflective/Parallax Diffuse"),
    TAVIX_LEGACY_SHADER("Reflective/Specular"),
    TAVIX_LEGACY_SHADER("Reflective/Diffuse"),
    TAVIX_LEGACY_SHADER("Reflective/Bumped VertexLit"),
    TAVIX_LEGACY_SHADER("Reflective/Bumped Specular"),
    TAVIX_LEGACY_SHADER("Reflective/Bumped Unlit"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Bumped Diffuse"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Parallax Specular"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Parallax Diffuse"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Specular"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Diffuse"),
    TAVIX_LEGACY_SHADER("Self-Illumin/Bumped Specular"),
    TAVIX_LEGACY_SHADER("Self-Illumin/VertexLit"),
    TAVIX_LEGACY_SHADER("Transparent/Bumped Diffuse"),
    TAVIX_LEGACY_SHADER("Transparent/VertexLit"),
    TAVIX_LEGACY_SHADER("Transparent/Parallax Specular"),
    TAVIX_LEGACY_SHADER("Transparent/Parallax Diffuse"),
    TAVIX_LEGACY_SHADER("Transparent/Specular"),
    TAVIX_LEGACY_SHADER("Transparent/Diffuse"),
    TAVIX_LEGACY_SHADER("Transparent/Bumped Specular"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/VertexLit"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/Soft Edge Unlit"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/Specular"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/Diffuse"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/Bumped Specular"),
    TAVIX_LEGACY_SHADER("Transparent/Cutout/Bumped Diffuse"),
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
#undef TAVIX_LEGACY_SHADER
// Written by hand and checked against the array just below, so adding or removing a row without
// changing this number stops the build.
constexpr size_t kLegacyShaderNameCount = 78;
static_assert(std::size(kLegacyShaderNames) == kLegacyShaderNameCount, "the rename table has 78 rows");
} // namespace

bool NameToObjectMap::Add(int32_t instanceID, const core::string& name)
{
    // An id that is present already ends the call before the name index is touched, which keeps
    // the two maps in step.
    if (!m_ObjectToName.emplace(instanceID, name).second)
        return false;
    // Equal names stay in ascending id order: the new entry goes before the first larger id.
    auto range = m_NameToObject.equal_range(name);
    // For a new name the range is empty and its start is already the right place. With ids 3 and 9
    // under the name, adding 5 steps past 3 and stops at 9.
    auto position = range.first;
    while (position != range.second && position->second < instanceID)
        ++position;
    // The multimap inserts as close as it can before the hint; a plain emplace would put the entry
    // after all equal names, whatever its id.
    m_NameToObject.emplace_hint(position, name, instanceID);
    return true;
}

void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameToObject.clear();
}

void NameToObjectMap::Rebuild()
{
    // Emptied first, since a multimap would otherwise keep the old entries beside the new ones.
    // Code that changes m_ObjectToName directly has to call Rebuild afterwards, or lookups see the
    // old names.
    m_NameToObject.clear();
    // Ids come out of m_ObjectToName in ascending order and each goes behind its equals, so no
    // position search like the one in Add is needed.
    for (const auto& [instanceID, name] : m_ObjectToName)
        m_NameToObject.emplace(name, instanceID); // after the entries of the same name
}

Shader* ScriptMapper::FindShaderByExactName(const NameToObjectMap& map, const core::string& name)
{
    Shader* result = nullptr;
    const auto range = map.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // The conversion resolves the id to an object; an id that yields none is passed over and
        // does not end the search.
        Shader* shader = PPtr<Shader>(it->second);
        if (shader == nullptr)
            continue;
        // The first shader found is taken even if fully hidden, so a hidden one can still be
        // returned when nothing else resolves. The loop does not stop there: if ids 3, 5 and 9
        // resolve with hide flags 0, 61 and 0, then 3 is taken, 5 is ignored and 9 replaces 3. All
        // the mask's bits must be set to count as hidden, so flags of 60 still replace.
        if (result == nullptr || (shader->GetHideFlags() & kFullyHiddenFlags) != kFullyHiddenFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(ScriptMapper* mapper, const core::string& name)
{
    // A null mapper is accepted, so the result of GetScriptMapper can be passed in unchecked.
    if (mapper == nullptr)
        return nullptr;
    if (Shader* shader = FindShaderByExactName(mapper->m_Shaders, name))
        return shader;
    // The table's names hold no zero byte; a name with one matches no row.
    if (std::strlen(name.c_str()) != name.size())
        return nullptr;
    const char* current = GetLegacyShaderName(name.c_str());
    if (current == nullptr)
        return nullptr;
    // The table is applied once and its result is not renamed again: " Glossy" leads to a search
    // for "Legacy Shaders/Specular", and the answer is null if that has no resolvable entry.
    return FindShaderByExactName(mapper->m_Shaders, core::string(current));
}

ScriptMapper* GetScriptMapper()
{
    return DynamicObjectCast<ScriptMapper>(GetManagerBySlot(kScriptMapperSlot));
}

const char* GetLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // A linear scan over the table, reached from FindShader only after the direct lookup has
    // failed.
    for (const LegacyShaderName& row : kLegacyShaderNames)
    {
        if (std::strcmp(row.oldName, name) == 0)
            return row.currentName;
    }
    return nullptr;
}

int GetLegacyShaderNameCount()
{
    return static_cast<int>(kLegacyShaderNameCount);
}

const char* GetLegacyShaderOldName(int row)
{
    // The last valid row is 77; 78 and negative rows give null, so a caller can also step up from
    // 0 until it gets null.
    if (row < 0 || row >= GetLegacyShaderNameCount())
        return nullptr;
    return kLegacyShaderNames[row].oldName;
}
