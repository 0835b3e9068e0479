#pragma once

#include <cstdint>
#include <unordered_map>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Vector4.h"

// A property role's text (ImageEffectPropertyNames.h) as the managed string the material calls take,
// and, for effects that set many properties a frame, the role's property id looked up once (a role is
// one of that table's static texts, so its address names it) with the setters that take it.
namespace Support
{
inline System::String* PropertyText(const char* role)
{
    return System::String::New(role);
}

inline int32_t PropertyId(const char* role)
{
    static std::unordered_map<const char*, int32_t> s_Ids; // main thread only, as every effect
    const auto found = s_Ids.find(role);
    if (found != s_Ids.end())
        return found->second;
    const int32_t id = TavixEngine::Shader::PropertyToID(PropertyText(role));
    s_Ids.emplace(role, id);
    return id;
}

inline void SetRoleVector(TavixEngine::Material* material, const char* role, const TavixEngine::Vector4& value)
{
    // Vectors travel as colour properties, as SetVectorByName sends them.
    material->SetColorById(PropertyId(role), TavixEngine::Color(value.x, value.y, value.z, value.w));
}

inline void SetRoleFloat(TavixEngine::Material* material, const char* role, float value)
{
    material->SetFloat(PropertyId(role), value);
}

inline void SetRoleTexture(TavixEngine::Material* material, const char* role, TavixEngine::Texture* texture)
{
    material->SetTexture(PropertyId(role), texture);
}
} // namespace Support
