// A stored clip from arbitrary bytes through the clip readers, then its muscle constant sampled at
// times taken from the input, forward and backward, and the clip time computed for them: nothing
// may be read or written outside the clip's arrays, the key cache or the output. The first byte
// picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit a baked clip instead: the rest of the input is (16-bit position, byte) edits;
//   bit 3: the dense baked clip instead of the streamed one; bits 4-5: the loop and negative flags.
// Four floats after it are the sample times.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tools/ContentBuilder/ContentClipBaker.h"

namespace
{
constexpr size_t kTimeCount = 4;

TypeTree* g_Tree = nullptr;
std::vector<uint8_t> g_Templates[2];

// A clip of a keyed position, a keyed float and a constant scale, baked streamed or dense.
std::vector<uint8_t> BakedTemplate(bool dense, TypeTree* tree)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    Vector3Curve position;
    position.path = "Root";
    KeyframeT<Vector3f> first(0.0f, Vector3f(0, 0, 0));
    first.outSlope = Vector3f(1, 2, 0);
    KeyframeT<Vector3f> last(1.0f, Vector3f(1, 0, 1));
    position.curve.GetKeyArray().push_back(first);
    position.curve.GetKeyArray().push_back(last);
    clip->GetPositionCurves().push_back(position);
    Vector3Curve scale;
    scale.path = "Root";
    scale.curve.GetKeyArray().push_back(KeyframeT<Vector3f>(0.0f, Vector3f(1, 1, 1)));
    clip->GetScaleCurves().push_back(scale);
    FloatCurve weight;
    weight.path = "Root";
    weight.attribute = "m_Weight";
    weight.classID = 23;
    weight.curve.GetKeyArray().push_back(Keyframe(0.25f, 1.0f));
    weight.curve.GetKeyArray().push_back(Keyframe(0.75f, 0.0f));
    clip->GetFloatCurves().push_back(weight);
    ClipBakeOptions options;
    options.dense = dense;
    options.loopTime = true;
    BakeMuscleClip(*clip, options);
    const dynamic_array<uint8_t> bytes = FuzzWriteStoredForm(*clip);
    if (tree != nullptr)
        FuzzBuildTypeTree(*clip, *tree);
    DestroyAndFreeObject(clip);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Sample(const Clip& data, const float (&times)[kTimeCount], uint8_t mode)
{
    gaitmor::memory::GaitmorAllocator allocator(MemoryLabel::TempAlloc);
    gaitmor::ClipMemory* memory = gaitmor::CreateClipMemory(data, gaitmor::GetClipCurveCount(data), allocator);
    gaitmor::ClipOutput* output = gaitmor::CreateClipOutput(data, allocator);
    if (memory != nullptr && output != nullptr)
    {
        // In input order (forward and back as it comes), then the same times again backwards.
        for (size_t i = 0; i < 2 * kTimeCount; ++i)
            gaitmor::EvaluateClip(data, times[i < kTimeCount ? i : 2 * kTimeCount - 1 - i], *memory, *output);
        if (size_t(memory->readCursor) > size_t(data.m_StreamedClip.data.m_Count) * sizeof(uint32_t))
            std::abort();
    }
    for (const float t : times)
    {
        float inCycle = 0.0f;
        float cycles = 0.0f;
        gaitmor::ComputeClipTime((mode & 16) != 0, &inCycle, &cycles, (mode & 32) != 0, t, 0.0f, 1.0f, 0.25f, t);
    }
    gaitmor::DestroyClipOutput(output, allocator);
    gaitmor::DestroyClipMemory(memory, allocator);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Tree = new TypeTree(MemoryLabel::TypeTree);
    g_Templates[0] = BakedTemplate(false, g_Tree);
    g_Templates[1] = BakedTemplate(true, nullptr);
    if (const char* folder = FuzzSeedFolder())
    {
        const float times[kTimeCount] = {0.1f, 0.6f, 0.3f, 1.5f};
        for (const uint8_t mode : {0, 2, 8, 10, 16 + 32})
        {
            std::vector<uint8_t> seed(reinterpret_cast<const uint8_t*>(times), reinterpret_cast<const uint8_t*>(times) + sizeof(times));
            const std::vector<uint8_t>& clip = g_Templates[(mode & 8) != 0 ? 1 : 0];
            seed.insert(seed.end(), clip.begin(), clip.end());
            WriteFuzzSeedWithMode(folder, ("baked-" + std::to_string(mode)).c_str(), mode, seed.data(), seed.size());
        }
        WriteFuzzSeedWithMode(folder, "edit-streamed", 4, "", 0);
        WriteFuzzSeedWithMode(folder, "edit-dense", 12, "", 0);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    FuzzInput input{data + 1, size - 1};
    float times[kTimeCount] = {};
    if (!input.Take(times, sizeof(times)))
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    FuzzInputBytes(input.data, input.size, (mode & 4) != 0, g_Templates[(mode & 8) != 0 ? 1 : 0], bytes);

    AnimationClip* clip = NewObject<AnimationClip>();
    FuzzReadByMode(*clip, mode, *g_Tree, bytes);
    if (const ClipMuscleConstant* constant = clip->GetMuscleClipConstant(); constant != nullptr && !constant->m_Clip.IsNull())
        Sample(*constant->m_Clip, times, mode);
    DestroyAndFreeObject(clip);
    return 0;
}
