/*
 * Builds animation clips with known content and compares two clips part by part. MakeFullClip
 * fills the curve lists, muscle constant, bindings and events with values chosen to differ from
 * one another, and ExpectSameClip walks two such clips in parallel, so a field that is lost,
 * swapped or shifted shows up as a failure. SetClipBindings prepares a much smaller clip:
 * bindings, a streamed curve count and constant values. Arrays inside the muscle constant take
 * their memory from the clip's own allocator.
 */
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/gaitmor/BlobTransfer.h"

namespace
{
// The value and both slopes must have the same type T, since it is deduced from all three. Other
// fields of the key keep what its constructor gives them.
template <class T>
KeyframeT<T> Key(float time, const T& value, const T& inSlope, const T& outSlope)
{
    KeyframeT<T> key;
    key.time = time;
    key.value = value;
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. This also suits slopes, which are not unit quaternions.
void ExpectSameQuaternion(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Compares keys bit for bit with no tolerance, so 0.0 and -0.0 differ. A failed ASSERT leaves only
// this helper; the caller goes on with its next check.
template <class Curve>
void ExpectSameKeyBytes(Curve& a, Curve& b)
{
    // Must come first: the byte count below is taken from a and used for both arrays.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    EXPECT_EQ(std::memcmp(a.GetKeyArray().data(), b.GetKeyArray().data(), a.GetKeyArray().size() * sizeof(a.GetKey(0))), 0);
    EXPECT_EQ(a.m_PreInfinity, b.m_PreInfinity);
    EXPECT_EQ(a.m_PostInfinity, b.m_PostInfinity);
    EXPECT_EQ(a.m_RotationOrder, b.m_RotationOrder);
}

// Curves are matched by position, so the same curves in another order fail.
void ExpectSameVectorCurves(AnimationList<Vector3Curve>& a, AnimationList<Vector3Curve>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].path, b[i].path);
        ExpectSameKeyBytes(a[i].curve, b[i].curve);
    }
}
} // namespace

AnimationClip* ClipTest::MakeFullClip()
{
    AnimationClip* clip = NewClip();
    clip->SetName("Walk");
    clip->SetSampleRate(30.0f);
    clip->SetWrapMode(2);
    clip->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 4)));

    // The two curves differ in path and in the x slope, 0 for the first and 0.1 for the second, so
    // exchanging them is noticed.
    for (int c = 0; c < 2; ++c)
    {
        QuaternionCurve rotation;
        rotation.path = c == 0 ? "Hips" : "Hips/Spine";
        const Quaternionf slope(0.1f * float(c), -0.2f, 0.05f, 0.0f);
        rotation.curve.GetKeyArray().push_back(Key(0.0f, Quaternionf(0, 0, 0, 1), slope, slope));
        // The outgoing slope is zero while the incoming one is not, so swapping the two shows. The
        // value is a unit quaternion: 0.36 + 0.64 = 1.
        rotation.curve.GetKeyArray().push_back(Key(0.5f, Quaternionf(0, 0.6f, 0, 0.8f), slope, Quaternionf(0, 0, 0, 0)));
        rotation.curve.GetKeyArray().push_back(Key(1.0f, Quaternionf(0.6f, 0, 0, 0.8f), slope, slope));
        rotation.curve.m_PostInfinity = 1;
        clip->GetRotationCurves().push_back(rotation);
    }
    Vector3Curve position;
    position.path = "Hips";
    position.curve.GetKeyArray().push_back(Key(0.0f, Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    position.curve.GetKeyArray().push_back(Key(1.0f, Vector3f(1, 1, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)));
    clip->GetPositionCurves().push_back(position);
    // A copy of the position curve with its own path and rotation order; the keys stay the same,
    // so those two fields are what tells the lists apart.
    Vector3Curve euler = position;
    euler.path = "Hips/Spine/Head";
    euler.curve.m_RotationOrder = 2;
    clip->GetEulerCurves().push_back(euler);
    Vector3Curve scale = position;
    // Leaves a single key at time 0, which covers a curve with no second key to interpolate
    // towards.
    scale.curve.GetKeyArray().pop_back();
    clip->GetScaleCurves().push_back(scale);

    FloatCurve weight;
    weight.path = "Body";
    weight.attribute = "material._Glow";
    weight.classID = 23;
    weight.curve.GetKeyArray().push_back(Key(0.0f, 0.0f, 0.0f, 1.0f));
    weight.curve.GetKeyArray().push_back(Key(1.0f, 1.0f, 1.0f, 0.0f));
    clip->GetFloatCurves().push_back(weight);
    // Keeps the path and keys of the first float curve and changes only attribute, class and
    // script, so a mix-up of those three cannot hide behind other differences.
    FloatCurve scripted = weight;
    scripted.attribute = "speed";
    scripted.classID = 114;
    scripted.script = 4242;
    clip->GetFloatCurves().push_back(scripted);

    PPtrCurve sprite;
    sprite.path = "Body";
    sprite.attribute = "m_Sprite";
    sprite.classID = 212;
    // 501 and 502 are also the ids put into pptrCurveMapping further down.
    sprite.curve.push_back(PPtrKeyframe{0.0f, 501});
    sprite.curve.push_back(PPtrKeyframe{0.25f, 502});
    clip->GetPPtrCurves().push_back(sprite);

    ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a clip.
    EXPECT_NE(constant, nullptr);
    {
        constant->m_StartTime = 0.25f;
        constant->m_StopTime = 2.0f;
        constant->m_AverageSpeed = gaitmor::math::float3{1.5f, 0.0f, -2.0f, 0.0f};
        constant->m_AverageAngularSpeed = 0.75f;
        constant->m_LoopTime = true;
        constant->m_Mirror = true;
        constant->m_IndexArray[7] = 3;
        // ExpectSameClip reads back these exact elements of the delta pose (51, 3, 6 and 19), so
        // an index changed here has to be changed there too.
        constant->m_DeltaPose.m_DoFArray[51] = 0.5f;
        constant->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.125f;
        constant->m_DeltaPose.m_TDoFArray[6].z = -1.0f;
        constant->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = 0.3f;
        constant->m_StopX.t = gaitmor::math::float3{1, 2, 3, 0};
        gaitmor::memory::Allocator& allocator = clip->GetClipAllocator();
        // Allocates room for count elements, constructs each in place from value(i), then sets
        // pointer and count. The memory belongs to the clip's allocator, so nothing is freed here.
        auto fill = [&](auto& array, size_t count, auto value) {
            using T = std::remove_reference_t<decltype(array[0])>;
            // The alignment of 4 suits the element types used below, which are built from 32-bit
            // integers and floats; a type with wider members would need a larger one.
            T* elements = static_cast<T*>(allocator.Allocate(count * sizeof(T), 4));
            for (size_t i = 0; i < count; ++i)
                new (elements + i) T(value(i));
            array.m_Data.Set(elements);
            array.m_Count = uint32_t(count);
        };
        Clip& data = *constant->m_Clip;
        // Words 0xA0B0C000 to 0xA0B0C004: the four bytes of each differ, so a change of byte order
        // is visible.
        fill(data.m_StreamedClip.data, 5, [](size_t i) { return uint32_t(0xA0B0C000u + i); });
        data.m_StreamedClip.curveCount = 2;
        data.m_DenseClip.m_FrameCount = 3;
        data.m_DenseClip.m_CurveCount = 1;
        data.m_DenseClip.m_SampleRate = 30.0f;
        // Three samples match 3 frames of 1 curve: 0, 0.5 and 1.
        fill(data.m_DenseClip.m_SampleArray, 3, [](size_t i) { return float(i) * 0.5f; });
        fill(data.m_ConstantClip.data, 1, [](size_t) { return 7.0f; });
        auto* binding = static_cast<ValueArrayConstant*>(allocator.Allocate(sizeof(ValueArrayConstant), 8));
        // The allocator returns raw memory, so the object has to be constructed before its value
        // array is filled.
        new (binding) ValueArrayConstant();
        data.m_Binding.Set(binding);
        // Gives {100, 0, 0} and {101, 1, 2}, so the second entry has a different number in each
        // field.
        fill(binding->m_ValueArray, 2, [](size_t i) { return ValueConstant{uint32_t(100 + i), uint32_t(i), uint32_t(i * 2)}; });
        fill(constant->m_ValueArrayDelta, 2, [](size_t i) { return ValueDelta{float(i), float(i) + 1.0f}; });
        fill(constant->m_ValueArrayReferencePose, 4, [](size_t i) { return float(i) * 0.25f; });
    }
    // A stored figure, not one measured from the arrays above; ExpectSameClip only checks that
    // both clips report the same.
    clip->SetMuscleClipSize(4096);

    GenericBinding binding;
    binding.path = 0x11111111;
    binding.attribute = 14;
    binding.script = 77;
    binding.classID = 95;
    binding.customType = 8;
    binding.isPPtrCurve = 0;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    // Reuses the first binding, so path, script and customType stay equal in both entries. This
    // attribute has its top bit set, which a signed 32-bit value could not hold as a positive
    // number.
    binding.attribute = 0xDEADBEEF;
    binding.classID = 212;
    binding.isPPtrCurve = 1;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(501));
    clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(502));

    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "OnFootstep";
    step.data = "left";
    step.objectReferenceParameter = 900;
    step.floatParameter = 1.5f;
    step.intParameter = -3;
    step.messageOptions = 1;
    clip->GetEvents().push_back(step);
    // The second event keeps the first one's object, float, int and option values and differs in
    // time, function and an emptied data string.
    step.time = 1.0f;
    step.functionName = "OnLand";
    step.data.clear();
    clip->GetEvents().push_back(step);
    return clip;
}

// Sizes and pointers use ASSERT, since the loops and dereferences after them rely on them; plain
// values use EXPECT, so one run reports several differences. Both clips need a muscle constant
// with a clip and a value binding, otherwise the comparison stops there as a failure. Pass
// compressedRotations when rotation keys went through a lossy form.
void ExpectSameClip(AnimationClip& a, AnimationClip& b, bool compressedRotations)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.IsLegacy(), b.IsLegacy());
    EXPECT_EQ(a.IsCompressed(), b.IsCompressed());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_EQ(a.GetBounds().m_Center, b.GetBounds().m_Center);
    EXPECT_EQ(a.GetBounds().m_Extent, b.GetBounds().m_Extent);

    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    for (size_t i = 0; i < a.GetRotationCurves().size(); ++i)
    {
        QuaternionCurve& x = a.GetRotationCurves()[i];
        QuaternionCurve& y = b.GetRotationCurves()[i];
        EXPECT_EQ(x.path, y.path);
        if (!compressedRotations)
        {
            ExpectSameKeyBytes(x.curve, y.curve);
            continue;
        }
        // Lossy rotations must keep their number of keys, while times, values and outgoing slopes
        // may drift within a tolerance. Incoming slopes and infinity modes are compared only in
        // the exact branch above.
        ASSERT_EQ(x.curve.GetKeyCount(), y.curve.GetKeyCount());
        for (int k = 0; k < x.curve.GetKeyCount(); ++k)
        {
            EXPECT_NEAR(x.curve.GetKey(k).time, y.curve.GetKey(k).time, 0.01f);
            ExpectSameQuaternion(x.curve.GetKey(k).value, y.curve.GetKey(k).value, 4e-3f);
            ExpectSameQuaternion(x.curve.GetKey(k).outSlope, y.curve.GetKey(k).outSlope, 0.01f);
        }
    }
    ExpectSameVectorCurves(a.GetEulerCurves(), b.GetEulerCurves());
    ExpectSameVectorCurves(a.GetPositionCurves(), b.GetPositionCurves());
    ExpectSameVectorCurves(a.GetScaleCurves(), b.GetScaleCurves());

    ASSERT_EQ(a.GetFloatCurves().size(), b.GetFloatCurves().size());
    for (size_t i = 0; i < a.GetFloatCurves().size(); ++i)
    {
        FloatCurve& x = a.GetFloatCurves()[i];
        FloatCurve& y = b.GetFloatCurves()[i];
        EXPECT_EQ(x.path, y.path);
        EXPECT_EQ(x.attribute, y.attribute);
        EXPECT_EQ(x.classID, y.classID);
        EXPECT_EQ(x.script, y.script);
        ExpectSameKeyBytes(x.curve, y.curve);
    }
    ASSERT_EQ(a.GetPPtrCurves().size(), b.GetPPtrCurves().size());
    for (size_t i = 0; i < a.GetPPtrCurves().size(); ++i)
    {
        PPtrCurve& x = a.GetPPtrCurves()[i];
        PPtrCurve& y = b.GetPPtrCurves()[i];
        EXPECT_EQ(x.path, y.path);
        EXPECT_EQ(x.attribute, y.attribute);
        EXPECT_EQ(x.classID, y.classID);
        ASSERT_EQ(x.curve.size(), y.curve.size());
        for (size_t k = 0; k < x.curve.size(); ++k)
        {
            EXPECT_EQ(x.curve[k].time, y.curve[k].time);
            EXPECT_EQ(x.curve[k].value, y.curve[k].value);
        }
    }

    EXPECT_EQ(a.GetMuscleClipSize(), b.GetMuscleClipSize());
    ClipMuscleConstant* x = a.GetMuscleClipConstant();
    ClipMuscleConstant* y = b.GetMuscleClipConstant();
    // Guards the dereferences below, and also fails when both clips lack the constant.
    ASSERT_TRUE(x != nullptr && y != nullptr);
    EXPECT_EQ(x->m_StartTime, y->m_StartTime);
    EXPECT_EQ(x->m_StopTime, y->m_StopTime);
    EXPECT_EQ(x->m_AverageSpeed.z, y->m_AverageSpeed.z);
    EXPECT_EQ(x->m_AverageAngularSpeed, y->m_AverageAngularSpeed);
    EXPECT_EQ(x->m_LoopTime, y->m_LoopTime);
    EXPECT_EQ(x->m_Mirror, y->m_Mirror);
    EXPECT_EQ(x->m_StartAtOrigin, y->m_StartAtOrigin);
    EXPECT_EQ(std::memcmp(x->m_IndexArray, y->m_IndexArray, sizeof(x->m_IndexArray)), 0);
    EXPECT_EQ(x->m_DeltaPose.m_DoFArray[51], y->m_DeltaPose.m_DoFArray[51]);
    EXPECT_EQ(x->m_DeltaPose.m_GoalArray[3].m_WeightR, y->m_DeltaPose.m_GoalArray[3].m_WeightR);
    // MakeFullClip does not set this one, so for its clips the check covers a value left as
    // constructed.
    EXPECT_EQ(x->m_DeltaPose.m_GoalArray[3].m_X.q.w, y->m_DeltaPose.m_GoalArray[3].m_X.q.w);
    EXPECT_EQ(x->m_DeltaPose.m_TDoFArray[6].z, y->m_DeltaPose.m_TDoFArray[6].z);
    EXPECT_EQ(x->m_DeltaPose.m_RightHandPose.m_DoFArray[19], y->m_DeltaPose.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(x->m_StopX.t.y, y->m_StopX.t.y);
    ASSERT_TRUE(x->m_Clip.Get() != nullptr && y->m_Clip.Get() != nullptr);
    const Clip& cx = *x->m_Clip;
    const Clip& cy = *y->m_Clip;
    // Two empty arrays must also agree on whether their pointer is null. The ASSERT leaves only
    // the lambda, so a wrong count in one array does not stop the checks of the next.
    auto sameArray = [](const auto& p, const auto& q) {
        ASSERT_EQ(p.m_Count, q.m_Count);
        EXPECT_EQ(p.m_Data.IsNull(), q.m_Data.IsNull());
        // An empty array may have a null pointer, which must not reach memcmp.
        if (p.m_Count != 0)
        {
            EXPECT_EQ(std::memcmp(p.begin(), q.begin(), p.m_Count * sizeof(p[0])), 0);
        }
    };
    sameArray(cx.m_StreamedClip.data, cy.m_StreamedClip.data);
    EXPECT_EQ(cx.m_StreamedClip.curveCount, cy.m_StreamedClip.curveCount);
    EXPECT_EQ(cx.m_DenseClip.m_FrameCount, cy.m_DenseClip.m_FrameCount);
    EXPECT_EQ(cx.m_DenseClip.m_SampleRate, cy.m_DenseClip.m_SampleRate);
    sameArray(cx.m_DenseClip.m_SampleArray, cy.m_DenseClip.m_SampleArray);
    sameArray(cx.m_ConstantClip.data, cy.m_ConstantClip.data);
    ASSERT_TRUE(cx.m_Binding.Get() != nullptr && cy.m_Binding.Get() != nullptr);
    sameArray(cx.m_Binding->m_ValueArray, cy.m_Binding->m_ValueArray);
    sameArray(x->m_ValueArrayDelta, y->m_ValueArrayDelta);
    sameArray(x->m_ValueArrayReferencePose, y->m_ValueArrayReferencePose);

    const auto& bx = a.GetBindingConstant();
    const auto& by = b.GetBindingConstant();
    ASSERT_EQ(bx.genericBindings.size(), by.genericBindings.size());
    // Compares whole structures, so a field added to GenericBinding is covered without a change
    // here.
    EXPECT_EQ(std::memcmp(bx.genericBindings.data(), by.genericBindings.data(), bx.genericBindings.size() * sizeof(GenericBinding)), 0);
    ASSERT_EQ(bx.pptrCurveMapping.size(), by.pptrCurveMapping.size());
    // References are compared by instance id; the objects behind them are not compared.
    for (size_t i = 0; i < bx.pptrCurveMapping.size(); ++i)
        EXPECT_EQ(bx.pptrCurveMapping[i].GetInstanceID(), by.pptrCurveMapping[i].GetInstanceID());

    ASSERT_EQ(a.GetEvents().size(), b.GetEvents().size());
    for (size_t i = 0; i < a.GetEvents().size(); ++i)
    {
        const AnimationEvent& p = a.GetEvents()[i];
        const AnimationEvent& q = b.GetEvents()[i];
        EXPECT_EQ(p.time, q.time);
        EXPECT_EQ(p.functionName, q.functionName);
        EXPECT_EQ(p.data, q.data);
        EXPECT_EQ(p.objectReferenceParameter, q.objectReferenceParameter);
        EXPECT_EQ(p.floatParameter, q.floatParameter);
        EXPECT_EQ(p.intParameter, q.intParameter);
        EXPECT_EQ(p.messageOptions, q.messageOptions);
    }
}

// Meant for a clip without bindings: the constants are replaced on each call, but the bindings are
// appended, so a second call would leave those of the first in front.
void SetClipBindings(AnimationClip& clip, const std::vector<GenericBinding>& bindings, uint32_t streamedCurves,
                     const std::vector<float>& constants)
{
    ClipMuscleConstant* constant = clip.GetOrCreateMuscleClip();
    // Counts the structure alone, without the constant values allocated below.
    clip.SetMuscleClipSize(sizeof(ClipMuscleConstant));
    Clip& data = *constant->m_Clip;
    // Only the count is set; no stream data is written for these curves.
    data.m_StreamedClip.curveCount = streamedCurves;
    // Sets both count and pointer, so it has to run before the copy, which writes through begin()
    // and relies on room for constants.size() values.
    gaitmor::AllocateBlobArray(data.m_ConstantClip.data.m_Count, data.m_ConstantClip.data.m_Data, constants.size(), clip.GetClipAllocator());
    std::copy(constants.begin(), constants.end(), data.m_ConstantClip.data.begin());
    for (const GenericBinding& binding : bindings)
        clip.GetBindingConstant().genericBindings.push_back(binding);
}
