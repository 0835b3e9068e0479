#pragma once

#include <rapidjson/document.h>

// Reading back the scene sources the level tool writes (SceneWriter's JSON): a member's axis and a
// reference to an object of the same file.
namespace SceneSourceReading
{
using Value = rapidjson::Value;

// The number at `name`.`axis` ({"x": ..}), or `otherwise`.
inline double Member(const Value& object, const char* name, const char* axis, double otherwise)
{
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsObject())
        return otherwise;
    const auto value = found->value.FindMember(axis);
    return value != found->value.MemberEnd() && value->value.IsNumber() ? value->value.GetDouble() : otherwise;
}

// The id a reference names within the same file; 0 for none or one into another file.
inline int RefOf(const Value& reference)
{
    if (!reference.IsObject())
        return 0;
    const auto ref = reference.FindMember("ref");
    return ref != reference.MemberEnd() && ref->value.IsInt() && !reference.HasMember("file") ? ref->value.GetInt() : 0;
}

inline int RefOf(const Value& fields, const char* name)
{
    const auto found = fields.FindMember(name);
    return found == fields.MemberEnd() ? 0 : RefOf(found->value);
}
} // namespace SceneSourceReading
