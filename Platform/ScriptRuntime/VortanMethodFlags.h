#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanTypes.h"

// The method attribute combinations class registrations use: an overridable slot open to all, one
// open to subclasses only (engine messages and hooks), and a property accessor.
constexpr uint32_t kVortanMethodSlot = kVortanMethodAttrPublic | kVortanMethodAttrVirtual;
constexpr uint32_t kVortanMethodHook = kVortanMethodAttrFamily | kVortanMethodAttrVirtual;
constexpr uint32_t kVortanMethodProperty = kVortanMethodAttrPublic | kVortanMethodAttrSpecialName;
