#pragma once

#include "Runtime/Animation/gaitmor/ValueArray.h"

// How the playables combine value arrays slot by slot: a mixer accumulates its inputs by weight and
// completes the sum with defaults; a layer mixer lays layers over each other, overriding or additive;
// a clip playable turns values into deltas against a reference and bends a looping clip's end onto
// its start. Bools are never blended; ints are chosen, never summed. Each operation runs over the
// slots that all of its arrays hold (the shortest count wins), allocates nothing and reports nothing.
namespace gaitmor
{
// Slots with input flag 1: the first touch (output flag 0) sets the flag and resets the slot (weight
// 0, value 0; ints weight -1); then positions, scales and floats add w * input, quaternions add
// w * input turned to the running sum's hemisphere; an int takes the input when w is strictly above
// its weight.
void AccumulateValues(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& outputMask, const ValueArray& input,
                      const ValueArrayMask& inputMask, float w);

// Slots with output flag 1 and weight below 1 get (1 - weight) * default added (ints untouched; no
// step without defaults); then every flagged quaternion is normalised. Weights are never divided out.
void CompleteValues(ValueArray& output, const ValueArrayMask& outputMask, const ValueArrayWeight& weights, const ValueArray* defaults);

// One layer of weight w over output, for the slots its mask flags. A slot still pending (flag 1: no
// lower layer wrote it) blends from the default; the flag is then cleared. Ints switch to the layer
// above weight 0.5 only. The caller fills pending with 1 before the first layer and inverts it after.
void BlendLayerValues(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                      ValueArray& output, ValueArrayMask& pending, float w);

// values - reference for the flagged slots (quaternions: conj(reference) * values, normalised).
void SubtractReferenceValues(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);

// Bends the flagged slots by t (0 at the cycle's start, 1 at its end) of the stop-to-start gap, so a
// value equal to stop at t = 1 becomes start.
void LoopBlendValues(const ValueArray& start, const ValueArray& stop, ValueArray& values, const ValueArrayMask& mask, float t);
} // namespace gaitmor
