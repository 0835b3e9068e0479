/*
 * Hashes a fixed list of names into (id, name) entries on first use and hands the finished table
 * to readers. An entry's position in the list is its public index, so the order is part of the
 * interface; nothing writes to the table after its constructor.
 */
#include "Runtime/Animation/gaitmor/GraphNameTable.h"

#include <cstring>
#include <iterator>

#include "Runtime/Foundation/Hash/Crc32.h"

namespace gaitmor
{
namespace
{
const char* const kGraphNames[] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin",
    "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE",
    "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX",
    "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed",
    "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime",
    "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX",
    "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ",
    "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX",
    "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};
// Adding or removing a name without changing the header's count stops the build. The order is not
// checked: kGravityWeightGraphName is 43 because "GravityWeight" stands at that position, counted
// from 0.
static_assert(std::size(kGraphNames) == kGraphNameCount);

struct GraphNameTable
{
    GraphNameEntry entries[kGraphNameCount];

    GraphNameTable()
    {
        for (int i = 0; i < kGraphNameCount; ++i)
        {
            const char* name = kGraphNames[i];
            // The hash covers the characters without the terminating zero. The entry keeps the
            // literal's own pointer, which stays valid for the whole process, so nothing is copied
            // or freed.
            entries[i] = GraphNameEntry{Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name))), name};
        }
    }
};
} // namespace

const GraphNameEntry* GetGraphNameTable()
{
    // A function-local static: the language's one-time guard builds it once for concurrent first calls.
    static const GraphNameTable table;
    return table.entries;
}

uint32_t GetGraphNameId(int index)
{
    // The first call from here also builds the table.
    return GetGraphNameTable()[index].id;
}
} // namespace gaitmor
