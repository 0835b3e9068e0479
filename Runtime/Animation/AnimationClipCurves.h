#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Objects/PPtr.h"

// The records an AnimationClip keeps in its curve lists, its binding constant and its events. Each
// transfers itself through the six binary back-ends and JSON (AnimationClipCurves.cpp); references
// are instance ids in memory and (file id, path id) pairs when stored.

// The clip's lists: storage under the label Animation, 16-byte aligned.
template <class T>
using AnimationList = std::vector<T, LabelAllocator<T>>;

template <class T>
AnimationList<T> MakeAnimationList()
{
    return AnimationList<T>(LabelAllocator<T>(MemoryLabel::Animation));
}

// Position, scale or Euler keys of one transform path; "curve" then "path".
struct Vector3Curve
{
    core::string path;
    AnimationCurveVector3 curve;

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A float property of a component: "curve", "attribute", "path", "classID", "script".
struct FloatCurve
{
    core::string path;
    core::string attribute;
    int32_t classID = 0;
    int32_t script = 0; // instance id of the script of an animated script component
    AnimationCurve curve;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One key of an object-reference curve: 8 bytes in memory, 16 when stored.
struct PPtrKeyframe
{
    float time = 0.0f;
    int32_t value = 0; // instance id

    static constexpr size_t kStoredBytes = 4 + 12;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    core::string path;
    core::string attribute;
    int32_t classID = 0;
    int32_t script = 0;
    dynamic_array<PPtrKeyframe> curve{MemoryLabel::DynamicArray};

    static const char* GetTypeString() { return "PPtrCurve"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{MemoryLabel::DynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{MemoryLabel::DynamicArray};
};

class AnimationState;
class Behaviour;
namespace System
{
class Object;
}

// A script method called when playback passes `time`.
struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    int32_t objectReferenceParameter = 0; // instance id
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;

    // time, two strings, a reference and three 4-byte values
    static constexpr size_t kLeastStoredBytes = 4 + 2 * 4 + 12 + 3 * 4;

    // Delivery to the script behaviours of the component's game object (AnimationEventFiring.cpp): the
    // method's one parameter picks the argument. False (nothing called) when the game object is not
    // active in the hierarchy. state is the legacy state that fires it, null otherwise.
    static bool Fire(const AnimationEvent& event, Behaviour* component, AnimationState* state);
    // A managed AnimationEvent filled from event (its fields found by name); null when the script layer
    // has no such class.
    static System::Object* ToManaged(const AnimationEvent& event, AnimationState* state);
    static const char* GetTypeString() { return "AnimationEvent"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
