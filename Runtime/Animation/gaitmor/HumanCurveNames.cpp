/*
 * Writes the names of the humanoid curves into a static table, in curve index order, and keeps a
 * second array of their hashes sorted for lookup. The build fills the names first, then hashes and
 * sorts them, and sets the built flag last. Lookup by index reads the name table; lookup by hash
 * searches the sorted array and returns the stored index.
 */
#include "Runtime/Animation/gaitmor/HumanCurveNames.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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
constexpr const char* kGoalComponents[] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
constexpr const char* kTDoFComponents[] = {"TDOF.x", "TDOF.y", "TDOF.z"};

// 14 + 4·7 + 52 + 2·20 + 7·3 = 155. A change to one group's size that is not matched in
// kHumanCurveCount stops the build, before SetName could run past the table.
static_assert(std::size(kRootMotionNames) + std::size(kGoalBones) * std::size(kGoalComponents) + kMuscleCurveCount +
                      2 * kHandDoFCount + kTranslationDoFCount * std::size(kTDoFComponents) ==
                  kHumanCurveCount);

struct HashEntry
{
    uint32_t index;
    uint32_t hash;
};

// Zero until built: every name empty.
char s_Names[kHumanCurveCount][kHumanCurveNameSize];
HashEntry s_ByHash[kHumanCurveCount];
bool s_Built = false;

// Appends part to entry, never past its last byte, which stays 0.
void Append(char* entry, const char* part)
{
    const size_t used = std::strlen(entry);
    if (used + 1 >= kHumanCurveNameSize)
        return;
    // With 120 characters already used, at most 128 - 1 - 120 = 7 more are copied and the zero
    // lands in byte 127.
    const size_t length = std::min(std::strlen(part), kHumanCurveNameSize - 1 - used);
    std::memcpy(entry + used, part, length);
    entry[used + length] = 0;
}

void SetName(int index, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    char* entry = s_Names[index];
    // Append starts at the current end of the string, so the entry must be emptied first; a second
    // build then gives the same names.
    entry[0] = 0;
    for (const char* part : {a, b, c, d})
        Append(entry, part);
}
} // namespace

void BuildHumanoidCurveNames()
{
    // One running index crosses all the groups, so the order of the loops fixes the numbering:
    // goals start at 14, muscles at 42, the left hand at 94, the right hand at 114 and the
    // translation values at 134.
    int next = 0;
    for (const char* name : kRootMotionNames)
        SetName(next++, name);
    for (int bone : kGoalBones)
    {
        for (const char* component : kGoalComponents)
            SetName(next++, GetBoneName(bone), component);
    }
    for (int muscle = 0; muscle < kMuscleCurveCount; ++muscle)
        SetName(next++, GetMuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
    {
        for (int finger = 0; finger < kFingerCount; ++finger)
            for (int dof = 0; dof < kFingerDoFPerFinger; ++dof)
                SetName(next++, hand, GetFingerName(finger), ".", GetFingerDoFName(dof));
    }
    for (int tdof = 0; tdof < kTranslationDoFCount; ++tdof)
    {
        for (const char* component : kTDoFComponents)
            SetName(next++, GetBoneName(GetTDoFBone(tdof)), component);
    }
    for (int i = 0; i < kHumanCurveCount; ++i)
    {
        const char* name = s_Names[i];
        s_ByHash[i] = HashEntry{uint32_t(i), Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name)))};
    }
    std::sort(std::begin(s_ByHash), std::end(s_ByHash), [](const HashEntry& a, const HashEntry& b) { return a.hash < b.hash; });
    // A plain bool with no synchronisation: the build has to finish before other threads look up
    // hashes.
    s_Built = true;
}

const char* HumanCurveName(int index)
{
    if (index < 0 || index >= kHumanCurveCount)
        return nullptr;
    return s_Names[index];
}

int FindHumanChannelIndex(uint32_t hash)
{
    if (!s_Built)
        return -1;
    // Sorted by hash: halving finds what a scan in table order finds (the 155 hashes are distinct).
    const auto found = std::lower_bound(std::begin(s_ByHash), std::end(s_ByHash), hash,
                                        [](const HashEntry& entry, uint32_t value) { return entry.hash < value; });
    // lower_bound stops at the first hash not below the wanted one, which may be a larger one or
    // the end, so equality is tested before the index is used.
    return found != std::end(s_ByHash) && found->hash == hash ? int(found->index) : -1;
}
} // namespace gaitmor::human
