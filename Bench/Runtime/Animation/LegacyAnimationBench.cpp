// One legacy Animation sampling 1,000 float curves bound through the generic property binding plus the
// position and rotation curves of 100 transforms, per frame, against evaluating the same curves with
// AnimationCurve alone into arrays; and the same with two states on two layers blending, against
// evaluating both sets of curves alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Runtime/Serialization/GameObjectBenchFile.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Animation/GenericPropertyBinding.h"

namespace
{
// Compares a full legacy Animation update with bare evaluation of equal curves. MakeClip builds
// the clips for both sides from the same seeds; Scene then adds the objects, the property binding
// and the animation states that the engine path needs. Sampled floats leave the engine through
// StoreValue into g_Sink, while CurvesAlone writes to local arrays. Both loops advance time by
// kFrame per iteration, and the argument called layers sets how many clips take part.
constexpr int kTransforms = 100;
constexpr int kPropertiesPerObject = 10; // 100 objects x 10 properties = 1,000 float curves
constexpr int kKeys = 30;
constexpr float kLength = 2.0f;
constexpr int kBindingType = 19; // a free custom binding type
constexpr float kFrame = 1.0f / 60.0f;

// Shared by all bound objects, since StoreValue and ReadValue ignore the object they are given.
// The 1,000 curves of a clip thus land in ten floats, and bound.index must stay below
// kPropertiesPerObject.
float g_Sink[kPropertiesPerObject];

void StoreValue(Object*, const BoundProperty& bound, float value)
{
    g_Sink[bound.index] = value;
}
float ReadValue(Object*, const BoundProperty& bound)
{
    return g_Sink[bound.index];
}

// Builds one curve from a value function and a seed, for any key type. All keys are collected
// first and handed over in a single Assign.
template <class T>
void FillKeys(AnimationCurveT<T>& curve, T (*value)(int key, int seed), int seed)
{
    std::vector<KeyframeT<T>> keys;
    for (int k = 0; k < kKeys; ++k)
    {
        // Dividing by kKeys - 1 puts the first key at 0 and key 29 exactly at 2.0, so the curve
        // spans the full kLength. It also means kKeys must be at least 2.
        KeyframeT<T> key(kLength * float(k) / float(kKeys - 1), value(k, seed));
        key.inSlope = key.outSlope = T();
        keys.push_back(key);
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
}

float FloatValue(int k, int seed)
{
    return std::sin(0.3f * float(k + seed));
}
Vector3f VectorValue(int k, int seed)
{
    return Vector3f(float(k), float(seed), std::cos(float(k)));
}
Quaternionf RotationValue(int k, int seed)
{
    const float angle = 0.1f * float(k + seed);
    return Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
}

// Fills one clip with 100 position, 100 rotation and 1,000 float curves, grouped by transform.
// That order is relied on: CurvesAlone uses the curve index directly as the index into its result
// arrays.
AnimationClip* MakeClip(const char* name, int seed)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    for (int t = 0; t < kTransforms; ++t)
    {
        // Must match the child names that Scene gives its objects, C0 to C99, as the path is what
        // ties a curve to its target.
        const core::string path = core::string("C") + std::to_string(t).c_str();
        Vector3Curve position;
        position.path = path;
        FillKeys(position.curve, &VectorValue, seed + t);
        clip->GetPositionCurves().push_back(position);
        QuaternionCurve rotation;
        rotation.path = path;
        FillKeys(rotation.curve, &RotationValue, seed + t);
        clip->GetRotationCurves().push_back(rotation);
        for (int p = 0; p < kPropertiesPerObject; ++p)
        {
            FloatCurve curve;
            curve.path = path;
            curve.attribute = core::string("m_Value") + std::to_string(p).c_str();
            curve.classID = Animation::GetTypeStatic()->classID;
            // Gives each float curve of a clip its own seed: transform 3, property 4 gets seed +
            // 34.
            FillKeys(curve.curve, &FloatValue, seed + t * kPropertiesPerObject + p);
            clip->GetFloatCurves().push_back(curve);
        }
    }
    // Called once, after the last curve has been added, so that the range is worked out from the
    // complete set.
    clip->InvalidateRange();
    return clip;
}

// A root with an Animation and 100 children named C0..C99, each carrying a component of the class the
// float curves name (another Animation, with no clips) for the generic binding.
struct Scene
{
    // Registered by address, so it has to live at least as long as its registration; the
    // destructor withdraws it before the members are destroyed.
    GenericPropertyBinding binding;
    std::vector<GameObject*> objects;
    std::vector<AnimationClip*> clips;
    Animation* animation = nullptr;

    explicit Scene(int layers)
    {
        // Needed before the first object is created. CurvesAlone does the same, because its clips
        // are engine objects too.
        GameObjectBenchFile::EnsureObjectModel();
        for (int p = 0; p < kPropertiesPerObject; ++p)
            binding.Register((std::string("m_Value") + std::to_string(p)).c_str(), GenericPropertyBinding::kTypeFloat,
                             &ReadValue, &StoreValue);
        // The binding must be known before the states are built and sampled below. It is
        // registered under one fixed type number, so only one Scene should be alive at a time.
        RegisterAnimationBinding(Animation::GetTypeStatic()->classID, kBindingType, &binding);
        GameObject* root = CreateGameObjectWithTransform("Root");
        objects.push_back(root);
        for (int t = 0; t < kTransforms; ++t)
        {
            std::string name = std::to_string(t);
            name.insert(name.begin(), 'C');
            GameObject* child = CreateGameObjectWithTransform(name.c_str());
            child->FindTransform()->SetParent(root->FindTransform());
            // The component's class has to equal the classID stored in the float curves, or they
            // would find no target on the child.
            AddComponentUnchecked(child, Animation::GetTypeStatic()->classID);
            objects.push_back(child);
        }
        root->Activate();
        animation = static_cast<Animation*>(AddComponentUnchecked(root, Animation::GetTypeStatic()->classID));
        for (int l = 0; l < layers; ++l)
        {
            clips.push_back(MakeClip(l == 0 ? "A" : "B", l * 7));
            animation->AddClip(clips.back());
        }
        // Clips are added first, and the states are fetched only after this call. The loop below
        // then takes state l for layer l, so there must be at least as many states as layers.
        animation->BuildAnimationStates();
        for (int l = 0; l < layers; ++l)
        {
            AnimationState* state = animation->GetStates()[size_t(l)];
            state->SetLayer(l);
            state->SetEnabled(true);
            state->SetWeight(0.5f);
        }
        // Runs one update at time zero during construction, so that first-time work isn't charged
        // to the measured frames.
        animation->UpdateAnimation(0.0);
    }
    ~Scene()
    {
        // Teardown goes from user to used: the registration goes first, then the objects whose
        // Animation refers to the clips, and the clips last.
        UnregisterAnimationBinding(kBindingType);
        FreeBenchGameObjects(objects);
        for (AnimationClip* clip : clips)
            DestroyAndFreeObject(clip);
    }
};

void LegacyAnimationSample(benchmark::State& state, int layers)
{
    Scene scene(layers);
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        scene.animation->UpdateAnimation(time);
        benchmark::DoNotOptimize(g_Sink);
    }
    // Object 0 is the root, so this reads child C0, one of the transforms the curves move.
    benchmark::DoNotOptimize(scene.objects[1]->FindTransform()->GetLocalPosition());
}

void CurvesAlone(benchmark::State& state, int layers)
{
    GameObjectBenchFile::EnsureObjectModel();
    std::vector<AnimationClip*> clips;
    for (int l = 0; l < layers; ++l)
        clips.push_back(MakeClip(l == 0 ? "A" : "B", l * 7));
    std::vector<float> floats(size_t(kTransforms * kPropertiesPerObject));
    std::vector<Vector3f> positions(kTransforms);
    std::vector<Quaternionf> rotations(kTransforms);
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        // Wraps the running time into the range of the keys: 2.5 seconds becomes 0.5. The
        // remainder is taken in double, so precision isn't lost as time grows, and only the small
        // result is narrowed to float.
        const float t = static_cast<float>(std::fmod(time, double(kLength)));
        // With two clips the second overwrites the results of the first. Both are fully evaluated,
        // but nothing is blended, which leaves blending as part of the gap to the engine row.
        for (AnimationClip* clip : clips)
        {
            AnimationList<FloatCurve>& curves = clip->GetFloatCurves();
            for (size_t i = 0; i < curves.size(); ++i)
                floats[i] = curves[i].curve.Evaluate(t);
            for (size_t i = 0; i < kTransforms; ++i)
            {
                positions[i] = clip->GetPositionCurves()[i].curve.EvaluateClamp(t);
                rotations[i] = clip->GetRotationCurves()[i].curve.EvaluateClamp(t);
            }
        }
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(rotations.data());
    }
    for (AnimationClip* clip : clips)
        DestroyAndFreeObject(clip);
}

// Rows are meant to be read in pairs with the same last argument: OneState against OneClip, and
// TwoLayers against TwoClips.
BENCHMARK_CAPTURE(LegacyAnimationSample, OneState, 1);
BENCHMARK_CAPTURE(CurvesAlone, OneClip, 1);
BENCHMARK_CAPTURE(LegacyAnimationSample, TwoLayers, 2);
BENCHMARK_CAPTURE(CurvesAlone, TwoClips, 2);
} // namespace
