#include "Runtime/Animation/gaitmor/HumanCurveNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Hash/Crc32.h"

namespace gaitmor::human
{
namespace
{
const char* const kRootMotionNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                        "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                        "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
const char* const kGoalBones[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
const char* const kMuscleNames[] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
const char* const kFingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFs[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kTranslationDoFBones[] = {"Spine", "Chest", "Neck", "LeftUpperLeg", "RightUpperLeg", "LeftShoulder",
                                            "RightShoulder"};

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
        for (const char* bone : kGoalBones)
        {
            for (const char* component : {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"})
                names[size_t(next++)] = std::string(bone) + component;
        }
        for (const char* muscle : kMuscleNames)
            names[size_t(next++)] = muscle;
        for (const char* hand : {"LeftHand.", "RightHand."})
        {
            for (const char* finger : kFingers)
                for (const char* dof : kFingerDoFs)
                    names[size_t(next++)] = std::string(hand) + finger + "." + dof;
        }
        for (const char* bone : kTranslationDoFBones)
        {
            for (const char* axis : {"TDOF.x", "TDOF.y", "TDOF.z"})
                names[size_t(next++)] = std::string(bone) + axis;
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

static_assert(std::size(kRootMotionNames) + 4 * 7 + std::size(kMuscleNames) + 2 * 5 * 4 + 7 * 3 == kHumanCurveCount);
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
