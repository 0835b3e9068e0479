#pragma once

#include <string>

#include "Runtime/Audio/mixer/MixerConstant.h"
#include "Runtime/Serialization/Json/JsonDocument.h"

// An AudioMixer's "mixer" member: the groups (name, parent index, four GUID words, volume and pitch
// parameter indices, mute, solo, bypassEffects), the effects (type, group, sendTarget, wetParameter,
// partner, bypass, parameters), the snapshots (values, transition, overrides of type and parameter),
// the native effect names and the exposed parameter indices. False with the member named in error
// for a value of the wrong kind; the built constant is validated by the caller.
bool ReadContentMixer(const JsonValue& json, MixerDescription& description, std::string& error);
