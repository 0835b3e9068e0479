// Reading a stored clip of 1,000 float curves of 60 keys and 200 rotation curves of 60 keys: the
// native stream reader against a plain copy of the same key bytes into arrays allocated once, and the
// converting reader (through the clip's own type tree) against the native reader. The stored clip is
// one block in memory, as a serialized file loaded whole is.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr int kFloatCurves = 1000;
constexpr int kRotationCurves = 200;
constexpr int kKeys = 60;

void FillClip(AnimationClip& clip)
{
    clip.SetName("Bench");
    for (int c = 0; c < kFloatCurves; ++c)
    {
        FloatCurve curve;
        curve.path = "Root/Body";
        curve.attribute = "m_Weight" + core::string(std::to_string(c).c_str());
        curve.classID = 114;
        for (int k = 0; k < kKeys; ++k)
            curve.curve.GetKeyArray().push_back(Keyframe(float(k) / 30.0f, float(c + k)));
        clip.GetFloatCurves().push_back(curve);
    }
    for (int c = 0; c < kRotationCurves; ++c)
    {
        QuaternionCurve curve;
        curve.path = "Root/Bone" + core::string(std::to_string(c).c_str());
        for (int k = 0; k < kKeys; ++k)
            curve.curve.GetKeyArray().push_back(AnimationCurveQuaternion::Keyframe(float(k) / 30.0f, Quaternionf(0, 0, 0, 1)));
        clip.GetRotationCurves().push_back(curve);
    }
}

const dynamic_array<uint8_t>& StoredClip()
{
    static dynamic_array<uint8_t> bytes = [] {
        AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
        FillClip(clip);
        dynamic_array<uint8_t> out(MemoryLabel::TempAlloc);
        MemoryCacheWriter sink(out);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        clip.VirtualTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        return out;
    }();
    return bytes;
}

size_t KeyBytes()
{
    return size_t(kFloatCurves) * kKeys * sizeof(Keyframe) + size_t(kRotationCurves) * kKeys * sizeof(AnimationCurveQuaternion::Keyframe);
}

void BM_ClipReadNative(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredClip();
    AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    for (auto _ : state)
    {
        uint8_t* block = const_cast<uint8_t*>(bytes.data());
        MemoryCacherReadBlocks source(&block, bytes.size(), bytes.size());
        StreamReader reader(0, MemoryLabel::BaseObject);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        clip.VirtualTransfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(clip.GetFloatCurves().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(KeyBytes()));
}
BENCHMARK(BM_ClipReadNative)->Unit(benchmark::kMicrosecond);

// The floor: the key bytes copied curve by curve into arrays allocated once.
void BM_ClipKeyMemcpy(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredClip();
    std::vector<std::vector<Keyframe>> floats(kFloatCurves, std::vector<Keyframe>(kKeys));
    std::vector<std::vector<AnimationCurveQuaternion::Keyframe>> rotations(kRotationCurves,
                                                                             std::vector<AnimationCurveQuaternion::Keyframe>(kKeys));
    // Each curve's keys from their own place in the stored bytes, in stored order (rotations first), so
    // the copy streams through the data as the reader does; the bytes between key arrays are skipped.
    constexpr size_t kRotationKeyBytes = kKeys * sizeof(AnimationCurveQuaternion::Keyframe);
    constexpr size_t kFloatKeyBytes = kKeys * sizeof(Keyframe);
    const size_t between = (bytes.size() - KeyBytes()) / (kFloatCurves + kRotationCurves);
    for (auto _ : state)
    {
        size_t at = 0;
        for (auto& curve : rotations)
        {
            std::memcpy(curve.data(), bytes.data() + at, kRotationKeyBytes);
            at += kRotationKeyBytes + between;
        }
        for (auto& curve : floats)
        {
            std::memcpy(curve.data(), bytes.data() + at, kFloatKeyBytes);
            at += kFloatKeyBytes + between;
        }
        benchmark::DoNotOptimize(floats.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(KeyBytes()));
}
BENCHMARK(BM_ClipKeyMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ClipReadConverting(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredClip();
    AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    TypeTree tree(MemoryLabel::TypeTree);
    GenerateTypeTree(clip, tree, 0);
    for (auto _ : state)
    {
        uint8_t* block = const_cast<uint8_t*>(bytes.data());
        MemoryCacherReadBlocks source(&block, bytes.size(), bytes.size());
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::BaseObject);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(clip, "AnimationClip");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(clip.GetFloatCurves().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(KeyBytes()));
}
BENCHMARK(BM_ClipReadConverting)->Unit(benchmark::kMicrosecond);
} // namespace
