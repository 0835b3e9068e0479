#pragma once

#include <string>

#include "Runtime/Serialization/Json/JsonDocument.h"

class AnimationClip;

// How a clip that is not legacy is baked: the object's "muscleClip" member, all optional:
// {"dense": bool (varying curves sampled per frame at the clip's sample rate instead of streamed),
//  "loopTime": bool, "loopBlend": bool, "cycleOffset": number}.
struct ClipBakeOptions
{
    bool dense = false;
    bool loopTime = false;
    bool loopBlend = false;
    float cycleOffset = 0.0f;
};

// False with the member named for a value of the wrong kind.
bool ReadClipBakeOptions(const JsonValue& json, ClipBakeOptions& options, std::string& error);

// Builds the clip's muscle clip constant from its curves: one generic binding per curve (transform
// curves by path hash and attribute, float curves by path and attribute hashes with their class),
// keyed curves as streamed cubic segments (a held first value from the clip's start, a held last
// value after the last key, and a closing frame no sample reaches) or dense frames, curves whose
// value never changes as constants after them; start and stop times from the clip's range, the
// options' loop flags, every value's start and stop in the deltas, and the stored size. A clip
// without curves is left as it is.
void BakeMuscleClip(AnimationClip& clip, const ClipBakeOptions& options);
