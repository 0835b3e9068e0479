#include "Runtime/Animation/gaitmor/HumanCurveNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Foundation/Hash/Crc32.h"

namespace gaitmor::human
{
namespace
{
const char* const kRootMotionNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                        "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                        "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
// The goal curves' bones, in goal order.
constexpr int kGoalBones[] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
constexpr int kMuscleCurveCount = kBodyDoFCount;

struct HashEntry
{
    uint32_t hash;
    int index;
};

// Built once, on first use.
struct Tables
{
    std::array<std::string, kHumanCurveCount> names;
    std::array<HashEntry, kHumanCurveCount> byHash;

    Tables()
    {
        int next = 0;
        for (const char* name : kRootMotionNames)
            names[size_t(next++)] = name;
        for (int bone : kGoalBones)
        {
            for (const char* component : {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"})
                names[size_t(next++)] = std::string(GetBoneName(bone)) + component;
        }
        for (int muscle = 0; muscle < kMuscleCurveCount; ++muscle)
            names[size_t(next++)] = GetMuscleName(muscle);
        for (const char* hand : {"LeftHand.", "RightHand."})
        {
            for (int finger = 0; finger < kFingerCount; ++finger)
                for (int dof = 0; dof < kFingerDoFPerFinger; ++dof)
                    names[size_t(next++)] = std::string(hand) + GetFingerName(finger) + "." + GetFingerDoFName(dof);
        }
        for (int tdof = 0; tdof < kTranslationDoFCount; ++tdof)
        {
            for (const char* axis : {"TDOF.x", "TDOF.y", "TDOF.z"})
                names[size_t(next++)] = std::string(GetBoneName(GetTDoFBone(tdof))) + axis;
        }
        for (int i = 0; i < kHumanCurveCount; ++i)
        {
            const std::string& name = names[size_t(i)];
            const uint32_t crc = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name.data()), name.size()));
            byHash[size_t(i)] = HashEntry{crc, i};
        }
        std::sort(byHash.begin(), byHash.end(), [](const HashEntry& a, const HashEntry& b) { return a.hash < b.hash; });
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

static_assert(std::size(kRootMotionNames) + std::size(kGoalBones) * 7 + kMuscleCurveCount + 2 * kHandDoFCount + kTranslationDoFCount * 3 ==
              kHumanCurveCount);
} // namespace

const char* HumanCurveName(int index)
{
    if (index < 0 || index >= kHumanCurveCount)
        return nullptr;
    return GetTables().names[size_t(index)].c_str();
}

int HumanCurveIndexFromHash(uint32_t hash)
{
    const auto& entries = GetTables().byHash;
    const auto found = std::lower_bound(entries.begin(), entries.end(), hash,
                                        [](const HashEntry& entry, uint32_t value) { return entry.hash < value; });
    return found != entries.end() && found->hash == hash ? found->index : -1;
}
} // namespace gaitmor::human
