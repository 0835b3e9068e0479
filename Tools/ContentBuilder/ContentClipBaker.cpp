/*
 * Bakes an animation clip's curves into its muscle clip constant and reads the options for it from
 * JSON. Each curve with keys becomes a Channel, which pairs its binding with closures that read
 * the curve by component. The channels are sorted with the varying ones first, and that one order
 * fixes the curve indices in the streamed or dense data, the constants after them, the bindings
 * and the deltas, so all of these must be filled in the same walk order. The data is allocated
 * through a measuring allocator, whose total goes into the clip's stored size.
 */
#include "Tools/ContentBuilder/ContentClipBaker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/MeasuringAllocator.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
using gaitmor::AllocateBlobArray;

constexpr uint32_t kPositionAttribute = 1;
constexpr uint32_t kQuaternionAttribute = 2;
constexpr uint32_t kScaleAttribute = 3;
constexpr uint32_t kEulerAttribute = 4;
// Added to the curve's rotation order: order 4 gives the custom type 14.
constexpr uint8_t kFirstEulerOrderCustomType = 10;
// Words of one streamed frame's header and of one key.
constexpr size_t kFrameHeaderWords = 2;
// A key is its curve index and four coefficients, a frame header its time and key count.
constexpr size_t kKeyWords = 5;

uint32_t Hash(const core::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.c_str()), text.size()));
}

// The overloads show a value as an array of floats, so that the templates below can index its
// components. The pointer leads into the argument; one made from a temporary holds only to the end
// of the full expression.
const float* Parts(const float& v)
{
    return &v;
}
const float* Parts(const Vector3f& v)
{
    return v.GetPtr();
}
const float* Parts(const Quaternionf& v)
{
    return v.GetPtr();
}

// One cubic segment of one component. c[3] is the constant term, so a held value is stored as 0,
// 0, 0, value.
struct StreamKey
{
    uint32_t curve;
    float c[4];
};

// One binding's curves, seen component by component.
struct Channel
{
    // The closures below keep a reference to the curve, not a copy, so a channel is usable only
    // while the clip's curves stay where they are.
    GenericBinding binding;
    uint32_t components = 1;
    bool constant = false;
    // Evaluation of component i at t (the curve's own clamped evaluation).
    std::function<float(uint32_t, float)> sample;
    // The streamed keys of the channel's components, curve indices from first.
    std::function<void(uint32_t first, float start, std::map<float, std::vector<StreamKey>>& frames)> stream;
};

// The compare is exact, and a slope that is not zero between equal values still counts as change:
// keys 2 and 2 with an out slope of 1 make the curve swing away from 2 between them. The first
// key's in slope and the last key's out slope lie outside the keys and are ignored.
template <class T>
bool NeverChanges(const AnimationCurveT<T>& curve, uint32_t components)
{
    const int keys = curve.GetKeyCount();
    for (int k = 0; k < keys; ++k)
    {
        const auto& key = curve.GetKey(k);
        for (uint32_t i = 0; i < components; ++i)
        {
            if (Parts(key.value)[i] != Parts(curve.GetKey(0).value)[i])
                return false;
            if ((k > 0 && Parts(key.inSlope)[i] != 0.0f) || (k + 1 < keys && Parts(key.outSlope)[i] != 0.0f))
                return false;
        }
    }
    return true;
}

template <class T>
Channel MakeChannel(const GenericBinding& binding, const AnimationCurveT<T>& curve)
{
    constexpr uint32_t components = uint32_t(sizeof(T) / sizeof(float));
    Channel channel;
    channel.binding = binding;
    channel.components = components;
    channel.constant = NeverChanges(curve, components);
    channel.sample = [&curve](uint32_t i, float t) { return Parts(curve.EvaluateClamp(t))[i]; };
    channel.stream = [&curve](uint32_t first, float start, std::map<float, std::vector<StreamKey>>& frames) {
        // Needs at least one key; Channels skips curves without. Keys at 0, 1 and 2 give cubics at
        // 0 and 1 and a held value at 2. With start at 0 and a first key at 0.5, a held key at 0
        // fills the gap.
        const int keys = curve.GetKeyCount();
        const auto hold = [&](float time, const T& value) {
            for (uint32_t i = 0; i < components; ++i)
                frames[time].push_back({first + i, {0.0f, 0.0f, 0.0f, Parts(value)[i]}});
        };
        if (curve.GetKey(0).time > start)
            hold(start, curve.GetKey(0).value);
        for (int k = 0; k + 1 < keys; ++k)
        {
            typename AnimationCurveT<T>::Cache segment;
            curve.CalculateCacheData(segment, k, k + 1, 0.0f);
            for (uint32_t i = 0; i < components; ++i)
                frames[curve.GetKey(k).time].push_back(
                    {first + i, {Parts(segment.a)[i], Parts(segment.b)[i], Parts(segment.c)[i], Parts(segment.d)[i]}});
        }
        hold(curve.GetKey(keys - 1).time, curve.GetKey(keys - 1).value);
    };
    return channel;
}

GenericBinding TransformBinding(const core::string& path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = Hash(path);
    binding.attribute = attribute;
    binding.classID = ClassID::kTransform;
    binding.customType = customType;
    return binding;
}

// Curves without keys get no channel, since MakeChannel reads key 0. The partition is stable, so
// within the varying and the constant group the order stays position, rotation, euler, scale,
// float.
std::vector<Channel> Channels(AnimationClip& clip)
{
    std::vector<Channel> channels;
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        if (curve.curve.GetKeyCount() > 0)
            channels.push_back(MakeChannel(TransformBinding(curve.path, kPositionAttribute), curve.curve));
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        if (curve.curve.GetKeyCount() > 0)
            channels.push_back(MakeChannel(TransformBinding(curve.path, kQuaternionAttribute), curve.curve));
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        if (curve.curve.GetKeyCount() > 0)
            channels.push_back(MakeChannel(
                TransformBinding(curve.path, kEulerAttribute, uint8_t(kFirstEulerOrderCustomType + curve.curve.m_RotationOrder)), curve.curve));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        if (curve.curve.GetKeyCount() > 0)
            channels.push_back(MakeChannel(TransformBinding(curve.path, kScaleAttribute), curve.curve));
    for (const FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.curve.GetKeyCount() == 0)
            continue;
        GenericBinding binding;
        binding.path = Hash(curve.path);
        binding.attribute = Hash(curve.attribute);
        binding.classID = uint16_t(curve.classID);
        binding.script = curve.script;
        channels.push_back(MakeChannel(binding, curve.curve));
    }
    // Varying curves first, so that the constants sit in the constant part after them.
    std::stable_partition(channels.begin(), channels.end(), [](const Channel& channel) { return !channel.constant; });
    return channels;
}

// Copies only when the array got its full size, so a failed allocation is not written to.
template <class T>
void Store(gaitmor::BlobArray<T>& array, const std::vector<T>& values, gaitmor::memory::Allocator& allocator)
{
    AllocateBlobArray(array.m_Count, array.m_Data, values.size(), allocator);
    if (array.m_Count == values.size())
        std::copy(values.begin(), values.end(), array.begin());
}

// The map yields frames in rising time, one per distinct time. A frame with two keys takes 2 + 2 *
// 5 = 12 words, and the closing frame 2 more. Floats go in as their bit patterns, so 1.0 becomes
// the word 0x3F800000.
std::vector<uint32_t> StreamWords(const std::map<float, std::vector<StreamKey>>& frames)
{
    std::vector<uint32_t> words;
    const auto push = [&](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        words.push_back(word);
    };
    for (const auto& [time, keys] : frames)
    {
        push(time);
        words.push_back(uint32_t(keys.size()));
        for (const StreamKey& key : keys)
        {
            words.push_back(key.curve);
            for (const float c : key.c)
                push(c);
        }
    }
    // The closing frame: no sampled time reaches it.
    push(std::numeric_limits<float>::infinity());
    words.push_back(0);
    static_assert(kFrameHeaderWords == 2 && kKeyWords == 5, "the stream's frame layout");
    return words;
}
} // namespace

bool ReadClipBakeOptions(const JsonValue& json, ClipBakeOptions& options, std::string& error)
{
    if (!json.IsObject())
    {
        error = "\"muscleClip\" must be an object";
        return false;
    }
    for (const auto& member : json.GetObject())
    {
        const std::string name = member.name.GetString();
        // A known flag with a value that is not a bool falls through both branches to the error.
        // Members read before the bad one have already changed options.
        bool* flag = name == "dense" ? &options.dense : name == "loopTime" ? &options.loopTime : name == "loopBlend" ? &options.loopBlend : nullptr;
        if (flag != nullptr && member.value.IsBool())
            *flag = member.value.GetBool();
        else if (name == "cycleOffset" && member.value.IsNumber())
            options.cycleOffset = member.value.GetFloat();
        else
        {
            error = "muscleClip: \"" + name + "\" is not one of dense, loopTime, loopBlend (true or false) or cycleOffset (a number)";
            return false;
        }
    }
    return true;
}

void BakeMuscleClip(AnimationClip& clip, const ClipBakeOptions& options)
{
    // Returning here leaves a muscle clip the clip may already have untouched, as the release
    // comes later.
    const std::vector<Channel> channels = Channels(clip);
    if (channels.empty())
        return;
    clip.ReleaseMuscleClip();
    clip.InvalidateRange();
    const std::pair<float, float> range = clip.GetRange();
    ClipMuscleConstant* constant = clip.GetOrCreateMuscleClip();
    if (constant == nullptr)
        return;
    gaitmor::memory::MeasuringAllocator allocator(clip.GetClipAllocator());
    Clip& data = *constant->m_Clip;

    std::map<float, std::vector<StreamKey>> frames;
    std::vector<float> dense;
    std::vector<float> constants;
    uint32_t varying = 0;
    // Both ends are sampled, hence the + 1: one second at 30 frames gives 31, a clip of no length
    // gives 1.
    const uint32_t denseFrames =
        options.dense ? uint32_t(std::lround(std::max(0.0f, range.second - range.first) * clip.GetSampleRate())) + 1 : 0;
    for (const Channel& channel : channels)
    {
        if (channel.constant)
        {
            for (uint32_t i = 0; i < channel.components; ++i)
                constants.push_back(channel.sample(i, range.first));
        }
        else if (!options.dense)
            channel.stream(varying, range.first, frames);
        // The first curve index of the next channel. A varying position and then a varying
        // rotation start at 0 and 3 and leave varying at 7.
        if (!channel.constant)
            varying += channel.components;
    }
    if (options.dense)
    {
        // Frame-major: every varying curve's value at each frame.
        for (uint32_t f = 0; f < denseFrames; ++f)
        {
            const float t = range.first + float(f) / clip.GetSampleRate();
            for (const Channel& channel : channels)
            {
                // With 7 varying curves, curve 4 at frame 2 lands at 2 * 7 + 4 = 18.
                for (uint32_t i = 0; !channel.constant && i < channel.components; ++i)
                    dense.push_back(channel.sample(i, t));
            }
        }
        data.m_DenseClip.m_FrameCount = int32_t(denseFrames);
        data.m_DenseClip.m_CurveCount = varying;
        data.m_DenseClip.m_SampleRate = clip.GetSampleRate();
        data.m_DenseClip.m_BeginTime = range.first;
        Store(data.m_DenseClip.m_SampleArray, dense, allocator);
    }
    else
    {
        data.m_StreamedClip.curveCount = varying;
        Store(data.m_StreamedClip.data, StreamWords(frames), allocator);
    }
    Store(data.m_ConstantClip.data, constants, allocator);

    std::vector<ValueDelta> deltas;
    dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    bindings.clear();
    for (const Channel& channel : channels)
    {
        // One binding per channel but one delta per component: a position and a rotation give 2
        // bindings and 7 deltas.
        bindings.push_back(channel.binding);
        for (uint32_t i = 0; i < channel.components; ++i)
            deltas.push_back({channel.sample(i, range.first), channel.sample(i, range.second)});
    }
    Store(constant->m_ValueArrayDelta, deltas, allocator);
    constant->m_StartTime = range.first;
    constant->m_StopTime = range.second;
    constant->m_LoopTime = options.loopTime;
    constant->m_LoopBlend = options.loopBlend;
    constant->m_CycleOffset = options.cycleOffset;
    // The two structs are added by hand because GetOrCreateMuscleClip made them before the
    // measuring began.
    clip.SetMuscleClipSize(uint32_t(sizeof(ClipMuscleConstant) + sizeof(Clip) + allocator.GetSize()));
}
