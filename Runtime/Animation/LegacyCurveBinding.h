#pragma once

#include <cstdint>

#include "Runtime/Animation/Animation.h"

class Object;

// A clip curve's identity for the legacy binding: the ELF hash of the path (bytes taken as signed),
// XOR 4, XOR the ELF hash of the attribute; 0 and 1 become 2.
uint32_t LegacyCurveHash(const char* path, const char* attribute);

// Binds an attribute of the transform (class 4), the game object (class 1) or a material of the first
// renderer (class 21) of target's game object; false (record untouched) when it cannot be animated.
// Material attributes read "[index]name.suffix": x/r y/g z/b w/a pick a colour or vector component,
// s and o the scale or offset of a texture.
bool BindLegacyCurve(int classID, Object& target, const char* attribute, AnimationBoundCurve& record);

// Writes a float-valued bound curve (fields, flags, registry bindings, material properties).
void SetBoundFloatValue(const AnimationBoundCurve& record, float value);

// Frees the type trees kept for field bindings (module stop).
void ClearLegacyBindingCaches();
