#pragma once

#include <string>
#include <vector>

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

// Shared by the tween suites: the gizmo calls the drawing entries make, recorded in place of the
// player's (which draws none), and small table helpers.
namespace TweenTests
{
struct GizmoRecord
{
    std::vector<TavixEngine::Color> colours;
    std::vector<std::pair<TavixEngine::Vector3, TavixEngine::Vector3>> lines;
};
GizmoRecord& Gizmos();

inline System::Object* Box(float value)
{
    return VortanBoxValue(value);
}

// A table from key and value pairs, as a caller writes one.
System::Collections::Hashtable* Table(std::initializer_list<std::pair<const char*, System::Object*>> entries);

// The tables of every test start empty; a test leaves the list as it found it.
void ClearPendingTables();
} // namespace TweenTests
