// An animator's per-frame write-back against doing the same writes by hand: ApplyFloatCurves over
// 1,000 float curves on the fields of 100 cameras against storing the floats through the same
// pointers; WriteTransformCurves for 300 curves on 100 transforms against calling the transform
// setters; and binding a controller's 300 transform curves to a 200-transform hierarchy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Runtime/Serialization/GameObjectBenchFile.h"
#include "Runtime/Animation/gaitmor/BoundValueApply.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"

using namespace gaitmor;

namespace
{
// Used for both kinds of test: with the ten camera attributes it gives 1,000 float curves, with
// position, rotation and scale 300 transform curves.
constexpr int kComponents = 100;
// Counts the root as well, so the bench that uses it asks for one child fewer.
constexpr int kHierarchyTransforms = 200;
// The order fixes the slot numbers: attribute a of camera i is float slot 10 * i + a.
const char* const kCameraFloats[] = {"near clip plane",   "far clip plane",      "field of view",       "orthographic size",
                                     "m_Depth",           "m_StereoConvergence", "m_StereoSeparation",  "m_BackGroundColor.r",
                                     "m_BackGroundColor.g", "m_BackGroundColor.b"};

// CRC-32 of the text's bytes without a terminating zero. AddTransformCurves uses it for the path
// of a child, which below the root is just its name, such as "C7".
uint32_t Hash(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Root with children "C0".."C<count-1>" (each with a camera when asked); freed with the record.
struct Hierarchy
{
    // The root comes first, which Root() relies on; the destructor frees the whole list.
    std::vector<GameObject*> objects;
    // children[i] is the transform of "C<i>", the one that slot i of each transform kind drives.
    std::vector<Transform*> children;

    // count leaves the root out, so a hierarchy of 100 has 101 transforms. The object model has to
    // be set up before the first object is created.
    Hierarchy(int count, bool cameras)
    {
        GameObjectBenchFile::EnsureObjectModel();
        GameObject* root = CreateGameObjectWithTransform("Root");
        objects.push_back(root);
        for (int i = 0; i < count; ++i)
        {
            GameObject* child = CreateGameObjectWithTransform(("C" + std::to_string(i)).c_str());
            child->FindTransform()->SetParent(root->FindTransform());
            if (cameras)
                AddComponentUnchecked(child, Camera::GetTypeStatic()->classID);
            objects.push_back(child);
            children.push_back(child->FindTransform());
        }
    }
    ~Hierarchy() { FreeBenchGameObjects(objects); }
    Transform* Root() const { return objects[0]->FindTransform(); }
};

// A controller's layout by hand: the value constant and the set that names the curves.
struct Layout
{
    // Finish() stores raw pointers into these vectors and members, so a finished layout must
    // neither grow nor be copied or moved.
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    AnimationSet animation;
    std::vector<GenericBinding> floats;
    std::vector<TransformBinding> transforms;
    ClipBindingSet set;

    // Call it after the last binding is added and before BindControllerToHierarchy: a later
    // push_back could reallocate a vector and leave the set pointing at freed memory.
    void Finish()
    {
        constant.m_ValueArray.m_Count = uint32_t(entries.size());
        constant.m_ValueArray.m_Data.Set(entries.data());
        animation.values = &constant;
        set.floatBindingCount = uint32_t(floats.size());
        set.floatBindings = floats.data();
        set.transformBindingCount = uint32_t(transforms.size());
        // Counts curves and not objects: 100 children with three kinds each give 300.
        set.animatedTransformCount = set.transformBindingCount;
        set.transformBindings = transforms.data();
        set.animationSet = &animation;
    }
    // Curves are grouped by kind, and the index starts again at 0 for each kind because each kind
    // has its own value array. With count 100, entry 205 is the scale of "C5" and has index 5, not
    // 205.
    void AddTransformCurves(int count)
    {
        // Parallel to kinds: the same position in both must name the same kind, or a value slot
        // would be paired with the wrong sort of binding.
        const uint32_t types[] = {kPositionType, kQuaternionType, kScaleType};
        const uint32_t kinds[] = {kBoundCurvePosition, kBoundCurveRotation, kBoundCurveScale};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < count; ++i)
            {
                const uint32_t path = Hash("C" + std::to_string(i));
                entries.push_back(ValueConstant{path, types[k], uint32_t(i)});
                transforms.push_back(TransformBinding{path, kinds[k]});
            }
    }
};

// 100 cameras with ten float curves each, bound as a controller would bind them.
struct CameraCurves
{
    // Members are destroyed in reverse order after the destructor's body, so the bindings are
    // released while the allocator and the objects they point into still exist.
    Hierarchy hierarchy{kComponents, true};
    Layout layout;
    memory::ChainedAllocator allocator{1 << 20};
    ControllerBindings* bindings = nullptr;

    CameraCurves()
    {
        for (int i = 0; i < kComponents; ++i)
            for (const char* attribute : kCameraFloats)
            {
                GenericBinding binding;
                CreateGenericBinding(CreateAnimationBindingRegistry(), ("C" + std::to_string(i)).c_str(), Camera::GetTypeStatic()->classID,
                                     0, attribute, false, binding);
                // The index is read before the binding is pushed, so it equals the position the
                // binding is about to take: the third attribute of "C3" gets 32. Entries and
                // floats must stay in step.
                layout.entries.push_back(ValueConstant{binding.attribute, kFloatType, uint32_t(layout.floats.size())});
                layout.floats.push_back(binding);
            }
        layout.Finish();
        bindings = BindControllerToHierarchy(layout.set, hierarchy.Root(), nullptr, nullptr, false, allocator);
    }
    ~CameraCurves() { DestroyControllerBindings(bindings, allocator); }
    // Fills the bindings' own value array in place and returns it, so a second call overwrites
    // what the first returned. With frame 1, slot 9 gets 1 + 9 % 7 = 3. Stepping the frame by one
    // changes every slot.
    ValueArray& Values(float frame) const
    {
        ValueArray& values = *bindings->boundValues->values;
        for (uint32_t i = 0; i < values.m_FloatCount; ++i)
            values.m_FloatValues[i] = frame + float(i % 7);
        return values;
    }
};

void ApplyFloatCurvesBench(benchmark::State& state)
{
    CameraCurves curves;
    int bound = 0;
    // Reported as a counter, to show how many of the curves were bound as plain float fields.
    for (uint64_t i = 0; i < curves.bindings->floatCurveCount; ++i)
        bound += curves.bindings->floatCurves[i].kind == kBoundCurveFloatField ? 1 : 0;
    float frame = 0.0f;
    // Refilling the values is timed here and in DirectFloatWritesBench alike, so the difference
    // between the two comes from the write-back.
    for (auto _ : state)
        ApplyFloatCurves(*curves.bindings, curves.Values(frame += 1.0f));
    state.counters["bound"] = bound;
}
BENCHMARK(ApplyFloatCurvesBench);

// The same values every frame: nothing changes, nobody is told (the cost of the writes alone).
void ApplyUnchangedFloatCurvesBench(benchmark::State& state)
{
    CameraCurves curves;
    // Filled once outside the loop: the first pass stores the values and later passes find them
    // already there. Unlike in the other two float benches, the fill is not timed.
    const ValueArray& values = curves.Values(1.0f);
    for (auto _ : state)
        ApplyFloatCurves(*curves.bindings, values);
}
BENCHMARK(ApplyUnchangedFloatCurvesBench);

void DirectFloatWritesBench(benchmark::State& state)
{
    CameraCurves curves;
    std::vector<float*> fields;
    // Null pointers are kept in the list so that fields[i] still belongs to float slot i; the
    // timed loop skips them.
    for (uint64_t i = 0; i < curves.bindings->floatCurveCount; ++i)
        fields.push_back(static_cast<float*>(curves.bindings->floatCurves[i].valuePtr));
    float frame = 0.0f;
    for (auto _ : state)
    {
        const ValueArray& values = curves.Values(frame += 1.0f);
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] != nullptr)
                *fields[i] = values.m_FloatValues[i];
        // Makes the compiler assume the stored floats are read, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DirectFloatWritesBench);

// Positions and scales change with the frame, the rotation stays the same. Both transform benches
// call it inside the timed loop, so its cost is in both results.
void FillTransformValues(ValueArray& values, float frame)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        values.m_PositionValues[i] = math::float3{frame, float(i), 0.0f};
    // Already of unit length: 0.36 + 0.64 = 1.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        values.m_QuaternionValues[i] = math::float4{0.0f, 0.6f, 0.0f, 0.8f};
    // The step is large enough to change a float near 1, yet the scale stays close to 1: frame
    // 100,000 gives about 1.1.
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        values.m_ScaleValues[i] = math::float3{1.0f, 1.0f + frame * 1e-6f, 1.0f};
}

// 100 transforms with a position, rotation and scale curve each.
struct TransformCurves
{
    Hierarchy hierarchy{kComponents, false};
    Layout layout;
    memory::ChainedAllocator allocator{1 << 20};
    ControllerBindings* bindings = nullptr;

    // The layout must be finished before it is bound, since the set has no counts or pointers
    // until then.
    TransformCurves()
    {
        layout.AddTransformCurves(kComponents);
        layout.Finish();
        bindings = BindControllerToHierarchy(layout.set, hierarchy.Root(), nullptr, nullptr, false, allocator);
    }
    ~TransformCurves() { DestroyControllerBindings(bindings, allocator); }
};

void WriteTransformCurvesBench(benchmark::State& state)
{
    TransformCurves curves;
    ValueArray& values = *curves.bindings->boundValues->values;
    float frame = 0.0f;
    for (auto _ : state)
    {
        FillTransformValues(values, frame += 1.0f);
        WriteTransformCurves(*curves.bindings, values, nullptr);
    }
}
BENCHMARK(WriteTransformCurvesBench);

// Binds the same curves as WriteTransformCurvesBench although it only needs the value array and
// the children, so both start from the same objects and data.
void DirectTransformSettersBench(benchmark::State& state)
{
    TransformCurves curves;
    ValueArray& values = *curves.bindings->boundValues->values;
    float frame = 0.0f;
    for (auto _ : state)
    {
        FillTransformValues(values, frame += 1.0f);
        for (int i = 0; i < kComponents; ++i)
        {
            // Child i takes slot i of all three arrays, the pairing AddTransformCurves sets up.
            Transform& transform = *curves.hierarchy.children[size_t(i)];
            const math::float3& p = values.m_PositionValues[i];
            const math::float4& q = values.m_QuaternionValues[i];
            const math::float3& s = values.m_ScaleValues[i];
            transform.SetLocalPosition(Vector3f(p.x, p.y, p.z));
            transform.SetLocalRotation(Quaternionf(q.x, q.y, q.z, q.w));
            transform.SetLocalScale(Vector3f(s.x, s.y, s.z));
        }
    }
}
BENCHMARK(DirectTransformSettersBench);

void BindControllerToHierarchyBench(benchmark::State& state)
{
    // 199 children and the root make 200 transforms. The curves name "C0" to "C99", so the other
    // 99 children are in the hierarchy without a curve.
    Hierarchy hierarchy(kHierarchyTransforms - 1, false);
    Layout layout;
    layout.AddTransformCurves(kComponents);
    layout.Finish();
    memory::ChainedAllocator allocator(1 << 20);
    for (auto _ : state)
    {
        ControllerBindings* bindings = BindControllerToHierarchy(layout.set, hierarchy.Root(), nullptr, nullptr, false, allocator);
        benchmark::DoNotOptimize(bindings);
        // Gives the bindings back to the shared allocator before the next pass binds again; the
        // release is therefore part of the measured time.
        DestroyControllerBindings(bindings, allocator);
    }
}
BENCHMARK(BindControllerToHierarchyBench);
} // namespace
