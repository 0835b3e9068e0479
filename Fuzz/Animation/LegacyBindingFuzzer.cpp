// A legacy clip made from arbitrary curve records bound by an Animation on a fixed hierarchy, then
// sampled once. Each record is a kind byte then two zero-terminated texts, path and attribute:
//   kind % 8: 0 position, 1 rotation, 2 Euler, 3 scale, 4-7 a float curve of class 1, 4, 21 or 114;
//   kind / 8 (0-31) is the key time scale of the record's two keys.
// The hierarchy: "Root" > "A" (a mesh renderer) > "B", and "Root" > "C".
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"

namespace
{
// Indexed by kind % 8 - 4, so the four entries must stay in step with kinds 4 to 7: kind 14 gives
// 14 % 8 = 6, slot 2, class 21.
constexpr int kFloatClasses[] = {1, 4, 21, 114};
// Bounds the curves one input can add; bytes after the 64th record are ignored.
constexpr size_t kMaxRecords = 64;

// Made once and shared by every input, so each run must take its clip and states off again before
// it ends.
Animation* g_Animation = nullptr;
GameObject* g_Objects[4] = {};

GameObject* Child(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateGameObjectWithTransform(name);
    gameObject->FindTransform()->SetParent(parent->FindTransform());
    return gameObject;
}

// The next zero-terminated text, or the rest of the input.
std::string NextText(const uint8_t*& at, const uint8_t* end)
{
    // With no bytes left the text is empty, so a record cut short still yields a path and an
    // attribute. The terminator is skipped but not returned, which leaves the cursor on the next
    // field.
    const uint8_t* start = at;
    while (at < end && *at != 0)
        ++at;
    std::string text(reinterpret_cast<const char*>(start), size_t(at - start));
    if (at < end)
        ++at;
    return text;
}

// The keys are stored in time order, so length must be above zero.
template <class T>
void TwoKeys(AnimationCurveT<T>& curve, float length, const T& a, const T& b)
{
    KeyframeT<T> keys[2] = {KeyframeT<T>(0.0f, a), KeyframeT<T>(length, b)};
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = T();
    curve.Assign(keys, keys + 2);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    GameObject* root = CreateGameObjectWithTransform("Root");
    GameObject* a = Child("A", root);
    g_Objects[0] = root;
    g_Objects[1] = a;
    g_Objects[2] = Child("B", a);
    g_Objects[3] = Child("C", root);
    AddComponentUnchecked(a, ClassID::kMeshRenderer);
    root->ActivateRecursively(0);
    g_Animation = static_cast<Animation*>(AddComponentUnchecked(root, Animation::GetTypeStatic()->classID));
    if (const char* folder = FuzzSeedFolder())
    {
        using namespace std::string_literals;
        // The s suffix keeps the embedded zeros that end each text. The kind byte is a separate
        // literal because a hex escape would otherwise swallow a following hex digit such as the
        // A. Kind 0x0D is 13: 13 % 8 = 5 picks class 4, and 13 / 8 = 1 puts the second key at 0.5.
        const std::string seeds[] = {
            "\x08" "A\0m_LocalPosition"s,
            "\x0D" "A/B\0m_IsActive\0" "\x0E" "A\0[0]._Color.a\0" "\x06" "C\0_MainTex.offset.y"s,
            "\x0E" "A\0[99999999999]._Color\0" "\x0E" "A\0[-3]._Glossiness\0" "\x0F" "C\0m_Enabled"s,
            "\x0D" "\0m_Layer\0" "\x09" "..\0m_LocalRotation\0" "\x0A" "/Root/C\0m_LocalEuler"s,
        };
        for (size_t i = 0; i < std::size(seeds); ++i)
            WriteFuzzSeed(folder, ("binding-" + std::to_string(i)).c_str(), seeds[i].data(), seeds[i].size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName("Fuzzed");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    // Each pass consumes at least the kind byte, so the loop ends even on truncated records.
    for (size_t record = 0; record < kMaxRecords && at < end; ++record)
    {
        const uint8_t kind = *at++;
        const std::string path = NextText(at, end);
        // Read for every kind, even those that ignore it, so that the record layout stays the
        // same.
        const std::string attribute = NextText(at, end);
        // Runs from 0.25 to 8; the + 1 keeps the second key apart from the first when kind / 8 is
        // 0.
        const float length = 0.25f * float(kind / 8 + 1);
        switch (kind % 8)
        {
        case 1:
        {
            QuaternionCurve curve;
            curve.path = path.c_str();
            TwoKeys(curve.curve, length, Quaternionf(0, 0, 0, 1), Quaternionf(0, 1, 0, 0));
            clip->GetRotationCurves().push_back(curve);
            break;
        }
        case 0:
        case 2:
        case 3:
        {
            Vector3Curve curve;
            curve.path = path.c_str();
            TwoKeys(curve.curve, length, Vector3f(0, 0, 0), Vector3f(1, 2, 3));
            (kind % 8 == 0 ? clip->GetPositionCurves() : kind % 8 == 2 ? clip->GetEulerCurves() : clip->GetScaleCurves()).push_back(curve);
            break;
        }
        default:
        {
            FloatCurve curve;
            curve.path = path.c_str();
            curve.attribute = attribute.c_str();
            curve.classID = kFloatClasses[kind % 8 - 4];
            TwoKeys(curve.curve, length, 0.0f, 1.0f);
            clip->GetFloatCurves().push_back(curve);
            break;
        }
        }
    }
    // The curves were pushed straight into the clip's lists, so the range is invalidated before
    // the clip is bound and sampled.
    clip->InvalidateRange();
    g_Animation->ClearStates();
    g_Animation->AddClip(clip);
    // The state is looked up by the name given to the clip above; the two strings must match.
    if (AnimationState* state = g_Animation->GetState("Fuzzed"))
    {
        g_Animation->Play(*state, Animation::kPlaySameLayer);
        // Steps from the state's own last time, not from a fixed clock.
        g_Animation->UpdateAnimation(state->GetLastTime() + 0.3);
    }
    // The component outlives this clip, so its clip list and states are emptied before the clip is
    // destroyed; otherwise it would keep a dangling pointer into the next input.
    g_Animation->GetClips().clear();
    g_Animation->ClearStates();
    DestroyAndFreeObject(clip);
    // Curves may have switched objects off: every input starts from the same hierarchy.
    for (GameObject* gameObject : g_Objects)
        gameObject->SetActive(true);
    return 0;
}
