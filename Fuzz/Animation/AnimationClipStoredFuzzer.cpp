// Arbitrary bytes read as a stored animation clip through the three binary readers, then written,
// read back, and every curve evaluated at a few times. The first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit a valid stored clip instead of reading the bytes as they are: the rest of the input
//          is (16-bit position, byte) edits; bit 3 picks the compressed template.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
// Each input takes one path: the mode byte chooses how bytes become a clip, the curves of that
// clip are evaluated, the clip is written with the plain writer, and the result is read into a
// second clip that is evaluated too. The templates and the type tree are shared by all inputs, so
// they are built once at start-up and only read afterwards. Evaluation results are thrown away;
// what counts is that no step crashes or reads outside its data.
TypeTree* g_Tree = nullptr;
std::vector<uint8_t> g_Templates[2];

template <class T>
KeyframeT<T> Key(float time, const T& value, const T& slope)
{
    KeyframeT<T> key(time, value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

// The writer works through the sink into the local array, so InitWrite has to come before the
// transfer and CompleteWriting before the array is returned.
dynamic_array<uint8_t> Write(AnimationClip& clip)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    clip.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// A clip with every curve kind, a filled muscle constant, bindings and events.
std::vector<uint8_t> MakeTemplate(bool compressed)
{
    AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    clip.SetName("Seed");
    clip.SetCompressed(compressed);
    QuaternionCurve rotation;
    rotation.path = "Root/Arm";
    // Both rotation keys are unit quaternions, e.g. 0.6 * 0.6 + 0.8 * 0.8 = 1, so the template
    // starts from valid rotations.
    rotation.curve.GetKeyArray().push_back(Key(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0.1f, 0, 0)));
    rotation.curve.GetKeyArray().push_back(Key(0.5f, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0, 0, 0, 0)));
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "Root";
    position.curve.GetKeyArray().push_back(Key(0.0f, Vector3f(0, 1, 0), Vector3f(1, 0, 0)));
    position.curve.GetKeyArray().push_back(Key(1.0f, Vector3f(1, 1, 0), Vector3f(1, 0, 0)));
    clip.GetPositionCurves().push_back(position);
    clip.GetEulerCurves().push_back(position);
    clip.GetScaleCurves().push_back(position);
    FloatCurve weight;
    weight.path = "Body";
    weight.attribute = "m_Weight";
    weight.classID = 95;
    weight.curve.GetKeyArray().push_back(Key(0.0f, 0.0f, 1.0f));
    weight.curve.GetKeyArray().push_back(Key(1.0f, 1.0f, 0.0f));
    clip.GetFloatCurves().push_back(weight);
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    sprite.curve.push_back(PPtrKeyframe{0.0f, 0});
    clip.GetPPtrCurves().push_back(sprite);
    ClipMuscleConstant* constant = clip.GetOrCreateMuscleClip();
    gaitmor::memory::Allocator& allocator = clip.GetClipAllocator();
    // The samples come from the clip's own allocator because the constant keeps a bare pointer to
    // them. Pointer and count are set together: three floats of storage, count 3, values 0, 1 and
    // 2.
    float* samples = static_cast<float*>(allocator.Allocate(3 * sizeof(float), 4));
    for (int i = 0; i < 3; ++i)
        samples[i] = float(i);
    constant->m_Clip->m_DenseClip.m_SampleArray.m_Data.Set(samples);
    constant->m_Clip->m_DenseClip.m_SampleArray.m_Count = 3;
    clip.SetMuscleClipSize(4096);
    GenericBinding binding;
    binding.classID = 95;
    binding.attribute = 20;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>());
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "OnStep";
    clip.GetEvents().push_back(event);
    // The stored bytes are copied out of the temporary-labelled array because the templates are
    // kept for the whole run.
    const dynamic_array<uint8_t> bytes = Write(clip);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Every curve evaluated the way players sample them; none may read outside its keys.
void Evaluate(AnimationClip& clip)
{
    // For the template's position keys at 0 and 1 these times fall before the first key, on it,
    // twice between the keys and past the last one; 0.5 is also exactly the second rotation key.
    const float times[] = {-1.0f, 0.0f, 0.25f, 0.5f, 3.0f};
    for (float t : times)
    {
        for (QuaternionCurve& curve : clip.GetRotationCurves())
            curve.curve.EvaluateClamp(t);
        for (auto* list : {&clip.GetPositionCurves(), &clip.GetEulerCurves(), &clip.GetScaleCurves()})
            for (Vector3Curve& curve : *list)
                curve.curve.EvaluateClamp(t);
        for (FloatCurve& curve : clip.GetFloatCurves())
        {
            curve.curve.Evaluate(t);
            curve.curve.EvaluateClamp(t);
        }
    }
    clip.IsHumanMotion();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Templates[0] = MakeTemplate(false);
    g_Templates[1] = MakeTemplate(true);
    AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    g_Tree = new TypeTree(MemoryLabel::TypeTree);
    GenerateTypeTree(clip, *g_Tree, 0);
    if (const char* folder = FuzzSeedFolder())
    {
        WriteFuzzSeedWithMode(folder, "clip-plain", 0, g_Templates[0].data(), g_Templates[0].size());
        WriteFuzzSeedWithMode(folder, "clip-compressed", 0, g_Templates[1].data(), g_Templates[1].size());
        WriteFuzzSeedWithMode(folder, "clip-compressed-converting", 2, g_Templates[1].data(), g_Templates[1].size());
        // Edit seeds carry no edits, so they stand for the untouched template. Mode 12 is 8 + 4:
        // bit 2 asks for editing and bit 3 selects g_Templates[1], the compressed one.
        WriteFuzzSeedWithMode(folder, "edit-plain", 4, "", 0);
        WriteFuzzSeedWithMode(folder, "edit-compressed", 12, "", 0);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // For example, mode 13 is 8 + 4 + 1: the compressed template is edited and then goes through
    // the swapping reader.
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    FuzzInputBytes(data, size, (mode & 4) != 0, g_Templates[(mode >> 3) & 1], bytes);

    AnimationClip clip(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadByMode(clip, mode, *g_Tree, bytes);
    Evaluate(clip);
    const dynamic_array<uint8_t> written = Write(clip);
    // A fresh clip, so nothing left from the first read can hide a field that was not stored. The
    // plain reader is used whatever the mode was, because Write always produces the plain form.
    AnimationClip back(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadStream<StreamReader>(back, written);
    Evaluate(back);
    return 0;
}
