#include "Runtime/Player/ComponentRequirements.h"

#include <algorithm>

#include "Runtime/Objects/Object.h"

namespace
{
// Class -> the classes it conflicts with; rules are one-directional, so both directions are listed.
struct ConflictRule
{
    int classID;
    int conflicts[2];
};

constexpr int kNone = -1;
// MeshFilter 33, TextMesh 102, SpriteRenderer 212, MeshRenderer 23, Rigidbody 54, Collider 56, Collider2D 53.
constexpr ConflictRule kConflictRules[] = {
    {33, {102, 212}}, {102, {33, kNone}}, {23, {212, kNone}}, {212, {33, 23}},
    {54, {53, kNone}}, {56, {53, kNone}},  {53, {54, 56}},
};
} // namespace

void GetConflictingClassIDs(int classID, dynamic_array<int32_t>& result)
{
    result.clear();
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    if (type == nullptr)
        return;
    for (const ConflictRule& rule : kConflictRules)
    {
        const TypeRecord* ruleType = Object::TypeRecordForClassID(rule.classID);
        if (ruleType == nullptr || !IsDerivedFromRuntimeIndex(static_cast<uint32_t>(type->runtimeTypeIndex), ruleType))
            continue;
        for (int conflict : rule.conflicts)
        {
            if (conflict != kNone && std::find(result.begin(), result.end(), conflict) == result.end())
                result.push_back(conflict);
        }
    }
    std::sort(result.begin(), result.end());
}
