// Packing a state of 10 floats and 3 vectors with a delta record (against last time's record, half
// the values changed past the maximum delta), the floats as one run and the vectors as another,
// against copying the same values into a byte array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/StatePacker.h"

namespace
{
constexpr int kFloats = 10;
constexpr int kVectors = 3;
constexpr float kMaxDelta = 0.01f;

struct State
{
    float floats[kFloats];
    Vector3f vectors[kVectors];
};

// Adds shift to the floats with an even index, five of ten, and uses it as the y of each vector.
// With a shift of 1 the floats begin 1, 1, 3, 3, and the last vector is (2, 1, 1).
State MakeState(float shift)
{
    State state{};
    for (int i = 0; i < kFloats; ++i)
        state.floats[i] = static_cast<float>(i) + (i % 2 == 0 ? shift : 0.0f);
    for (int i = 0; i < kVectors; ++i)
        state.vectors[i] = Vector3f(static_cast<float>(i), shift, 1.0f);
    return state;
}

void BM_StatePackerDeltaFloatsAndVectors(benchmark::State& bench)
{
    const State previous = MakeState(0.0f);
    BitStream baseStream;
    std::vector<uint8_t> base;
    {
        State copy = previous;
        // There is no earlier record for this first packing, hence the null pointer and the length
        // 0. Only the record collected in base is used later; baseStream is discarded.
        StatePacker packer(baseStream, &base, nullptr, 0, false);
        for (float& value : copy.floats)
            packer.Serialize(value, kMaxDelta);
        for (Vector3f& value : copy.vectors)
            packer.Serialize(value, kMaxDelta);
    }
    State current = MakeState(1.0f);
    BitStream stream;
    std::vector<uint8_t> record;
    for (auto _ : bench)
    {
        stream.Reset();
        // The comparison is with the same base in each pass, not with the record just made, so the
        // same values count as changed every time. A change of 1 is far above the maximum delta of
        // 0.01.
        StatePacker packer(stream, &record, base.data(), static_cast<int>(base.size()), false);
        packer.Serialize(current.floats, kFloats, kMaxDelta);
        packer.Serialize(current.vectors, kVectors, kMaxDelta);
        benchmark::DoNotOptimize(record.data());
        benchmark::DoNotOptimize(stream.GetData());
    }
}
BENCHMARK(BM_StatePackerDeltaFloatsAndVectors);

void BM_PlainStateBytes(benchmark::State& bench)
{
    const State current = MakeState(1.0f);
    std::vector<uint8_t> bytes;
    for (auto _ : bench)
    {
        // Clearing keeps the capacity, so after the first pass the copy no longer allocates.
        bytes.clear();
        for (float value : current.floats)
        {
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        }
        for (const Vector3f& value : current.vectors)
        {
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainStateBytes);
} // namespace
