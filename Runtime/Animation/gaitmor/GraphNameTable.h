#pragma once

#include <cstdint>

// The fixed node and plug names of the evaluation graph with their ids (CRC-32 of the name); the
// animator finds its gravity weight among a controller's values by the id of "GravityWeight".
namespace gaitmor
{
struct GraphNameEntry
{
    uint32_t id = 0;
    const char* name = nullptr;
};

constexpr int kGraphNameCount = 103;
constexpr int kGravityWeightGraphName = 43;

// The 103 entries in index order, built on the first call (on any thread, exactly once); they live
// for the whole process.
const GraphNameEntry* GetGraphNameTable();
// The id of entry index; the caller keeps index below kGraphNameCount.
uint32_t GetGraphNameId(int index);
} // namespace gaitmor
