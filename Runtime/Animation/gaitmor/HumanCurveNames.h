#pragma once

#include <cstddef>
#include <cstdint>

namespace gaitmor::human
{
// The animator's built-in values: 14 motion and root components, 4 goals of 7, 52 muscles, 2 hands of
// 20 finger values and 7 translation degrees of freedom of 3 (155 in all). A value's index in this
// order is its humanoid curve index.
constexpr int kHumanCurveCount = 155;
// Each name's entry; a longer name is cut at kHumanCurveNameSize - 1 characters.
constexpr size_t kHumanCurveNameSize = 128;

// Fills the name table and the (index, CRC-32) pairs sorted by hash. Called once by the animation
// module's start, before any clip is bound; until then every name is empty and no hash is found.
void BuildHumanoidCurveNames();

// The name of built-in value index (0 .. 154), else null.
const char* HumanCurveName(int index);
// The index of the built-in value whose name has this CRC-32, or -1. Any thread once built.
int FindHumanChannelIndex(uint32_t hash);
} // namespace gaitmor::human
