// Arbitrary positions and settings through the line builder: the first bytes set the corner and cap
// vertex counts (0-90 after the consistency rule), alignment, texture mode and width; the rest are
// positions (3 floats each: NaN, infinities and repeats included), at most 512 of them. Every
// vertex the counts promise is written inside the output, and nothing past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"

namespace
{
constexpr size_t kSettingsBytes = 8;
constexpr size_t kMaxPositions = 512;
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* folder = FuzzSeedFolder())
    {
        const uint8_t straight[kSettingsBytes + 24] = {0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};
        WriteFuzzSeed(folder, "straight", straight, sizeof(straight));
        uint8_t rounded[kSettingsBytes + 36] = {4, 3, 1, 1, 0, 0, 0, 0x40};
        const float points[9] = {0, 0, 0, 0, 0, 0, 1, 1, 0};
        std::memcpy(rounded + kSettingsBytes, points, sizeof(points));
        WriteFuzzSeed(folder, "rounded", rounded, sizeof(rounded));
        std::exit(0);
    }
    if (size < kSettingsBytes)
        return 0;
    LineParameters parameters(MemoryLabel::TempAlloc);
    parameters.numCornerVertices = static_cast<int8_t>(data[0]);
    parameters.numCapVertices = static_cast<int8_t>(data[1]);
    parameters.alignment = data[2] & 1;
    parameters.textureMode = data[3] & 1;
    std::memcpy(&parameters.widthMultiplier, data + 4, sizeof(float));
    parameters.ApplyLineConsistency();

    const size_t count = std::min((size - kSettingsBytes) / sizeof(Vector3f), kMaxPositions);
    std::vector<Vector3f> positions(count);
    if (count > 0)
        std::memcpy(positions.data(), data + kSettingsBytes, count * sizeof(Vector3f));
    const uint64_t vertices = ComputeLineVertexCount(count, parameters.numCornerVertices, parameters.numCapVertices);
    std::vector<uint8_t> out(vertices * kLineVertexStride + kGuardBytes, kGuard);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    Matrix4x4f back;
    back.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    BuildLineGeometry(out.data(), parameters, view, back, positions.data(), static_cast<int>(count));
    for (size_t i = vertices * kLineVertexStride; i < out.size(); ++i)
    {
        if (out[i] != kGuard)
            __builtin_trap();
    }
    return 0;
}
